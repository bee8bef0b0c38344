// Notifications to an island stand-in of another process: the exact bytes of both messages,
// the cut texts, and the cases in which nothing is sent.
#include <gtest/gtest.h>

#include <sstream>

#include "base/text.h"
#include "dock/notifications/fake_source.h"
#include "notifications/island_forward.h"
#include "runtime/dock_globals.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

using namespace std::chrono_literals;

namespace vm::test {
namespace {

// Lowest byte first: 7 becomes "07000000". Each snprintf writes two digits and a zero that the
// next one overwrites, hence 9 bytes for 8 digits.
std::string hex_u32(std::uint32_t v) {
    char buf[9];
    for (int i = 0; i < 4; ++i) snprintf(buf + 2 * i, 3, "%02x", (v >> (8 * i)) & 0xFF);
    return buf;
}

// UTF-16 with the low byte first and a closing zero unit: "Hi" becomes "48006900" and then "0000".
// A character outside the BMP gives two units.
std::string hex_text(const std::string& utf8) {
    std::string out;
    char buf[5];
    for (wchar_t u : utf8_to_wide(utf8)) {
        snprintf(buf, sizeof buf, "%02x%02x", u & 0xFF, (u >> 8) & 0xFF);
        out += buf;
    }
    return out + "0000";
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kSmile = "\xF0\x9F\x98\x80";  // outside the Basic Multilingual Plane

class NotificationForwarding : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = dir_.file(L"sink.log");
        sink_ = Child::start(helper_path(L"island_sink.exe"), L"\"" + log_ + L"\"");
        ASSERT_TRUE(sink_.started());
        // The first line is the sink's "ready". Without this wait a test could send before the
        // sink is there to receive.
        ASSERT_TRUE(wait_until([&] { return lines().size() >= 1; }));
        reset_centre();
        // Fixes the language, because one test expects the English title "New notification".
        dock_globals().ui_language = 2;
        // This window's handle comes back at the end of each logged message, where wparam()
        // supplies the expected number.
        dock_globals().dock_window = posts_.window();
        NotificationEnv env;
        // Reads the member at each call, so a test can change the target or the focus state after
        // the environment is installed.
        env.island_pid = [this] { return pid_.load(); };
        env.focus_active = [this] { return focus_.load(); };
        env.system_quiet = [] { return false; };
        env.now = [] { return NotificationClock::time_point(std::chrono::hours(1)); };
        env.sleep = [](std::chrono::milliseconds) {};
        // This lookup and the two below find nothing, so no shortcut, folder or icon of the
        // machine can alter the expected bytes.
        env.link_target = [](const std::string&) { return std::optional<std::string>(); };
        env.known_folder = [](const std::string&) { return std::optional<std::string>(); };
        env.shell_icon = [](const std::string&) { return std::shared_ptr<const NotificationIcon>(); };
        set_notification_env(env);
        pid_ = sink_.pid();
        auto& o = notification_options();
        o.forward_to_island = true;
        o.show_contents = true;
        o.respect_focus = true;
        // Shows up as the seconds field of the expected messages, which is why most of them carry
        // a 7.
        o.display_seconds = 7;
    }
    void TearDown() override {
        // Cleared while posts_ still exists; otherwise the global would keep the handle of a
        // destroyed window.
        dock_globals().dock_window = nullptr;
        reset_notification_env();
        reset_centre();
        (void)take_notification_requests();
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        auto text = read_file(log_);
        // A log that can't be read yet counts as empty, so callers can simply poll until lines
        // appear.
        if (!text) return out;
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The lines after "ready", once `count` of them arrived.
    std::vector<std::string> received(std::size_t count) {
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(wait_until([&] { return lines().size() >= count + 1; }));
        // Reads the log again and returns everything in it, so a line too many reaches the
        // caller's size check.
        auto all = lines();
        return std::vector<std::string>(all.begin() + 1, all.end());
    }
    std::string wparam() { return std::to_string(reinterpret_cast<std::uintptr_t>(posts_.window())); }
    // Builds the log line of one show message: the tag, then as one hex run the number 1, id,
    // seconds, icon width and height, the three zero-ended texts and the pixels, and last the
    // window handle. Any change to the message layout must be repeated here.
    std::string show_line(std::uint32_t id, std::uint32_t seconds, const std::string& app, const std::string& title,
                          const std::string& body, const NotificationIcon* icon = nullptr) {
        std::string hex = hex_u32(1) + hex_u32(id) + hex_u32(seconds) + hex_u32(icon ? icon->width : 0) +
                          hex_u32(icon ? icon->height : 0) + hex_text(app) + hex_text(title) + hex_text(body);
        // Without an icon both sizes are 0 and no pixel bytes follow the texts.
        if (icon)
            for (std::uint8_t b : icon->pixels) {
                char buf[3];
                snprintf(buf, sizeof buf, "%02x", b);
                hex += buf;
            }
        return "564d4e01 " + hex + " " + wparam();
    }

    // Declared before sink_ and so destroyed after it: the child object goes first, then the
    // folder that holds its log.
    TempDir dir_;
    std::wstring log_;
    Child sink_;
    PostCounter posts_;
    std::atomic<DWORD> pid_{0};
    std::atomic<bool> focus_{false};
};

Notification record(std::uint32_t id, std::string app, std::string title, std::string body) {
    Notification n;
    n.id = id;
    n.app_name = std::move(app);
    n.title = std::move(title);
    n.body = std::move(body);
    return n;
}

// The limits are 60, 120 and 200 characters, and the ellipsis counts towards them: 61 letters
// become 59 plus the ellipsis, which makes 60. Characters are counted, not UTF-16 units, so a body
// of 200 smiles stays whole although it takes 400 units.
TEST_F(NotificationForwarding, TextsAreCutByCharactersAndSentWithTheirZeros) {
    struct Case {
        const char* name;
        std::string app, title, body;
        std::string want_app, want_title, want_body;
    } cases[] = {
        {"short", "Mail", "Hi", "", "Mail", "Hi", ""},
        {"at the limits", repeat("a", 60), repeat("t", 120), repeat("b", 200), repeat("a", 60), repeat("t", 120),
         repeat("b", 200)},
        {"over the limits", repeat("a", 61), repeat("t", 121), repeat("b", 201), repeat("a", 59) + kEllipsis,
         repeat("t", 119) + kEllipsis, repeat("b", 199) + kEllipsis},
        {"outside the BMP", "x", repeat(kSmile, 121), repeat(kSmile, 200), "x", repeat(kSmile, 119) + kEllipsis,
         repeat(kSmile, 200)},
    };
    std::vector<std::string> want;
    std::uint32_t id = 1;
    for (const auto& c : cases) {
        // All cases go out before the log is read, so the comparison by index also checks that
        // messages arrive in the order sent.
        send_island_notification(record(id, c.app, c.title, c.body));
        want.push_back(show_line(id, 7, c.want_app, c.want_title, c.want_body));
        ++id;
    }
    auto got = received(want.size());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << cases[i].name;
}

TEST_F(NotificationForwarding, HiddenContentsAndIcons) {
    auto icon = std::make_shared<NotificationIcon>();
    icon->width = 2;
    icon->height = 1;
    // Two pixels of four bytes each, matching the 2 by 1 size above.
    icon->pixels = {1, 2, 3, 4, 5, 6, 7, 255};
    Notification with_icon = record(5, "Chat", "Secret", "body");
    with_icon.icon = icon;
    notification_options().show_contents = false;
    // With contents hidden the title is replaced and the body emptied, while the app name and the
    // icon are still sent.
    send_island_notification(with_icon);
    notification_options().show_contents = true;
    // Changed between two sends of the same record, which shows that the options are read at each
    // send: 7 seconds in the first message, 15 in the second.
    notification_options().display_seconds = 15;
    send_island_notification(with_icon);
    auto got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], show_line(5, 7, "Chat", "New notification", "", icon.get()));
    EXPECT_EQ(got[1], show_line(5, 15, "Chat", "Secret", "body", icon.get()));
}

// Silence can't be waited for, so the test ends with a dismissal that must arrive and then expects
// exactly two lines: notification 3 and dismissal 6. A message that should have been held back
// would appear as an extra line before the marker.
TEST_F(NotificationForwarding, NothingIsSentWhenItShouldNotBe) {
    const DWORD sink = sink_.pid();
    notification_options().forward_to_island = false;
    send_island_notification(record(1, "a", "off", ""));
    notification_options().forward_to_island = true;
    focus_ = true;
    send_island_notification(record(2, "a", "focus", ""));
    notification_options().respect_focus = false;
    send_island_notification(record(3, "a", "focus ignored", ""));  // sent
    notification_options().respect_focus = true;
    focus_ = false;
    pid_ = 0;  // no island runs
    send_island_notification(record(4, "a", "none", ""));
    send_island_dismiss(4);
    pid_ = GetCurrentProcessId();  // a window of that class in another process is not ours
    send_island_notification(record(5, "a", "other", ""));
    send_island_dismiss(5);
    pid_ = sink;
    send_island_dismiss(6);  // the marker: everything before it has been handled
    auto got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], show_line(3, 7, "a", "focus ignored", ""));
    // A dismissal carries the id alone, here "06000000".
    EXPECT_EQ(got[1], "564d4e02 " + hex_u32(6) + " " + wparam());
}

TEST_F(NotificationForwarding, NewNotificationsGoOldestFirstAndDismissalsFollow) {
    auto script = std::make_shared<Script>();
    ScriptedListener listener(script);
    KnownNotifications known;
    IconCache icons;
    // A first poll over an empty list sets the baseline, so the three toasts added next count as
    // new.
    ASSERT_TRUE(poll_notifications(listener, known, icons, true).ok());
    // Listed as 30, 10, 20 with ids 1, 2, 3, so the expected order 2, 3, 1 can come only from the
    // creation times, not from the ids or the list. No lock is needed here because the polls run
    // on this thread.
    script->standing = {toast(1, "A", "a", {"thirty"}, 30), toast(2, "A", "a", {"ten"}, 10),
                        toast(3, "A", "a", {"twenty"}, 20)};
    ASSERT_TRUE(poll_notifications(listener, known, icons, false).ok());
    // Has two effects that are checked below: a dismissal sent to the island, and one request
    // queued for the listener.
    dismiss_notification(2);
    auto got = received(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], show_line(2, 7, "A", "ten", ""));
    EXPECT_EQ(got[1], show_line(3, 7, "A", "twenty", ""));
    EXPECT_EQ(got[2], show_line(1, 7, "A", "thirty", ""));
    EXPECT_EQ(got[3], "564d4e02 " + hex_u32(2) + " " + wparam());
    EXPECT_EQ(take_notification_requests().size(), 1u);
}

TEST_F(NotificationForwarding, TheFirstPollSendsNothing) {
    auto script = std::make_shared<Script>();
    script->standing = {toast(1, "A", "a", {"old"}, 1)};
    ScriptedListener listener(script);
    KnownNotifications known;
    IconCache icons;
    ASSERT_TRUE(poll_notifications(listener, known, icons, true).ok());
    // Works as a marker: had the old toast been sent, it would stand in the log before this line.
    send_island_dismiss(9);
    auto got = received(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "564d4e02 " + hex_u32(9) + " " + wparam());
}

}  // namespace
}  // namespace vm::test
