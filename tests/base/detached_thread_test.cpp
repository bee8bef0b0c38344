// Detached threads started back to back, each ending at once: every body runs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/detached_thread.h"

namespace vm {
namespace {

TEST(DetachedThread, EveryBodyRunsThoughEachEndsBeforeTheNextStarts) {
    struct Tally {
        std::mutex lock;
        std::condition_variable changed;
        int runs = 0;
    };
    auto tally = std::make_shared<Tally>();  // a late body still finds it
    // One at a time, as a panel's taps start them: each body has ended before the next starts.
    constexpr int kThreads = 200;
    for (int i = 1; i <= kThreads; ++i) {
        ASSERT_TRUE(start_detached_thread([tally] {
            std::lock_guard hold(tally->lock);
            ++tally->runs;
            tally->changed.notify_all();
        }));
        std::unique_lock hold(tally->lock);
        ASSERT_TRUE(tally->changed.wait_for(hold, std::chrono::seconds(60), [&] { return tally->runs == i; }))
            << "thread " << i << " never ran its body";
    }
}

}  // namespace
}  // namespace vm
