// The presenting thread over a fake window system: what it shows, in which order, and that
// nothing of a forgotten window is shown after forget() returns.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "comp/presenter.h"
#include "support/wait.h"

using namespace vm::comp;

namespace {

// Records every job; holds the first job of the window `hold` until release().
struct FakeScreen {
    std::mutex m;
    std::condition_variable cv;
    std::vector<PresentJob> shown;
    HWND hold = nullptr;
    bool holding = false, released = false, refuse = false;
    std::atomic<bool> held_ended{false};

    Presenter::ShowFn fn() {
        return [this](const PresentJob& j) {
            std::unique_lock l(m);
            if (j.hwnd == hold && !released) {
                holding = true;
                cv.notify_all();
                cv.wait(l, [&] { return released; });
                shown.push_back(j);
                held_ended = true;
                return !refuse;
            }
            shown.push_back(j);
            return !refuse;
        };
    }
    void release() {
        std::lock_guard l(m);
        released = true;
        cv.notify_all();
    }
    bool is_holding() {
        std::lock_guard l(m);
        return holding;
    }
};

HWND window(uintptr_t n) { return reinterpret_cast<HWND>(n); }

std::vector<uint32_t> picture(uint32_t value) { return std::vector<uint32_t>(4 * 4, value); }

}  // namespace

TEST(CompPresenter, AWaitingUpdateTakesInTheNewestPicture) {
    FakeScreen screen;
    screen.hold = window(1);
    auto p = Presenter::create(screen.fn());
    ASSERT_TRUE(p);
    const SIZE size{4, 4};
    auto first = picture(1), second = picture(2), third = picture(3);
    EXPECT_FALSE(p->submit(window(1), size, {0, 0, 2, 2}, first.data()));
    ASSERT_TRUE(vm::test::wait_until([&] { return screen.is_holding(); }));
    // Two frames while the first is still being shown: one update, the newest pixels over both rectangles.
    EXPECT_FALSE(p->submit(window(1), size, {2, 2, 4, 4}, second.data()));
    EXPECT_TRUE(p->submit(window(1), size, {1, 1, 3, 3}, third.data()));
    screen.release();
    p->drain();
    ASSERT_EQ(screen.shown.size(), 2u);
    EXPECT_EQ(screen.shown[0].rect, (RectI{0, 0, 2, 2}));
    EXPECT_EQ(screen.shown[0].pixels, std::vector<uint32_t>(4, 1));
    EXPECT_EQ(screen.shown[1].rect, (RectI{1, 1, 4, 4}));
    EXPECT_EQ(screen.shown[1].pixels, std::vector<uint32_t>(9, 3));
    EXPECT_FALSE(p->take_refused(window(1)));
}

TEST(CompPresenter, NothingOfAForgottenWindowIsShownAfterForget) {
    FakeScreen screen;
    screen.hold = window(1);
    auto p = Presenter::create(screen.fn());
    ASSERT_TRUE(p);
    const SIZE size{4, 4};
    auto px = picture(7);
    p->submit(window(1), size, {0, 0, 4, 4}, px.data());
    ASSERT_TRUE(vm::test::wait_until([&] { return screen.is_holding(); }));
    p->submit(window(1), size, {0, 0, 1, 1}, px.data());  // waits behind the one in progress
    p->submit(window(2), size, {0, 0, 1, 1}, px.data());
    std::atomic<bool> ended_before_return{false};
    std::thread forgetting([&] {
        p->forget(window(1));
        ended_before_return = screen.held_ended.load();
    });
    ASSERT_TRUE(vm::test::wait_until([&] { return !p->has_waiting(window(1)); }));
    screen.release();
    forgetting.join();
    EXPECT_TRUE(ended_before_return);  // forget() waited for the update in progress
    p->drain();
    ASSERT_EQ(screen.shown.size(), 2u);
    EXPECT_EQ(screen.shown[0].hwnd, window(1));
    EXPECT_EQ(screen.shown[0].rect, (RectI{0, 0, 4, 4}));
    EXPECT_EQ(screen.shown[1].hwnd, window(2));  // the waiting update of window 1 was dropped
}

TEST(CompPresenter, ARefusedUpdateIsReportedOnceAndAsksForAFrame) {
    FakeScreen screen;
    screen.refuse = true;
    auto p = Presenter::create(screen.fn());
    ASSERT_TRUE(p);
    std::atomic<int> asked{0};
    p->set_on_refused([&] { ++asked; });
    auto px = picture(5);
    p->submit(window(3), {4, 4}, {0, 0, 2, 2}, px.data());
    p->drain();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_TRUE(p->take_refused(window(3)));
    EXPECT_FALSE(p->take_refused(window(3)));
    EXPECT_FALSE(p->take_refused(window(4)));
}
