// The listener thread with a scripted source and held waits: the start-up grace, access
// states, poll periods, the failed-poll path, ending, restarts and the removal queue.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/config.h"
#include "dock/notifications/fake_source.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_services.h"
#include "support/process.h"
#include "support/wait.h"

using namespace std::chrono_literals;

namespace vm::test {
namespace {

// Forwarding and banner hiding stay off, so these tests exercise the listener alone.
Config listening(bool on = true) {
    Config c;
    c.systemTray.notifications = on;
    c.islandNotifications = false;
    c.hideWindowsBanners = false;
    return c;
}

class NotificationListenerThread : public ::testing::Test {
protected:
    void SetUp() override {
        reset_centre();
        (void)take_notification_requests();
        NotificationEnv env;
        env.source = std::make_shared<ScriptedSource>(script);
        env.uptime_ms = [this] { return uptime.load(); };
        // Routes the listener's pauses into Waits, where the test can see and hold them.
        env.wait = [this](std::chrono::nanoseconds d) { waits.wait(d); };
        env.now = [this] { return clock.now(); };
        env.sleep = [](std::chrono::milliseconds) {};
        env.island_pid = [] { return DWORD(0); };
        env.focus_active = [] { return false; };
        env.system_quiet = [] { return false; };
        env.link_target = [](const std::string&) { return std::optional<std::string>(); };
        env.known_folder = [](const std::string&) { return std::optional<std::string>(); };
        env.shell_icon = [](const std::string&) { return std::shared_ptr<const NotificationIcon>(); };
        set_notification_env(env);
    }
    void TearDown() override {
        // Must come first: the thread calls functions that capture this fixture, so it has to be
        // gone before the environment is reset and the members are destroyed.
        stop();
        reset_notification_env();
        reset_centre();
        (void)take_notification_requests();
    }
    // Returns before the thread has done anything. Tests then wait for the first recorded wait, by
    // which time the listener has reached its grace period, a refused access or the end of its
    // first poll.
    void start() {
        (void)wait_notification_listener(0, 0);  // a wake left over by the last stop
        apply_notification_settings(listening(), posts.window());
    }
    void stop() {
        apply_notification_settings(listening(false), posts.window());
        // Turning the setting off doesn't wait for the thread, so its end is polled for. A held
        // wait needs no permit here; the wake ends it.
        EXPECT_TRUE(wait_until([] { return !listener_running(); }, 30s));
    }
    NotificationAccess access() {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        return c.center.access;
    }
    std::size_t listed() {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        return c.center.list.size();
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    Waits waits;
    ManualClock clock;
    PostCounter posts;
    // Ten minutes, well past the start-up grace, so the other tests go straight to asking for
    // access.
    std::atomic<std::uint64_t> uptime{600'000};
};

// The grace is what is left of the first 120 s of uptime, at most 30 s: at 60'000 ms 60 s are left
// and capped to 30, at 100'000 it is 20 s, at 119'999 it is 1 ms, and at 120'000 there is none.
TEST_F(NotificationListenerThread, StartUpGraceIsCappedAndEndsAfterTwoMinutes) {
    struct Case {
        std::uint64_t uptime;
        std::optional<std::chrono::nanoseconds> grace;
    } cases[] = {{60'000, 30s}, {100'000, 20s}, {119'999, 1ms}, {120'000, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uptime);
        uptime = c.uptime;
        // Changed without the lock, as no listener thread runs between stop() and the next
        // start().
        waits.asked.clear();
        {
            std::lock_guard g(script->lock);
            script->currents = script->polls = 0;
        }
        start();
        ASSERT_TRUE(wait_until([&] { return waits.size() >= 1; }));
        const auto first = waits.seen()[0];
        if (c.grace) {
            EXPECT_EQ(first, *c.grace);
            EXPECT_EQ(script->count(&Script::currents), 0);  // nothing asked of Windows yet
        } else {
            EXPECT_EQ(first, std::chrono::nanoseconds(30s));  // the first poll's wait
            // The first wait may also be 30 s long during the grace, so the finished poll is what
            // tells the two cases apart.
            EXPECT_EQ(script->count(&Script::polls), 1);
        }
        stop();
    }
}

// Access is stored as 1 when granted, 2 when denied, 3 when the listener or the calls fail, and 0
// once listening is off. A status of 0 leads to a request, and a request that again answers 0
// counts as denied. In the last row the status is already 1, so the request's answer of 2 must
// have no effect.
TEST_F(NotificationListenerThread, AccessStatesAreStoredPostedAndRetried) {
    struct Case {
        const char* name;
        bool current_ok;
        std::optional<int> status, request;
        NotificationAccess want;
    } cases[] = {
        {"no listener object", false, 1, 1, 3},
        {"denied", true, 2, 2, 2},
        {"unspecified then denied", true, 0, 0, 2},
        {"request failed", true, std::nullopt, std::nullopt, 3},
        {"granted on request", true, 0, 1, 1},
        {"allowed", true, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard g(script->lock);
            script->current_ok = c.current_ok;
            script->access_status = c.status;
            script->request_answer = c.request;
            script->currents = script->polls = 0;
        }
        waits.asked.clear();
        // Drops the posts left by the previous case's stop, so the check below counts only this
        // start.
        posts.take();
        start();
        ASSERT_TRUE(wait_until([&] { return waits.size() >= 1; }));
        EXPECT_EQ(access(), c.want);
        EXPECT_GE(posts.take(), 1);
        if (c.want != 1) {
            EXPECT_EQ(waits.seen()[0], std::chrono::nanoseconds(10s));
            waits.allow(1);  // the retry asks again
            ASSERT_TRUE(wait_until([&] { return waits.size() >= 2; }));
            EXPECT_EQ(script->count(&Script::currents), 2);
            // After two attempts there is still no poll: toasts are not read before access is
            // granted.
            EXPECT_EQ(script->count(&Script::polls), 0);
        } else {
            EXPECT_EQ(script->count(&Script::polls), 1);
        }
        stop();
        EXPECT_EQ(access(), 0);
    }
}

// Two permits let exactly three polls through: poll, wait, poll, wait, poll, and then a third wait
// that is held. This makes the exact count of 3 reliable.
TEST_F(NotificationListenerThread, PollsEveryThirtySecondsWithTheEventAndEveryOneAndAHalfWithout) {
    for (bool subscribed : {true, false}) {
        SCOPED_TRACE(subscribed);
        {
            std::lock_guard g(script->lock);
            script->subscribe_ok = subscribed;
            script->polls = 0;
        }
        waits.asked.clear();
        start();
        waits.allow(2);
        ASSERT_TRUE(wait_until([&] { return waits.size() >= 3; }));
        auto seen = waits.seen();
        const std::chrono::nanoseconds want = subscribed ? std::chrono::nanoseconds(30s) : std::chrono::nanoseconds(1500ms);
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](auto d) { return d == want; }));
        EXPECT_EQ(script->count(&Script::polls), 3);
        stop();
    }
}

// The three scripted polls give toast 1, then a failure, then toasts 1 and 2. The listener object
// is obtained again after the failure, but the known notifications must be kept, otherwise toast 2
// would be taken as old.
TEST_F(NotificationListenerThread, FailedPollPausesAndObtainsTheListenerAgain) {
    {
        std::lock_guard g(script->lock);
        script->lists.push_back(std::vector<SourceToast>{toast(1, "A", "a", {}, 1)});
        script->lists.push_back(std::nullopt);
        script->lists.push_back(std::vector<SourceToast>{toast(1, "A", "a", {}, 1), toast(2, "B", "b", {}, 2)});
    }
    start();
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 1; }));
    EXPECT_EQ(listed(), 1u);
    waits.allow(1);  // second poll fails: unsubscribe, pause 3 s
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 2; }));
    EXPECT_EQ(waits.seen()[1], std::chrono::nanoseconds(3s));
    EXPECT_EQ(script->count(&Script::unsubscribes), 1);
    EXPECT_EQ(listed(), 1u);  // the centre keeps its content meanwhile
    waits.allow(1);
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 3; }));
    // The second current() and the second subscribe() show that the old listener is not reused
    // after a failed poll.
    EXPECT_EQ(script->count(&Script::currents), 2);
    EXPECT_EQ(script->count(&Script::subscribes), 2);
    // Not a first poll any more: the notification that arrived meanwhile is unseen.
    EXPECT_EQ(unseen_notification_count(), 1u);
    EXPECT_EQ(listed(), 2u);
}

TEST_F(NotificationListenerThread, DisablingEmptiesTheCentreAndPosts) {
    {
        std::lock_guard g(script->lock);
        script->standing = {toast(1, "A", "a", {}, 1), toast(2, "B", "b", {}, 2)};
    }
    start();
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 1; }));
    EXPECT_EQ(listed(), 2u);
    EXPECT_EQ(access(), 1);
    // Removes the posts of the first poll, so that the last check can be met only by the one from
    // disabling.
    posts.take();
    stop();
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(access(), 0);
    EXPECT_GE(posts.take(), 1);
}

// Toggles faster than a thread can be relied on to end, so a new start may meet an old thread
// still on its way out. The peak of 1 shows that two never held a listener at the same time.
TEST_F(NotificationListenerThread, QuickOffAndOnLeavesOneThread) {
    waits.allow(1'000'000);  // free running
    for (int i = 0; i < 50; ++i) {
        start();
        // Not stop(), which would wait for the thread to end and so avoid the very overlap being
        // tested.
        apply_notification_settings(listening(false), posts.window());
    }
    start();
    ASSERT_TRUE(wait_until([&] { return script->count(&Script::polls) >= 5; }));
    EXPECT_TRUE(listener_running());
    EXPECT_EQ(script->count(&Script::most_live), 1);
}

// SetUp emptied the queue, so these two requests are all it holds. Both are carried out before the
// first wait, and the scripted refusal of the removal must not keep the clearing from following.
TEST_F(NotificationListenerThread, RequestsQueuedWhileStoppedAreCarriedOutInOrder) {
    queue_notification_request({NotificationRequest::Remove, 5});
    queue_notification_request({NotificationRequest::ClearAll, 0});
    start();
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 1; }));
    // Held until the test body ends and released before TearDown, where the ending listener needs
    // this lock itself.
    std::lock_guard g(script->lock);
    ASSERT_EQ(script->carried.size(), 2u);
    EXPECT_EQ(script->carried[0].kind, NotificationRequest::Remove);
    EXPECT_EQ(script->carried[0].id, 5u);
    EXPECT_EQ(script->carried[1].kind, NotificationRequest::ClearAll);
}

TEST_F(NotificationListenerThread, DismissQueuesAndWakesTheListener) {
    {
        std::lock_guard g(script->lock);
        script->standing = {toast(1, "A", "a", {}, 1)};
    }
    start();
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 1; }));
    dismiss_notification(1);  // the wake ends the held wait
    // No permit is given in this test, so a second wait can be reached only through the wake.
    ASSERT_TRUE(wait_until([&] { return waits.size() >= 2; }));
    std::lock_guard g(script->lock);
    ASSERT_EQ(script->carried.size(), 1u);
    EXPECT_EQ(script->carried[0].id, 1u);
}

// Run in a child started with "--side": there the listener never starts.
TEST(NotificationSideDockChild, NeverListens) {
    // In an ordinary run of the test program this is skipped; the test below starts it with the
    // switch it needs.
    if (!is_side_mode()) GTEST_SKIP() << "only in the side dock's child";
    Config c;
    c.systemTray.notifications = true;
    c.islandNotifications = true;
    apply_notification_settings(c, nullptr);
    EXPECT_FALSE(listener_running());
}

// Runs this same executable again, because the side mode comes from the command line and needs a
// process of its own. The filter matches only the child's test, so the child doesn't start further
// children.
TEST(NotificationSideDock, NeverListens) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    RunResult r = run_program(self, {L"--gtest_filter=NotificationSideDockChild.*", L"--side"});
    EXPECT_EQ(r.exit_code, 0u) << r.err;
}

}  // namespace
}  // namespace vm::test
