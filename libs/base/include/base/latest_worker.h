#pragma once
// One thread that runs jobs handed over by another thread, one at a time, in order. A job handed
// over while an earlier one still waits replaces it: each job carries the whole state to write,
// so only the newest matters. No windows.h.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vm {

class LatestWorker {
public:
    LatestWorker() = default;
    ~LatestWorker();  // drops a waiting job, lets a running one finish
    LatestWorker(const LatestWorker&) = delete;
    LatestWorker& operator=(const LatestWorker&) = delete;

    // Never waits for the job; the thread starts with the first one.
    void post(std::function<void()> job);
    // Returns once nothing waits or runs (what was posted before has been done).
    void wait_idle();
    // Drops a waiting job; returns once the running one (if any) has ended.
    void cancel_and_wait();

private:
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<std::function<void()>> waiting_;
    bool busy_ = false;
    bool quitting_ = false;
    std::thread thread_;
};

}  // namespace vm
