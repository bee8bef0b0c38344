// The notification centre without Windows: the poll's rules over a scripted list, record
// building, the listener's wake-up, the seconds clamp, and the backup file's format.
#include <gtest/gtest.h>

#include <latch>

#include "base/text.h"
#include "base/text_cut.h"
#include "dock/long_texts.h"
#include "dock/notifications/fake_source.h"
#include "notifications/banner_hiding.h"
#include "notifications/island_forward.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_services.h"
#include "support/environment.h"

using namespace std::chrono_literals;

namespace vm::test {
namespace {

// Runs polls one at a time on the test's own thread. The notification centre, its options and its
// environment are global, so SetUp and TearDown both reset them, and the environment's callbacks
// must not outlive the fixture they point into.
class NotificationPoll : public ::testing::Test {
protected:
    void SetUp() override {
        reset_centre();
        // With 2 the generic sender name is "Notifications"; a test below switches to 1 and gets
        // the Spanish one.
        dock_globals().ui_language = 2;
        NotificationEnv env;
        env.now = [this] { return clock.now(); };
        // The glow's redraw thread waits here until the test is over, so it never posts in the
        // middle of a count.
        env.sleep = [held = held](std::chrono::milliseconds) { held->wait(); };
        env.island_pid = [] { return DWORD(0); };
        env.focus_active = [this] { return focus; };
        env.system_quiet = [this] { return quiet; };
        env.link_target = [](const std::string&) { return std::optional<std::string>(); };
        // Knows a single folder id, the one that the source-name cases below turn into a path.
        // Other ids stay unresolved.
        env.known_folder = [](const std::string& id) {
            return id == "1AC14E77-02E7-4E5D-B744-2EB1AE5198B7" ? std::optional<std::string>("C:\\Windows\\System32")
                                                               : std::nullopt;
        };
        env.shell_icon = [](const std::string&) { return std::shared_ptr<const NotificationIcon>(); };
        set_notification_env(env);
        notification_options().notify_window = posts.window();
        notification_options().dock_flash = true;
    }
    void TearDown() override {
        // Cleared before the latch opens, so that a redraw thread let go by the next line finds no
        // window to post to.
        notification_options().notify_window = nullptr;
        held->count_down();
        reset_notification_env();
        reset_centre();
        (void)take_notification_requests();
    }
    // Replaces the standing answer, then polls once. The known set and the icon cache live in the
    // fixture, so a second call is compared with the first. The inner block gives up the script's
    // lock before the poll asks the listener for its list.
    Status poll(std::vector<SourceToast> list, bool first) {
        {
            std::lock_guard g(script->lock);
            script->standing = std::move(list);
        }
        return poll_notifications(listener, known, icons, first);
    }
    // Returns a copy made under the centre's lock, so a test can compare it without holding the
    // lock.
    std::vector<std::uint32_t> listed() {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        std::vector<std::uint32_t> out;
        for (auto& n : c.center.list) out.push_back(n.id);
        return out;
    }
    std::set<std::uint32_t> unseen() {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        return c.center.unseen;
    }
    std::size_t glow() {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        return c.center.glow.size();
    }

    // Shared, because the sleep callback keeps its own copy: a redraw thread that wakes late still
    // has a latch to wait on when the fixture is gone.
    std::shared_ptr<std::latch> held = std::make_shared<std::latch>(1);
    // Must stay declared before the listener, which is initialised from it; members are built in
    // declaration order.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    ScriptedListener listener{script};
    KnownNotifications known;
    IconCache icons;
    ManualClock clock;
    PostCounter posts;
    // The environment's callbacks read these through the fixture, so a test can change them
    // between polls without installing a new environment.
    bool focus = false, quiet = false;
};

TEST_F(NotificationPoll, FirstPollListsOnlyAndLaterPollsMarkAndGlow) {
    std::vector<SourceToast> five;
    // Creation times run from 101 to 105, so newest first gives 5, 4, 3, 2, 1.
    for (std::uint32_t i = 1; i <= 5; ++i) five.push_back(toast(i, "App" + std::to_string(i), "a" + std::to_string(i), {"t"}, 100 + i));
    ASSERT_TRUE(poll(five, true).ok());
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(unseen().empty());
    EXPECT_EQ(glow(), 0u);
    // One post for the whole poll, not one per notification.
    EXPECT_EQ(posts.take(), 1);

    // The same answer again: nothing changes and nothing is posted.
    ASSERT_TRUE(poll(five, false).ok());
    EXPECT_EQ(posts.take(), 0);

    // Arrives last and has the largest id, but its time of 50 is older than 101, so it must land
    // at the end of the list.
    five.push_back(toast(9, "New", "n", {"hello"}, 50));
    ASSERT_TRUE(poll(five, false).ok());
    EXPECT_EQ(unseen(), (std::set<std::uint32_t>{9}));
    EXPECT_EQ(glow(), 1u);
    EXPECT_EQ(listed().back(), 9u);  // oldest creation time last
    EXPECT_GE(posts.take(), 1);

    // A notification Windows no longer reports leaves the list and the unseen set.
    five.pop_back();
    ASSERT_TRUE(poll(five, false).ok());
    EXPECT_TRUE(unseen().empty());
    EXPECT_EQ(listed().size(), 5u);
}

TEST_F(NotificationPoll, OrderIsNewestFirstWithLargerIdFirstOnEqualTimes) {
    ASSERT_TRUE(poll({toast(3, "A", "a", {}, 10), toast(7, "B", "b", {}, 10), toast(5, "C", "c", {}, 20)}, true).ok());
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{5, 7, 3}));
}

TEST_F(NotificationPoll, DismissedStaysOutWhileReportedAndIsForgottenAfter) {
    ASSERT_TRUE(poll({toast(1, "A", "a", {}, 1), toast(2, "B", "b", {}, 2)}, true).ok());
    dismiss_notification(2);
    dismiss_notification(42);  // not listed: still recorded and queued
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{1}));
    auto queued = take_notification_requests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1].id, 42u);

    // Windows still reports 2 (its removal failed): a changing poll keeps it out.
    ASSERT_TRUE(poll({toast(1, "A", "a", {}, 1), toast(2, "B", "b", {}, 2), toast(3, "C", "c", {}, 3)}, false).ok());
    // Toast 3 makes this answer differ from the one before, so the list is really rebuilt. An
    // unchanged answer would leave it alone and prove nothing about 2.
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{3, 1}));
    {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        EXPECT_EQ(c.center.dismissed, (std::set<std::uint32_t>{2}));  // 42 was not reported
    }
    // Gone from Windows, then back with the same id: listed again.
    ASSERT_TRUE(poll({toast(1, "A", "a", {}, 1)}, false).ok());
    // The poll just before did not report 2, and that ended its dismissal. Without that poll in
    // between, 2 would still be kept out here.
    ASSERT_TRUE(poll({toast(1, "A", "a", {}, 1), toast(2, "B", "b", {}, 2)}, false).ok());
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{2, 1}));
}

TEST_F(NotificationPoll, GlowIsOncePerSenderWithinTenSeconds) {
    ASSERT_TRUE(poll({}, true).ok());
    ASSERT_TRUE(poll({toast(1, "Mail", "mail", {"a"}, 1)}, false).ok());
    EXPECT_EQ(glow(), 1u);
    clock.advance(9s);
    ASSERT_TRUE(poll({toast(1, "Mail", "mail", {"a"}, 1), toast(2, "Mail", "mail", {"b"}, 2)}, false).ok());
    // Nine seconds after the first glow the second notification is marked unseen but adds no glow.
    EXPECT_EQ(glow(), 1u);
    EXPECT_EQ(unseen().size(), 2u);
    // At exactly 10 s the old entry goes, so the next one glows again.
    clock.advance(1s);
    ASSERT_TRUE(poll({toast(1, "Mail", "mail", {"a"}, 1), toast(2, "Mail", "mail", {"b"}, 2),
                      toast(3, "Mail", "mail", {"c"}, 3)},
                     false)
                    .ok());
    // The second notification, at 9 s, did not restart the ten seconds; they run from the glow at
    // 0 s. The count is 1 before and after, so the id checked below is what shows that the entry
    // is a new one.
    EXPECT_EQ(glow(), 1u);
    {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        EXPECT_EQ(c.center.glow[0].record.id, 3u);
    }
}

TEST_F(NotificationPoll, QuietFlashOffAndTheTestVariable) {
    struct Case {
        const char* name;
        bool focus, quiet, flash;
        // No value means that the variable is absent, and an empty string that it is set without
        // content. Being set is what counts: even "0" lets the glow through focus and quiet.
        std::optional<std::wstring> glow_anyway;
        bool glows;
    } cases[] = {
        {"plain", false, false, true, std::nullopt, true},
        {"focus", true, false, true, std::nullopt, false},
        {"system quiet", false, true, true, std::nullopt, false},
        {"flash off", false, false, false, std::nullopt, false},
        {"variable empty", true, true, true, std::wstring(), true},
        {"variable set", true, false, true, std::wstring(L"0"), true},
    };
    std::uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the sender "x" and the clock stands still, so a glow left by one case
        // would silence the next under the ten-second rule. The known set goes too, so each case
        // starts with a first poll.
        reset_centre();
        known.clear();
        EnvOverride var(L"VELMORAN_TEST_GLOW_ANYWAY", c.glow_anyway);
        focus = c.focus;
        quiet = c.quiet;
        notification_options().dock_flash = c.flash;
        // An empty first poll, because a first poll lists without marking or glowing; the
        // notification under test has to come in a later one.
        ASSERT_TRUE(poll({}, true).ok());
        ASSERT_TRUE(poll({toast(id, "X", "x", {}, 1)}, false).ok());
        EXPECT_EQ(glow(), c.glows ? 1u : 0u);
        EXPECT_EQ(unseen().size(), 1u);  // unseen whatever the glow
        ++id;
    }
}

TEST_F(NotificationPoll, FailedListAnswerChangesNothing) {
    ASSERT_TRUE(poll({toast(1, "A", "a", {}, 1)}, true).ok());
    {
        std::lock_guard g(script->lock);
        // A list without a value is a failed answer. It is used ahead of the standing list, which
        // still holds toast 1 and would succeed.
        script->lists.push_back(std::nullopt);
    }
    // Called directly and not through the helper, so the standing list stays as it was.
    EXPECT_FALSE(poll_notifications(listener, known, icons, false).ok());
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{1}));
}

TEST_F(NotificationPoll, MarkSeenAndAppClick) {
    ASSERT_TRUE(poll({}, true).ok());
    ASSERT_TRUE(poll({toast(1, "Mail", "mail.app", {}, 1), toast(2, "Chat", "chat.app", {}, 2)}, false).ok());
    // Throws away the posts of the two polls, so that the counts below belong to the marking
    // calls.
    posts.take();
    // The dock names an app by its shell target, the notification by the bare id "mail.app"; the
    // two have to match. Both the unseen mark and the glow of that app go, while chat.app keeps
    // its own.
    mark_app_notifications_seen("shell:AppsFolder\\mail.app");  // the dock item of that app
    EXPECT_EQ(unseen(), (std::set<std::uint32_t>{2}));
    EXPECT_EQ(glow(), 1u);
    EXPECT_EQ(posts.take(), 1);
    mark_notifications_seen();
    EXPECT_TRUE(unseen().empty());
    EXPECT_EQ(posts.take(), 1);
    mark_notifications_seen();  // nothing left: no post
    EXPECT_EQ(posts.take(), 0);
    EXPECT_EQ(unseen_notification_count(), 0u);
}

TEST_F(NotificationPoll, GlowReaderFollowsTheInstantAndTheFlash) {
    ASSERT_TRUE(poll({}, true).ok());
    ASSERT_TRUE(poll({toast(1, "Mail", "mail", {}, 1)}, false).ok());
    EXPECT_TRUE(notifications_glowing_now());
    // The glow lasts 1400 ms with the end excluded: at 1399 ms it is still on, at exactly 1400 ms
    // it is off. The reader works this out from the clock, since the redraw thread is held back in
    // these tests.
    clock.advance(1399ms);
    EXPECT_TRUE(notifications_glowing_now());
    clock.advance(1ms);
    EXPECT_FALSE(notifications_glowing_now());
}

TEST_F(NotificationPoll, OpeningAnAppDismissesOnlyWhenItResolves) {
    // Captured by reference in the environment, which stays installed until TearDown, so nothing
    // may open an app after this body has ended.
    std::vector<std::string> opened;
    NotificationEnv env;
    env.shell_item_exists = [](const std::string& t) { return t == "shell:AppsFolder\\good"; };
    env.open_app = [&](const std::string& t) { opened.push_back(t); };
    set_notification_env(env);
    // One app whose shell item exists, one whose item does not, and one without an app id. The
    // last two, like the unlisted id 99, must be refused without dismissing anything.
    ASSERT_TRUE(poll({toast(1, "G", "good", {}, 1), toast(2, "B", "bad", {}, 2), toast(3, "N", "", {}, 3)}, true).ok());
    EXPECT_FALSE(open_notification_app(99));
    EXPECT_FALSE(open_notification_app(2));
    EXPECT_FALSE(open_notification_app(3));
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_TRUE(open_notification_app(1));
    EXPECT_EQ(opened, (std::vector<std::string>{"shell:AppsFolder\\good"}));
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{3, 2}));
}

TEST_F(NotificationPoll, RecordTextsNamesAndSources) {
    // The line break becomes a space and the ends are trimmed, which gives the title "Two words".
    // The blank second text is skipped, so the body starts with "third".
    SourceToast t = toast(1, "Mail", "mail", {"Two\nwords ", "   ", "third"}, 5);
    Notification n = build_notification(t, icons);
    EXPECT_EQ(n.title, "Two words");
    EXPECT_EQ(n.body, "third");
    EXPECT_EQ(n.created, 5);

    // A sender name of white space falls back to the generic name, and with no texts the title
    // falls back to the sender name.
    Notification bare = build_notification(toast(2, " \t", "x", {}, 0), icons);
    EXPECT_EQ(bare.app_name, "Notifications");
    EXPECT_EQ(bare.title, "Notifications");
    EXPECT_EQ(bare.body, "");

    // Without app information there is no id to build sources from. The texts after the first are
    // joined with a space: "b" and "c" give "b c".
    SourceToast no_info;
    no_info.id = 3;
    no_info.texts = {"a", "b", "c"};
    Notification anon = build_notification(no_info, icons);
    EXPECT_EQ(anon.app_name, "Notifications");
    EXPECT_TRUE(anon.app_id.empty());
    EXPECT_TRUE(anon.sources.empty());
    EXPECT_EQ(anon.body, "b c");

    dock_globals().ui_language = 1;
    EXPECT_EQ(build_notification(no_info, icons).app_name, "Notificaciones");
    dock_globals().ui_language = 2;

    // The shell target comes first, with the id as it was sent. A lower-case file path follows if
    // the id leads to an .exe, either directly or through a known folder's id. The second id is
    // one digit short, so it is not taken for a folder; the .txt file and the packaged app get the
    // shell target alone.
    struct Case {
        std::string app_id;
        std::vector<std::string> sources;
    } cases[] = {
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\Notepad.EXE",
         {"shell:AppsFolder\\{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\Notepad.EXE", "c:\\windows\\system32\\notepad.exe"}},
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B}\\x.exe", {"shell:AppsFolder\\{1AC14E77-02E7-4E5D-B744-2EB1AE5198B}\\x.exe"}},
        {"C:\\Tools\\App.exe", {"shell:AppsFolder\\C:\\Tools\\App.exe", "c:\\tools\\app.exe"}},
        {"C:\\Tools\\readme.txt", {"shell:AppsFolder\\C:\\Tools\\readme.txt"}},
        {"Contoso.Mail_8wekyb3d8bbwe!App", {"shell:AppsFolder\\Contoso.Mail_8wekyb3d8bbwe!App"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app_id);
        EXPECT_EQ(notification_sources(c.app_id), c.sources);
    }
}

// A sender's name, title and body of any length are cut once as the record is built: the
// centre's list, the flash and the island's copy see only the cut texts.
TEST_F(NotificationPoll, TextsOfAnyLengthEnterTheCentreCut) {
    ASSERT_TRUE(poll({}, true).ok());
    std::uint32_t id = 10;
    for (const test::LongText& c : test::long_texts()) {
        SCOPED_TRACE(c.name);
        // The id doubles as the creation time, so it rises from round to round.
        ++id;
        ASSERT_TRUE(poll({toast(id, c.text, "mail", {c.text, c.text, "tail"}, id)}, false).ok());
        auto& centre = notification_center();
        // Held to the end of the round, because n below is a reference into the centre's list and
        // not a copy.
        std::lock_guard g(centre.lock);
        ASSERT_FALSE(centre.center.list.empty());
        const Notification& n = centre.center.list.front();
        ASSERT_EQ(n.id, id);
        EXPECT_EQ(n.app_name, cut_for_line_utf8(c.text));
        EXPECT_EQ(n.title, cut_for_line_utf8(c.text));
        // The two texts after the title are joined before the cut, so the limit applies to the
        // whole body and "tail" may be cut off with the rest.
        EXPECT_EQ(n.body, cut_for_line_utf8(c.text + " tail", kNotificationBodyMostUnits));
        // The limit counts UTF-16 units, so the body is widened first; its size in UTF-8 bytes
        // would be another number.
        EXPECT_LE(utf8_to_wide(n.body).size(), kNotificationBodyMostUnits + 1);
        ASSERT_FALSE(centre.center.glow.empty());
        EXPECT_EQ(centre.center.glow.back().record.title, n.title);
    }
    // Ordinary texts are kept as they were.
    Notification plain = build_notification(toast(1, "Mail", "mail", {"Hello", "A body line"}, 0), icons);
    EXPECT_EQ(plain.app_name, "Mail");
    EXPECT_EQ(plain.title, "Hello");
    EXPECT_EQ(plain.body, "A body line");
}

TEST_F(NotificationPoll, IconChoiceLogoThenShellThenCache) {
    // Counts the shell lookups, which is how the test tells a cached or unneeded lookup from a
    // repeated one.
    int shell_calls = 0;
    NotificationEnv env;
    env.shell_icon = [&](const std::string& name) -> std::shared_ptr<const NotificationIcon> {
        ++shell_calls;
        if (name != "shell:AppsFolder\\shelly") return nullptr;
        auto icon = std::make_shared<NotificationIcon>();
        icon->width = icon->height = 2;
        // Four pixels of four bytes, the last byte being the alpha. Three are fully transparent
        // and one is opaque, and that one is enough for the picture to count as an icon.
        icon->pixels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 255};
        return icon;
    };
    set_notification_env(env);

    SourceToast logo = toast(1, "L", "logo", {}, 0);
    // 48 x 48 pixels x 4 bytes = 9216, the size that is accepted as a logo. The shell is then not
    // asked at all.
    logo.logo = [] { return std::optional(std::vector<std::uint8_t>(9216, 7)); };
    auto a = build_notification(logo, icons);
    ASSERT_TRUE(a.icon);
    EXPECT_EQ(a.icon->width, 48u);
    EXPECT_EQ(shell_calls, 0);

    SourceToast small = toast(2, "S", "shelly", {}, 0);
    // 32 x 32 x 4 = 4096 bytes, not 9216, so the logo is passed over and the shell's 2 x 2 picture
    // is used.
    small.logo = [] { return std::optional(std::vector<std::uint8_t>(32 * 32 * 4, 7)); };  // not 48 x 48
    auto b = build_notification(small, icons);
    ASSERT_TRUE(b.icon);
    EXPECT_EQ(b.icon->width, 2u);

    // A failed lookup is remembered too.
    auto c1 = build_notification(toast(3, "N", "none", {}, 0), icons);
    // Taken after the first lookup, whatever number of calls that one needed. The second
    // notification has another id but the same app id, and must add none.
    int after = shell_calls;
    auto c2 = build_notification(toast(4, "N", "none", {}, 0), icons);
    EXPECT_FALSE(c1.icon);
    EXPECT_FALSE(c2.icon);
    EXPECT_EQ(shell_calls, after);

    // A shell picture that is all transparent is no icon.
    NotificationEnv clear;
    clear.shell_icon = [](const std::string&) {
        auto icon = std::make_shared<NotificationIcon>();
        icon->width = icon->height = 1;
        icon->pixels = {9, 9, 9, 0};
        return std::shared_ptr<const NotificationIcon>(icon);
    };
    set_notification_env(clear);
    // Asked without the icon cache, so no earlier answer can stand in for the lookup.
    EXPECT_FALSE(notification_icon("x"));
}

TEST(NotificationSignals, SecondsClamp) {
    struct Case {
        std::uint32_t in, out;
    } cases[] = {{0, 3}, {3, 3}, {4, 4}, {15, 15}, {16, 15}, {4294967295u, 15}};
    for (auto c : cases) EXPECT_EQ(clamp_display_seconds(c.in), c.out) << c.in;
}

// The first wait uses up a wake that an earlier test may have left. The two wakes then count as
// one: the long wait returns true at once, and the short one after it finds nothing and runs out
// with false.
TEST(NotificationSignals, WakesBeforeAWaitEndOnlyThatWait) {
    (void)wait_notification_listener(0, 0);
    wake_notification_listener();
    wake_notification_listener();
    EXPECT_TRUE(wait_notification_listener(3600, 0));  // ends at once
    EXPECT_FALSE(wait_notification_listener(0, 1'000'000));
}

TEST(NotificationSignals, AccessPostsOnlyOnChange) {
    PostCounter posts;
    notification_options().notify_window = posts.window();
    // Starts from a known value. The take after it drops the post this may cause, depending on
    // what was set before.
    set_notification_access(0);
    posts.take();
    set_notification_access(3);
    set_notification_access(3);
    EXPECT_EQ(posts.take(), 1);
    // Put back while the window still exists; the pointer is then cleared, because the post
    // counter is destroyed when the test ends.
    set_notification_access(0);
    notification_options().notify_window = nullptr;
}

TEST(NotificationBannerFile, ExactLayoutAndByteOrder) {
    BannerBackup b;
    b["b.app"] = 1;
    b["a.app"] = std::nullopt;
    // The largest 32-bit value, under a capital B that sorts before the small letters: the order
    // is by byte, not by alphabet.
    b["B.app"] = 4294967295u;
    const std::string escaped("q\"\\\b\t\n\f\r\x01\x1f\xC3\xA9", 12);
    b[escaped] = 0;
    const std::string want = "{\n  \"B.app\": 4294967295,\n  \"a.app\": null,\n  \"b.app\": 1,\n"
                             "  \"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\xC3\xA9\": 0\n}";
    EXPECT_EQ(format_banner_backup(b), want);
    // Read back, all but the key with a backslash: a nested key's name, never hidden.
    BannerBackup read = b;
    read.erase(escaped);
    EXPECT_EQ(parse_banner_backup(want), read);
    // The same bytes without the backslash, so the key is one that the reader keeps and the
    // escapes can be checked both ways.
    const std::string plain("q\"\b\t\n\f\r\x01\x1f\xC3\xA9", 11);
    EXPECT_EQ(parse_banner_backup(format_banner_backup({{plain, 0}})), (BannerBackup{{plain, 0}}));
    EXPECT_EQ(format_banner_backup({}), "{\n\n}");
}

// A number must be a plain whole one from 0 to 4294967295, so 4294967296, a sign, a fraction and a
// leading zero each refuse the whole file. So do a trailing comma, text after the closing brace
// and an object that is cut short. White space around the tokens is fine.
TEST(NotificationBannerFile, ReaderAcceptsAndRefuses) {
    struct Case {
        std::string_view text;
        bool ok;
    } cases[] = {
        {" { \"a\" : 0 , \"b\":null }\n", true}, {"{}", true}, {"{\"\\u00e9\\ud83d\\ude00\": 7}", true},
        {"{\"a\": -1}", false}, {"{\"a\": \"1\"}", false}, {"{\"a\": 4294967296}", false},
        {"{\"a\": 1.5}", false}, {"{\"a\": 01}", false}, {"{\"a\": true}", false},
        {"[]", false}, {"{\"a\": 1,}", false}, {"{\"a\": 1} x", false}, {"", false}, {"{\"a\": 1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_banner_backup(c.text).has_value(), c.ok) << c.text;
}

// Letter case does not matter, as the capitals in WINDOWS.SYSTEMTOAST.X show. "Windows.SystemToas"
// lacks the last letter of the prefix and is an ordinary app. The key with a NUL needs its length
// of 12 (7 + 1 + 4), or the view would end at Contoso and not be skipped.
TEST(NotificationBannerFile, SkippedKeys) {
    struct Case {
        std::string_view key;
        bool skipped;
    } cases[] = {
        {"Windows.SystemToast.Calendar", true}, {"WINDOWS.SYSTEMTOAST.X", true}, {"Microsoft.Windows.Cortana_x", true},
        {"windows.immersivecontrolpanel_cw5n1h2txyewy!x", true}, {"Parent\\Child", true}, {"", true},
        {"Contoso.Mail", false}, {"Windows.SystemToas", false}, {std::string_view("Contoso\0Mail", 12), true},
    };
    for (const auto& c : cases) EXPECT_EQ(banner_key_skipped(c.key), c.skipped) << c.key;
}

// Any program of the user's can write the file: a key the dock would never have hidden is left
// out as it is read, and the other apps in it are still put back.
TEST(NotificationBannerFile, KeysNeverHiddenAreLeftOut) {
    struct Case {
        const char* name;
        std::string_view text;
        BannerBackup want;
    } cases[] = {
        {"every refused kind", R"({"": 1, "Contoso.Mail": 1, "Parent\\Child": 1, "Windows.SystemToast.Calendar": null,)"
                               R"( "MICROSOFT.WINDOWS.CORTANA_x": 0, "Contoso\u0000Mail": 2, "x": null})",
         {{"Contoso.Mail", 1}, {"x", std::nullopt}}},
        {"nothing left", R"({"\u0000": 1, "\\": null})", {}},
        {"a key that differs only by a NUL", R"({"a": 1, "a\u0000": 2})", {{"a", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps two results apart: a file whose keys are all left out still
        // parses, to an empty backup, while a broken file gives no value. In the last case the
        // entry with the NUL is dropped and not merged, so "a" keeps 1 and does not become 2.
        EXPECT_EQ(parse_banner_backup(c.text), std::optional<BannerBackup>(c.want));
    }
}

}  // namespace
}  // namespace vm::test
