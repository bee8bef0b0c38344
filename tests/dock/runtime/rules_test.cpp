// Pure rules of the dock's runtime: command line, springs, the App cell's busy rule, small text
// rules, reload rules, the AppBar negotiation, capture's blank test, child environments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app_cell.h"
#include "runtime/app_rules.h"
#include "runtime/appbar.h"
#include "runtime/cmdline.h"
#include "runtime/config_rules.h"
#include "runtime/diag.h"
#include "runtime/dock_services.h"
#include "runtime/screen_space.h"
#include "runtime/spring.h"
#include "runtime/taskbar_rule.h"

namespace vm {
namespace {

// Feeds literal arguments, numbers, rectangles and config records to the dock's decision functions
// and compares what comes back, or the record they changed in place. The cases are independent:
// each test builds its own values. Where a rule depends on earlier calls, as with the springs, the
// borrow cell and the AppBar, the test keeps one state object and calls in sequence, so the order
// of those lines matters. Calls that would reach Windows for the AppBar go through a port that a
// small fake fills in, which also counts them.
TEST(RunCommandLine, ModesAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        DockMode mode;
    } cases[] = {
        {{}, true, DockMode::Dock},
        {{"--preview"}, true, DockMode::Preview},
        {{"--side"}, true, DockMode::Side},
        {{"--quit"}, true, DockMode::Quit},
        {{"--restore"}, true, DockMode::Restore},
        {{"--guard", "12"}, true, DockMode::Guard},
        {{"--guard", "x"}, true, DockMode::Guard},  // the pid is checked by the guard itself
        {{"--autostart", "on"}, true, DockMode::AutostartOn},
        {{"--autostart", "off"}, true, DockMode::AutostartOff},
        {{"--autostart"}, false, {}},
        {{"--autostart", "On"}, false, {}},
        {{"--autostart", "yes"}, false, {}},
        {{"--guard"}, false, {}},
        {{"--QUIT"}, false, {}},
        {{"--quit", "--restore"}, false, {}},
        {{"--autostart", "on", "x"}, false, {}},
        {{"--guard", "1", "2"}, false, {}},
        {{""}, false, {}},
        {{"--help"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto r = parse_command_line(c.args);
        // This has to be an ASSERT: the lines below read either the mode or the error, and each
        // exists only when the result is of the expected kind.
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) EXPECT_EQ(r->mode, c.mode);
        else EXPECT_EQ(r.error().text, "uso: velmoran [--quit | --restore | --autostart on|off]");
    }
}

TEST(RunCommandLine, GuardPid) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
    } cases[] = {
        {"0", true, 0},          {"42", true, 42},        {"+42", true, 42},       {"4294967295", true, 4294967295u},
        {"004", true, 4},        {"", false, 0},          {"+", false, 0},         {"-", false, 0},
        {"-1", false, 0},        {"4294967296", false, 0}, {"12a", false, 0},      {" 1", false, 0},
        {"++1", false, 0},       {"99999999999999999999", false, 0},
    };
    // One leading plus is accepted, a minus is not, and the whole text must be digits. 4294967295
    // is the largest 32-bit value; 4294967296 is refused instead of wrapping round to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parse_pid(c.text);
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) { EXPECT_EQ(r.value(), c.value); }
    }
}

// These predicates receive the whole argument list with the program name in front, unlike
// parse_command_line, whose cases above start at the first option. Matching is case-sensitive, so
// "--Side" does not count.
TEST(RunCommandLine, ModePredicatesLookAtEveryArgument) {
    EXPECT_TRUE(args_have_side({"velmoran.exe", "--side"}));
    EXPECT_TRUE(args_have_preview_or_side({"velmoran.exe", "--preview"}));
    EXPECT_TRUE(args_have_preview_or_side({"velmoran.exe", "--side"}));
    EXPECT_FALSE(args_have_preview_or_side({"velmoran.exe"}));
    EXPECT_FALSE(args_have_side({"velmoran.exe", "--Side"}));
}

TEST(RunProgramError, CauseBlock) {
    // An empty cause leaves out the "Caused by" block altogether, blank line included.
    EXPECT_EQ(format_program_error(Err{"uso: velmoran", "", 0}), "Error: uso: velmoran");
    EXPECT_EQ(format_program_error(Err{"pid no válido", "invalid digit found in string", 0}),
              "Error: pid no válido\n\nCaused by:\n    invalid digit found in string");
}

TEST(RunSpring, SettlesExactlyOnItsTarget) {
    Spring s{0, 0, 1, kMagnifyOmega};
    float previous = s.value;
    int frames = 0;
    // The cap of 1000 frames ends the loop even for a spring that never comes to rest; the at_rest
    // check below then fails instead of the test hanging.
    while (!s.at_rest() && frames < 1000) {
        step_spring(s, 1.0f / 60);
        EXPECT_GE(s.value, previous - 1e-6f);  // critically damped: no overshoot from rest
        EXPECT_LE(s.value, 1.0f + 1e-6f);
        previous = s.value;
        ++frames;
    }
    EXPECT_TRUE(s.at_rest());
    // Exact comparison on purpose: the spring must land on its target, not merely come close, so
    // that at_rest can end the animation on the final value.
    EXPECT_EQ(s.value, 1.0f);
    EXPECT_LT(frames, 120);  // well under two seconds of 60 Hz frames

    // Already on its target: a step must not set it moving.
    Spring still{0.5f, 0, 0.5f, kHideOmega};
    step_spring(still, 0.016f);
    EXPECT_TRUE(still.at_rest());
}

TEST(RunSpring, FrameTimeFollowsAnimationSpeed) {
    // The percentage multiplies the elapsed time: 0.1 s at 200 % advances the animation by 0.2 s.
    // With the limits below, 500 % still gives 0.1 * 2 and 10 % gives 0.1 * 0.5.
    EXPECT_FLOAT_EQ(frame_seconds(0.1, 100), 0.1f);
    EXPECT_FLOAT_EQ(frame_seconds(0.1, 200), 0.2f);
    EXPECT_FLOAT_EQ(frame_seconds(0.1, 500), 0.2f);  // clamped to 200 %
    EXPECT_FLOAT_EQ(frame_seconds(0.1, 10), 0.05f);  // clamped to 50 %
    EXPECT_EQ(frame_seconds(-1.0, 100), 0.0f);       // the clock went backwards
}

TEST(RunAppCell, BusyRule) {
    BorrowCell<int> cell;
    // A cell that holds nothing answers Empty, which callers can tell apart from Busy; the value
    // only arrives with the exchange below.
    EXPECT_EQ(cell.with_exclusive([](int&) {}), BorrowResult::Empty);
    EXPECT_FALSE(cell.busy());
    cell.exchange(std::make_unique<int>(7));
    // Both variables start with the answer that would be wrong, so the checks below also fail if
    // the nested calls never ran.
    BorrowResult inner = BorrowResult::Ran;
    bool shared = true;
    // Re-entry, as when a message arrives inside a running reaction: while the outer exclusive
    // borrow lasts, a second one gets Busy and a shared one gets false, although its callback
    // would have returned true.
    EXPECT_EQ(cell.with_exclusive([&](int& v) {
        v = 8;
        inner = cell.with_exclusive([](int&) {});
        shared = cell.with_shared([](const int&) { return true; });
    }),
              BorrowResult::Ran);
    EXPECT_EQ(inner, BorrowResult::Busy);
    EXPECT_FALSE(shared);
    // The count must be back at 0 after refused borrows too; a leftover would keep the cell busy
    // for good.
    EXPECT_EQ(cell.count(), 0);
    // Readers may share, and a writer waits for none of them: it is refused.
    EXPECT_TRUE(cell.with_shared([&](const int& v) {
        EXPECT_EQ(cell.with_exclusive([](int&) {}), BorrowResult::Busy);
        return v == 8;
    }));
    EXPECT_EQ(cell.count(), 0);
}

TEST(RunAppCell, LostReactionsAreTriedAgain) {
    // For these ids a refused reaction would be lost unless the timer is armed again; the ids in
    // the next loop need no help.
    for (unsigned id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 21u, 23u, 24u, 25u})
        EXPECT_EQ(busy_follow_up_for_timer(id), BusyFollowUp::RearmTimer) << id;
    for (unsigned id : {9u, 22u})
        EXPECT_EQ(busy_follow_up_for_timer(id), BusyFollowUp::Nothing) << id;  // repeats by itself
    // lParam carries the mark of a message that was already posted again. Unmarked, both kinds are
    // reposted; marked, a reload is dropped while the re-hide answer is kept for the loop's next
    // turn, so neither can circle in the queue for ever.
    EXPECT_EQ(busy_follow_up_for_reload(0), BusyFollowUp::RepostOnce);
    EXPECT_EQ(busy_follow_up_for_reload(kReloadReposted), BusyFollowUp::Nothing);
    EXPECT_EQ(busy_follow_up_for_rehidden(0), BusyFollowUp::RepostOnce);
    EXPECT_EQ(busy_follow_up_for_rehidden(kRehiddenReposted), BusyFollowUp::NextTurn);
}

TEST(RunAppRules, ShortenLabel) {
    // Exactly at the limit nothing is cut and no ellipsis is added.
    std::string forty(40, 'a');
    EXPECT_EQ(shorten_label(forty, 40), forty);
    // 41 characters exceed the limit of 40, so 39 are kept to leave room for the ellipsis. The
    // 39th is the space, which is trimmed, and the result is 38 letters plus the ellipsis, whose
    // UTF-8 bytes are E2 80 A6.
    std::string spaced = std::string(38, 'b') + " " + "cc";  // 41 characters, 39th is a space
    EXPECT_EQ(shorten_label(spaced, 40), std::string(38, 'b') + "\xE2\x80\xA6");
    // Characters, not bytes: 41 two-byte letters keep 39 of them.
    std::string accents;
    for (int i = 0; i < 41; ++i) accents += "\xC3\xA1";
    std::string want;
    for (int i = 0; i < 39; ++i) want += "\xC3\xA1";
    EXPECT_EQ(shorten_label(accents, 40), want + "\xE2\x80\xA6");
    // A no-break space counts as white space.
    EXPECT_EQ(shorten_label("ab\xC2\xA0" "cd", 4), "ab\xE2\x80\xA6");
}

TEST(RunAppRules, WindowSlotHandle) {
    // The prefix must match and all the text after it must be one signed 64-bit number. INT64_MAX
    // and INT64_MIN both pass; one above the maximum gives nullopt, not a clamped or wrapped
    // handle. A blank, a lone sign or trailing letters are refused as well.
    struct Case {
        const char* id;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"velmoran:window:", std::nullopt},
        {"velmoran:window:-", std::nullopt},
        {"velmoran:window:12a", std::nullopt},
        {"velmoran:window:+42", 42},
        {"velmoran:window:-42", -42},
        {"velmoran:window:9223372036854775807", INT64_MAX},
        {"velmoran:window:-9223372036854775808", INT64_MIN},
        {"velmoran:window:9223372036854775808", std::nullopt},
        {"velmoran:tray:42", std::nullopt},
        {"velmoran:window: 4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(window_slot_handle(c.id), c.want);
    }
}

TEST(RunReloadRules, EqualityRules) {
    // Order and length both count: the same pins in another order are a change.
    EXPECT_TRUE(text_lists_equal({"a", "b"}, {"a", "b"}));
    EXPECT_FALSE(text_lists_equal({"a", "b"}, {"b", "a"}));
    EXPECT_FALSE(text_lists_equal({"a"}, {"a", "a"}));
    EXPECT_TRUE(ordered_map_equal({{"a", "1"}}, {{"a", "1"}}));
    EXPECT_FALSE(ordered_map_equal({{"a", "1"}}, {{"a", "2"}}));
    DockStyle a, b;
    EXPECT_TRUE(dock_style_equal(a, b));
    b.tintColor = "#000000";
    EXPECT_FALSE(dock_style_equal(a, b));
    SecondDock s, t;
    t.pinned = {"x"};
    EXPECT_FALSE(second_dock_equal(s, t));
    Config c = Config::defaults(), d = Config::defaults();
    EXPECT_TRUE(config_equal(c, d));
    d.islandScale = 120;
    EXPECT_FALSE(config_equal(c, d));
    std::vector<DockSlot> x{{std::string("a"), 0, 1, 0, DockSlotKind::Application}};
    auto y = x;
    EXPECT_TRUE(slot_lists_equal(x, y));
    y[0].pulse = 1;
    EXPECT_FALSE(slot_lists_equal(x, y));
    // Starts from an equal copy again, so that the pulse changed above cannot hide whether the
    // missing id is noticed.
    y = x;
    y[0].id.reset();
    EXPECT_FALSE(slot_lists_equal(x, y));
}

TEST(RunReloadRules, SideDockConfig) {
    Config main = Config::defaults();
    main.position = DockPosition::Left;
    // Both docks ask for the left edge here, so the side dock has to give way to the right one.
    main.secondDock.side = DockSide::Left;
    main.secondDock.pinned = {"a.exe"};
    main.recent = {"r.exe"};
    main.autoHide = true;
    main.secondDock.followMain = false;
    main.secondDock.iconSize = 32;
    main.iconSize = 48;
    main.magnifiedSize = 77;
    Config side = side_dock_config(main);
    EXPECT_EQ(side.position, DockPosition::Right);  // the main dock holds the left edge
    // The side dock's pins come from secondDock.pinned, and the main dock's recent apps and
    // auto-hide do not carry over, though both are set above.
    EXPECT_EQ(side.pinned, std::vector<std::string>{"a.exe"});
    EXPECT_TRUE(side.recent.empty());
    EXPECT_FALSE(side.autoHide);
    EXPECT_FALSE(side.genie);
    EXPECT_EQ(side.iconSize, 32u);
    // The magnified size keeps the main dock's proportion: 77 * 32 / 48 = 51.3, cut to 51.
    EXPECT_EQ(side.magnifiedSize, 51u);
    EXPECT_EQ(side.secondDock, main.secondDock);

    // With the main dock at the bottom the left edge is free, so the side dock gets the side it
    // asked for.
    main.position = DockPosition::Bottom;
    main.iconSize = 0;  // no division by zero
    main.magnifiedSize = 1000;
    side = side_dock_config(main);
    EXPECT_EQ(side.position, DockPosition::Left);
    // With its own icon size, the side dock's magnified size is held to 160 here, however large
    // the main dock's value.
    EXPECT_EQ(side.magnifiedSize, 160u);

    main.secondDock.followMain = true;
    main.iconSize = 48;
    // Following the main dock copies both sizes as they are: 1000 passes through without the limit
    // of 160 seen above.
    side = side_dock_config(main);
    EXPECT_EQ(side.iconSize, 48u);
    EXPECT_EQ(side.magnifiedSize, 1000u);
}

TEST(RunReloadRules, PinsMovedBetweenTheDocks) {
    Config old = Config::defaults();
    old.secondDock.pinned = {"back.exe"};
    Config loaded = Config::defaults();
    loaded.pinned = {"a.exe", "back.exe", "new.exe"};
    loaded.secondDock.pinned = {"moved.exe"};
    DockModel model = DockModel::create({"a.exe", "moved.exe"}, {});
    // The move is found by comparing the side dock's old and loaded pins. "moved.exe" has just
    // appeared there, so it leaves the main model; "back.exe" has left it and is pinned in the
    // loaded main list, so it joins the model. The return value tells whether the model changed.
    EXPECT_TRUE(apply_pin_moves(model, old, loaded));
    // "new.exe" was never in the side dock: the dock's own list is the truth for it.
    EXPECT_EQ(model.pinned, (std::vector<std::string>{"a.exe", "back.exe"}));
    DockModel same = DockModel::create({"a.exe"}, {});
    EXPECT_FALSE(apply_pin_moves(same, Config::defaults(), Config::defaults()));

    Config current = Config::defaults();
    current.pinned = {"mine.exe"};
    current.recent = {"r.exe"};
    current.taskbarPins = std::vector<std::string>{};
    // A reload takes settings and the side dock from the file, but the main pins, recent apps and
    // taskbar pins from the running dock, so a file with older lists cannot overwrite them.
    Config merged = merged_reload_config(loaded, current);
    EXPECT_EQ(merged.pinned, current.pinned);
    EXPECT_EQ(merged.recent, current.recent);
    EXPECT_EQ(merged.taskbarPins, current.taskbarPins);
    EXPECT_EQ(merged.secondDock, loaded.secondDock);
}

TEST(RunReloadRules, ExplorerLeadsTheMainDock) {
    const std::string explorer = "c:\\windows\\explorer.exe";
    EXPECT_EQ(main_dock_pins(explorer, {}), std::vector<std::string>{explorer});
    // Explorer is put in front and its later copies are dropped, while the other apps keep their
    // order. With no pins at all it still stands alone, as checked above.
    EXPECT_EQ(main_dock_pins(explorer, {"a.exe", explorer, "b.exe", explorer}),
              (std::vector<std::string>{explorer, "a.exe", "b.exe"}));
    // Byte comparison: another spelling is another app.
    EXPECT_EQ(main_dock_pins(explorer, {"C:\\Windows\\explorer.exe"}).size(), 2u);
}

TEST(RunReloadRules, UiLanguage) {
    // A language chosen in the config wins over the system's: 0x0409 is US English, yet Es still
    // gives 1. The system's id decides only under Auto.
    EXPECT_EQ(ui_language_for(Language::Es, 0x0409), 1);
    EXPECT_EQ(ui_language_for(Language::En, 0x0C0A), 2);
    EXPECT_EQ(ui_language_for(Language::Auto, 0x0C0A), 1);  // Spanish (Spain)
    EXPECT_EQ(ui_language_for(Language::Auto, 0x0409), 2);
}

TEST(RunPinSaving, RecordChanges) {
    DockModel model = DockModel::create({"a.exe", "b.exe"}, {"r.exe"});
    Config app = Config::defaults();
    app.taskbarPins = std::vector<std::string>{"t.exe"};
    Config file = Config::defaults();
    file.iconSize = 64;  // saved meanwhile by the settings program
    file.secondDock.pinned = {"s.exe"};
    // Only the three lists are written over the record read from the file. Anything else in it,
    // such as the icon size of 64, stays, so saving pins does not undo a change made by another
    // program.
    apply_main_pins(file, model, app);
    EXPECT_EQ(file.pinned, model.pinned);
    EXPECT_EQ(file.recent, model.recent);
    EXPECT_EQ(file.taskbarPins, app.taskbarPins);
    EXPECT_EQ(file.iconSize, 64u);

    Config side_file = Config::defaults();
    side_file.pinned = {"a.exe", "x.exe", "b.exe"};
    side_file.secondDock.pinned = {"old.exe"};
    // Saving the side dock replaces its list and also takes its apps out of the main list, so an
    // app is not pinned in both: a.exe and b.exe go, x.exe stays.
    apply_side_pins(side_file, model);
    EXPECT_EQ(side_file.secondDock.pinned, model.pinned);
    EXPECT_EQ(side_file.pinned, std::vector<std::string>{"x.exe"});

    Config empty_side = Config::defaults();
    empty_side.pinned = {"a.exe"};
    // An empty side dock clears its own list but has nothing to remove from the main one.
    apply_side_pins(empty_side, DockModel::create({}, {}));
    EXPECT_TRUE(empty_side.secondDock.pinned.empty());
    EXPECT_EQ(empty_side.pinned, std::vector<std::string>{"a.exe"});
}

// Plays Windows' part in the AppBar negotiation: it returns scripted rectangles, or the request
// itself, which means acceptance, and counts the calls so tests can tell when no message was sent.
struct FakeWindows {
    std::vector<RectI> query_answers;  // what QUERYPOS gives back, in turn; empty: the request
    std::optional<RectI> set_answer;   // empty: the request
    int queries = 0, sets = 0;
    // The two functions capture this object, so it must outlive the port it hands out.
    AppBarPort port() {
        return {[this](AppBarEdge, RectI r) {
                    RectI a = queries < int(query_answers.size()) ? query_answers[queries] : r;
                    ++queries;
                    return a;
                },
                [this](AppBarEdge, RectI r) {
                    ++sets;
                    return set_answer.value_or(r);
                }};
    }
};

TEST(RunAppBar, Negotiation) {
    RectI monitor{0, 0, 1920, 1080};
    // The strip spans the whole edge and is as deep as the thickness: at the bottom it starts at
    // 1080 - 80 = 1000, at the right at 1920 - 80 = 1840.
    EXPECT_EQ(appbar_strip(AppBarEdge::Bottom, monitor, 80), (RectI{0, 1000, 1920, 1080}));
    EXPECT_EQ(appbar_strip(AppBarEdge::Top, monitor, 80), (RectI{0, 0, 1920, 80}));
    EXPECT_EQ(appbar_strip(AppBarEdge::Left, monitor, 80), (RectI{0, 0, 80, 1080}));
    EXPECT_EQ(appbar_strip(AppBarEdge::Right, monitor, 80), (RectI{1840, 0, 1920, 1080}));

    {  // Accepted at once; repeating it costs no message.
        FakeWindows w;
        AppBarState s;
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::Settled);
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::Settled);
        EXPECT_EQ(w.queries, 1);
        EXPECT_EQ(w.sets, 1);
    }
    {  // Windows keeps proposing another strip: ten retries, then its proposal re-deepened.
        FakeWindows w;
        RectI proposal{0, 950, 1920, 1040};
        // Eleven answers: ten for the calls that return RetryLater and one for the call that
        // settles.
        w.query_answers.assign(11, proposal);
        AppBarState s;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::RetryLater);
        // While it is still retrying, nothing is set: SETPOS waits until a strip has been decided.
        EXPECT_EQ(w.sets, 0);
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::Settled);
        EXPECT_EQ(w.sets, 1);
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::Settled);
        // Still eleven: the settled strip is remembered in the state, so the repeated call asks
        // nothing.
        EXPECT_EQ(w.queries, 11);
    }
    {  // SETPOS never gives the strip: give up, and stop asking after 16 sets.
        FakeWindows w;
        // Only 1080 - 1010 = 70 deep where 80 were asked for, so this answer does not satisfy the
        // request.
        w.set_answer = RectI{0, 1010, 1920, 1080};
        AppBarState s;
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::GiveUp);
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::GiveUp);
        s.adjustments = 0;  // a proposal-free path to count the sets
        for (int i = 0; i < 20; ++i) (void)negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port());
        // The count includes the sets of the two calls before the loop; the limit belongs to the
        // state, not to one call.
        EXPECT_LE(w.sets, 16);
        EXPECT_EQ(negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port()), Negotiation::GiveUp);
    }
    {  // A new thickness is a new request.
        FakeWindows w;
        AppBarState s;
        (void)negotiate_appbar(s, AppBarEdge::Bottom, monitor, 80, w.port());
        (void)negotiate_appbar(s, AppBarEdge::Bottom, monitor, 90, w.port());
        // The state now holds the strip for 90: 1080 - 90 = 990. The settled strip for 80 did not
        // short-circuit the second call, hence two sets.
        EXPECT_EQ(s.requested, (RectI{0, 990, 1920, 1080}));
        EXPECT_EQ(w.sets, 2);
    }
    EXPECT_EQ(appbar_edge_from_dock_edge(0), AppBarEdge::Bottom);
    EXPECT_EQ(appbar_edge_from_dock_edge(1), AppBarEdge::Top);
    EXPECT_EQ(appbar_edge_from_dock_edge(2), AppBarEdge::Left);
    EXPECT_EQ(appbar_edge_from_dock_edge(3), AppBarEdge::Right);
}

TEST(RunCapture, BlankTest) {
    std::vector<std::uint8_t> flat(100 * 4, 0x40);
    EXPECT_TRUE(capture_is_blank(flat.data(), 100));
    auto other = flat;
    // Of 100 pixels only numbers 0 and 97 are sampled, so a difference at pixel 50 goes unseen,
    // while the one at 97 below makes the picture count as not blank.
    other[50 * 4] = 0;  // not a sampled pixel
    EXPECT_TRUE(capture_is_blank(other.data(), 100));
    other[97 * 4 + 1] = 0;
    EXPECT_FALSE(capture_is_blank(other.data(), 100));
    std::vector<std::uint8_t> small(97 * 4, 0);
    // Byte 4 belongs to pixel 1. With 97 pixels the last index is 96, so there is no second sample
    // to compare with the first.
    small[4] = 9;
    EXPECT_TRUE(capture_is_blank(small.data(), 97));  // only the first pixel is sampled
    auto alpha_only = flat;
    alpha_only[97 * 4 + 3] = 0;  // alpha is not compared
    EXPECT_TRUE(capture_is_blank(alpha_only.data(), 100));
}

TEST(RunChildEnvironment, ParentPidReplacesAnyCase) {
    // In an environment block a NUL ends each entry and one more ends the block. The NULs are
    // added one by one because a wstring built from a literal stops at the first one.
    std::wstring block = std::wstring(L"A=1") + L'\0' + L"velmoran_parent_pid=9" + L'\0' + L"Path=C:\\" + L'\0' + L'\0';
    std::wstring out = set_parent_pid_env(block, L"1234");
    std::wstring want = std::wstring(L"A=1") + L'\0' + L"Path=C:\\" + L'\0' + L"VELMORAN_PARENT_PID=1234" + L'\0' + L'\0';
    EXPECT_EQ(out, want);
    // An empty block is just two NULs; the result must still end with both.
    std::wstring empty(2, L'\0');
    EXPECT_EQ(set_parent_pid_env(empty, L"7"), std::wstring(L"VELMORAN_PARENT_PID=7") + L'\0' + L'\0');
    // Hidden drive entries such as "=C:=C:\" keep their leading '='.
    std::wstring drive = std::wstring(L"=C:=C:\\") + L'\0' + L'\0';
    EXPECT_EQ(set_parent_pid_env(drive, L"7"),
              std::wstring(L"=C:=C:\\") + L'\0' + L"VELMORAN_PARENT_PID=7" + L'\0' + L'\0');
}

TEST(RunTaskbarRule, RestoreUnlessShuttingDownWithAutostart) {
    // All four combinations: the taskbar stays unrestored only when both flags are true.
    EXPECT_TRUE(taskbar_restore_rule(false, false));
    EXPECT_TRUE(taskbar_restore_rule(false, true));
    EXPECT_TRUE(taskbar_restore_rule(true, false));
    EXPECT_FALSE(taskbar_restore_rule(true, true));
}

}  // namespace
}  // namespace vm
