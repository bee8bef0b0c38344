// Relayed notifications: the payload rules, the live-state results, the glow throttle.
#include <gtest/gtest.h>

#include <cstring>

#include "state/island_shared.h"
#include "state/live_state.h"
#include "notifications/notification_payload.h"
#include "notifications/notifications.h"
#include "settings/settings_load.h"
#include "support/notification_payload.h"

namespace {

// Checks relayed notifications at two levels: the payload parsers on raw bytes, and the whole path
// from a copy-data message to the entry in the live state. Payload builds the bytes, Send hands
// them over with a size of its own, and Shown reads the result back. Settings, QuietState and the
// live entry are process-wide, so the fixture resets them before and after each of its tests. The
// glow throttle gets its times as arguments and needs no waiting.
std::vector<std::uint8_t> Payload(std::uint32_t version, std::int32_t id, std::int32_t seconds, std::uint32_t w,
                                  std::uint32_t h, const std::wstring& app, const std::wstring& title,
                                  const std::wstring& body, size_t iconBytes) {
    // The helper takes version and icon size after the texts. These are all integers, so a
    // mixed-up order would still compile.
    return vm::test::notification_show_payload(id, seconds, app, title, body, version, w, h, iconBytes);
}

// The size is separate from the vector so that a test can announce fewer bytes than it has. The
// data pointer is valid just for the duration of the call.
BOOL Send(std::uintptr_t kind, std::vector<std::uint8_t> bytes, size_t size) {
    COPYDATASTRUCT cds{kind, DWORD(size), bytes.empty() ? nullptr : bytes.data()};
    return HandleNotificationCopyData(&cds);
}

// Returns a copy made under the lock, so tests can examine it after the lock is released.
NotificationEntry Shown() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().notification;
}

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = IslandSettings{};
        QuietState = false;
        std::lock_guard live(LiveStateMutex);
        SharedLiveState().notification = {};
    }
    void TearDown() override { SetUp(); }
};

}  // namespace

TEST(NotificationPayload, DisplaySecondsAndTexts) {
    struct Seconds { std::int32_t in; int want; };
    // The value is clamped as unsigned: -5 turns into a huge number and ends at the upper limit of
    // 15, not at 3.
    for (const Seconds& c : {Seconds{0, 3}, {3, 3}, {-5, 15}, {4, 4}, {14, 14}, {15, 15}, {1000, 15}}) {
        EXPECT_EQ(ClampDisplaySeconds(std::uint32_t(c.in)), c.want) << c.in;
    }
    EXPECT_EQ(NotificationText(L"Mail", L"Hi", L"Body"), L"Hi \u2014 Body");
    EXPECT_EQ(NotificationText(L"Mail", L"", L""), L"Mail");
    EXPECT_EQ(NotificationText(L"", L"", L""), L"New notification");
    EXPECT_EQ(NotificationText(L"", L"", L"b"), L"New notification \u2014 b");
    // A text cut off by the end stops there; one starting beyond it is empty.
    const std::uint8_t bytes[] = {'a', 0, 'b', 0, 'c'};
    // Two whole characters use 4 of the 5 bytes. The single byte left over cannot form another, so
    // the cursor stays at 4 and the second read is empty.
    size_t cursor = 0;
    EXPECT_EQ(ReadPayloadString(bytes, 5, cursor), L"ab");
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(ReadPayloadString(bytes, 5, cursor), L"");
    EXPECT_EQ(cursor, 4u);
}

TEST(NotificationPayload, IconsOnlyInRangeAndWhole) {
    struct Case { std::uint32_t w, h; size_t bytes; bool icon; };
    // An icon needs both sides from 1 to 256 and width times height times 4 bytes, so 2 by 2 needs
    // 16. The 257 row brings all its bytes and still fails on its width.
    const Case cases[] = {{2, 2, 16, true}, {0, 2, 16, false}, {257, 1, 257 * 4, false}, {2, 2, 15, false},
                          {256, 256, 256 * 256 * 4, true}};
    for (const Case& c : cases) {
        const auto p = Payload(1, 1, 5, c.w, c.h, L"a", L"t", L"b", c.bytes);
        NotificationPayload out;
        // A bad icon costs the notification its picture, not its acceptance; an unknown version is
        // what makes the parser refuse.
        ASSERT_TRUE(ParseShowPayload(p.data(), p.size(), out));
        EXPECT_EQ(!out.icon.empty(), c.icon) << c.w << "x" << c.h << " " << c.bytes;
    }
    NotificationPayload out;
    const auto v2 = Payload(2, 1, 5, 0, 0, L"", L"", L"", 0);
    EXPECT_FALSE(ParseShowPayload(v2.data(), v2.size(), out));
    std::int32_t id = 0;
    EXPECT_FALSE(ParseDismissPayload(v2.data(), 3, id));
    EXPECT_FALSE(ParseDismissPayload(nullptr, 4, id));
}

TEST_F(NotificationsTest, ShowAndDismissResults) {
    const auto empty = Payload(1, 7, 0, 0, 0, L"", L"", L"", 0);
    // One byte short of the 20 that come before the texts, so the message is refused and nothing
    // is shown.
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, empty, 19), FALSE);
    EXPECT_FALSE(Shown().active);
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, {}, 0), FALSE);
    EXPECT_EQ(Send(0x1234, empty, empty.size()), FALSE);
    // 20 bytes, version 1: an entry with empty texts.
    const double before = SecondsSinceStart();
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, empty, 20), TRUE);
    NotificationEntry n = Shown();
    EXPECT_TRUE(n.active);
    EXPECT_EQ(n.id, 7);
    EXPECT_EQ(n.text, L"New notification");
    // The payload asks for 0 seconds and gets the minimum of 3, which the end time must reflect
    // too.
    EXPECT_EQ(n.seconds, 3.0f);
    EXPECT_GE(n.endTime, before + 3.0);
    EXPECT_GE(n.startedAt, before);

    const auto full = Payload(1, 9, 6, 2, 2, L"Mail", L"Hello", L"World", 16);
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, full, full.size()), TRUE);
    n = Shown();
    EXPECT_EQ(n.text, L"Hello \u2014 World");
    EXPECT_EQ(n.appName, L"Mail");
    EXPECT_EQ(n.body, L"World");
    ASSERT_NE(n.icon, nullptr);
    EXPECT_EQ(n.icon->width, 2u);
    EXPECT_EQ(n.icon->pixels[5], 5);
    EXPECT_GT(n.icon->id, 0u);

    std::int32_t other = 8, zero = 0;
    std::vector<std::uint8_t> id8(4), id0(4);
    std::memcpy(id8.data(), &other, 4);
    std::memcpy(id0.data(), &zero, 4);
    EXPECT_EQ(Send(COPYDATA_DISMISS_NOTIFICATION, id8, 3), FALSE);
    // The result tells that the message was well formed, not that something was dismissed: id 8
    // leaves entry 9 in place. Id 0 dismisses whatever is shown.
    EXPECT_EQ(Send(COPYDATA_DISMISS_NOTIFICATION, id8, 4), TRUE);
    EXPECT_TRUE(Shown().active);  // another id
    EXPECT_EQ(Send(COPYDATA_DISMISS_NOTIFICATION, id0, 4), TRUE);
    EXPECT_FALSE(Shown().active);
    EXPECT_EQ(Shown().endTime, 0);
}

TEST_F(NotificationsTest, SettingsAndQuietHoursShowNothingButAccept) {
    const auto p = Payload(1, 3, 5, 0, 0, L"", L"T", L"", 0);
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings().notifications = false;
    }
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, p, p.size()), TRUE);
    EXPECT_FALSE(Shown().active);
    {
        std::lock_guard guard(SettingsMutex);
        // Switched on again so that quiet hours are the one remaining reason for showing nothing.
        PublishedSettings().notifications = true;
    }
    QuietState = true;
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, p, p.size()), TRUE);
    EXPECT_FALSE(Shown().active);
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings().notificationRespectDnd = false;
    }
    EXPECT_EQ(Send(COPYDATA_SHOW_NOTIFICATION, p, p.size()), TRUE);
    EXPECT_TRUE(Shown().active);
    EXPECT_FALSE(Shown().flash);  // no glow during quiet hours
}

TEST(NotificationGlow, OncePerAppPerTenSeconds) {
    GlowThrottle throttle;
    EXPECT_TRUE(throttle.Grant(L"Mail", 100));
    EXPECT_FALSE(throttle.Grant(L"Mail", 104));
    EXPECT_TRUE(throttle.Grant(L"Chat", 104));
    // The refused call at 104 lies 7 s back; had it been recorded, this one would be refused as
    // well.
    EXPECT_TRUE(throttle.Grant(L"Mail", 111));  // 11 s after the first, the refusal left no mark
    EXPECT_FALSE(throttle.Grant(L"mail", 100) && throttle.Grant(L"mail", 105));
    QuietState = true;
    // This function keeps its throttle between calls, so the test uses an app name of its own. The
    // test has no fixture and must switch QuietState off again itself.
    EXPECT_FALSE(ShouldGlowNotification(L"Quiet app", 1000));
    QuietState = false;
    EXPECT_TRUE(ShouldGlowNotification(L"Quiet app", 1000));  // the refusal was not recorded
    EXPECT_FALSE(ShouldGlowNotification(L"Quiet app", 1005));
}
