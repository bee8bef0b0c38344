// The network and audio subscriptions follow the tray buttons across reloads.
#include <gtest/gtest.h>

#include "runtime/app.h"
#include "runtime/dock_messages.h"
#include "system/status_watchers.h"

namespace vm {
namespace {

// Stands in for the system side of the subscriptions: it hands out tokens and watches, and counts
// what is added and given back.
class RecordingBackend final : public StatusWatchBackend {
public:
    std::optional<std::int64_t> add_network_handler(WatchContext context) override {
        // Recorded before the refusal check, so contexts counts attempts and not successes. An
        // empty list proves that the backend was not even asked.
        contexts.push_back(context);
        if (refuse) return std::nullopt;
        ++added;
        return next_token++;
    }
    void remove_network_handler(std::int64_t token) override { removed.push_back(token); }
    std::optional<VolumeWatch> register_audio_client(WatchContext context) override {
        contexts.push_back(context);
        if (refuse) return std::nullopt;
        ++registered;
        VolumeWatch w;
        w.context = context;
        return w;
    }
    void release_audio_client(VolumeWatch&) override { ++released; }

    bool refuse = false;
    int added = 0, registered = 0, released = 0;
    // Counts up from 100, so a token tells a kept handler (still 100) from a newly added one
    // (101).
    std::int64_t next_token = 100;
    std::vector<std::int64_t> removed;
    std::vector<WatchContext> contexts;
};

class SystemWatchers : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        app_.visual_window = window_;
        // Only the two subscriptions are under test: the notification listener stays off.
        app_.config.systemTray.notifications = false;
        app_.config.islandNotifications = false;
    }
    void TearDown() override {
        // The watches go first, while the window named in their contexts still exists.
        app_.network_watch.reset();
        app_.volume_watch.reset();
        DestroyWindow(window_);
    }
    // Plays one configuration reload: sets both tray switches, then lets the sync compare them
    // with the watches the app already holds.
    void reload(bool network, bool volume, DockRole role = DockRole::Main) {
        app_.config.systemTray.network = network;
        app_.config.systemTray.volume = volume;
        sync_status_watchers(app_, role, backend_);
    }
    App app_;
    RecordingBackend backend_;
    HWND window_ = nullptr;
};

TEST_F(SystemWatchers, SubscriptionsFollowTheTrayAcrossReloads) {
    reload(true, true);
    ASSERT_TRUE(app_.network_watch);
    EXPECT_EQ(app_.network_watch->token, 100);
    ASSERT_TRUE(app_.volume_watch);
    ASSERT_EQ(backend_.contexts.size(), 2u);
    // The order is part of the check: the network handler is asked for first, the audio client
    // second.
    EXPECT_EQ(backend_.contexts[0].window, window_);
    EXPECT_EQ(backend_.contexts[0].message, WM_NETWORK_CHANGED);
    EXPECT_EQ(backend_.contexts[1].message, WM_AUDIO_CHANGED);

    reload(true, true);  // nothing twice
    EXPECT_EQ(backend_.added, 1);
    EXPECT_EQ(backend_.registered, 1);

    // Switching one button off gives back only its own subscription, identified by the token it
    // got when it was added.
    reload(false, true);
    EXPECT_FALSE(app_.network_watch);
    EXPECT_EQ(backend_.removed, (std::vector<std::int64_t>{100}));
    // Both switches flip in one reload: the network is subscribed afresh and the audio client is
    // released.
    reload(true, false);
    ASSERT_TRUE(app_.network_watch);
    EXPECT_EQ(app_.network_watch->token, 101);  // a new handler
    EXPECT_FALSE(app_.volume_watch);
    EXPECT_EQ(backend_.released, 1);
    // The released audio client is not reused, so a second registration is counted.
    reload(true, true);
    EXPECT_EQ(backend_.registered, 2);
}

// A refusal leaves the watch empty, and that emptiness makes the next reload ask again. No failure
// is remembered.
TEST_F(SystemWatchers, ARefusedSubscriptionIsTriedAgainNextTime) {
    backend_.refuse = true;
    reload(true, true);
    EXPECT_FALSE(app_.network_watch);
    EXPECT_FALSE(app_.volume_watch);
    backend_.refuse = false;
    reload(true, true);
    EXPECT_TRUE(app_.network_watch);
    EXPECT_TRUE(app_.volume_watch);
}

TEST_F(SystemWatchers, TheSideDockRegistersNeither) {
    reload(true, true, DockRole::Side);
    // Checks the attempts, not just the result: empty watches alone could also come from a
    // refusal.
    EXPECT_TRUE(backend_.contexts.empty());
    EXPECT_FALSE(app_.network_watch);
    EXPECT_FALSE(app_.volume_watch);
    // Watches it somehow holds are dropped.
    reload(true, true);
    // The main role took both subscriptions just before. With the side role they are given back
    // even though both tray switches are still on: one removal and one release.
    reload(true, true, DockRole::Side);
    EXPECT_FALSE(app_.network_watch);
    EXPECT_FALSE(app_.volume_watch);
    EXPECT_EQ(backend_.removed.size(), 1u);
    EXPECT_EQ(backend_.released, 1);
}

}  // namespace
}  // namespace vm
