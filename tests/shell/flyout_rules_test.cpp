// The system flyouts and window control: app ids, where a flyout goes beside the dock, the
// order in which an app's windows come forward, the strokes of a chord and when the dock takes
// the foreground first, and one overflow helper at a time.
#include <gtest/gtest.h>

#include "shell/flyout_rules.h"
#include "shell/system_flyouts.h"

namespace vm {
namespace {

// The extension is matched in either case, while the folder prefix must match exactly: "EDIT.EXE"
// passes and "Shell:AppsFolder\\" with a capital S fails. ".exe" passes with no name before it, so
// the suffix alone decides.
TEST(FlyoutRules, AppIds) {
    struct Case {
        std::string_view id;
        bool want;
    } cases[] = {
        {"C:\\Tools\\EDIT.EXE", true},
        {"c:\\windows\\notepad.exe", true},
        {".exe", true},
        {"exe", false},
        {"shell:AppsFolder\\", false},  // the prefix alone names no app
        {"shell:AppsFolder\\Contoso.App!App", true},
        {"Shell:AppsFolder\\Contoso.App!App", false},
        {"C:\\docs\\a.txt", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id));
        EXPECT_EQ(is_app_id(c.id), c.want);
    }
}

// Edges 0 to 3 are a dock at the bottom, top, left and right. The flyout is centred on the anchor
// along the dock and kept 6 px off it across: for edge 0, x = 960 - 300 / 2 = 810 and y = 1040 -
// 400 - 6 = 634.
TEST(FlyoutRules, PlacedBesideTheAnchorPerEdgeAndKeptOnTheMonitor) {
    const ScreenRect monitor{0, 0, 1920, 1080};
    // Its own position must not matter: the expected points use just its width and height.
    const ScreenRect flyout{500, 500, 800, 900};  // 300 x 400
    struct Case {
        ScreenPoint anchor;
        std::uint8_t edge;
        ScreenRect window;
        ScreenPoint want;
    } cases[] = {
        {{960, 1040}, 0, flyout, {810, 1040 - 400 - 6}},
        {{960, 40}, 1, flyout, {810, 46}},
        {{40, 540}, 2, flyout, {46, 340}},
        {{1880, 540}, 3, flyout, {1880 - 300 - 6, 340}},
        {{10, 1040}, 0, flyout, {6, 634}},            // clamped 6 px inside on the left
        {{1915, 1040}, 0, flyout, {1920 - 300 - 6, 634}},  // and on the right
        {{40, 10}, 2, flyout, {46, 6}},                 // a left dock near the top
        {{40, 540}, 2, {0, 0, 300, 1200}, {46, 6}},     // taller than the monitor: at its top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << int(c.edge) << " at " << c.anchor.x << "," << c.anchor.y);
        ScreenPoint p = flyout_position(monitor, c.window, c.anchor, c.edge, 0, 0);
        EXPECT_EQ(p, c.want);
    }
    // The last argument is added to y: 634 + 7 = 641, with x unchanged.
    EXPECT_EQ(flyout_position(monitor, flyout, {960, 1040}, 0, 0, 7), (ScreenPoint{810, 641}));
}

// The displacement points towards the dock's edge, so a flyout starts nearer the dock and moves
// away from it as the displacement shrinks to zero.
TEST(FlyoutRules, SlidesAwayFromTheDockAndFades) {
    EXPECT_EQ(slide_displacement(5, 0), (ScreenPoint{0, 5}));
    EXPECT_EQ(slide_displacement(5, 1), (ScreenPoint{0, -5}));
    EXPECT_EQ(slide_displacement(5, 2), (ScreenPoint{-5, 0}));
    EXPECT_EQ(slide_displacement(5, 3), (ScreenPoint{5, 0}));
    // The distance is 10 px at 96 DPI and scales with it, 10 * 144 / 96 = 15; an invalid DPI
    // counts as 96.
    EXPECT_EQ(slide_distance(96), 10);
    EXPECT_EQ(slide_distance(144), 15);
    EXPECT_EQ(slide_distance(-1), 10);
    EXPECT_FLOAT_EQ(ease_out_cubic(0), 0);
    // 1 - (1 - 0.5)^3 = 0.875; an input beyond 1 is held at 1, so a late frame can't overshoot.
    EXPECT_FLOAT_EQ(ease_out_cubic(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(ease_out_cubic(2), 1);
    // 0.5 * 255 = 127.5 rounds up to 128, and values outside 0 to 1 are clamped before they could
    // wrap in a byte.
    EXPECT_EQ(alpha_byte(0.5f), 128);
    EXPECT_EQ(alpha_byte(-1), 0);
    EXPECT_EQ(alpha_byte(2), 255);
}

TEST(FlyoutRules, VisibleRectangles) {
    const ScreenRect window{1000, 300, 1400, 900};
    EXPECT_EQ(control_center_visible_rect(window, std::nullopt, 96), window);
    // The inner rectangle is relative to the window, so its sides are shifted by the window's
    // origin before the margins come off: top 300 + 20 + 13 = 333, right 1000 + 380 - 19 = 1361.
    EXPECT_EQ(control_center_visible_rect(window, ScreenRect{0, 20, 380, 600}, 144),
              (ScreenRect{1000, 300 + 20 + 13, 1000 + 380 - 19, 900}));
    // With the flag set, 18 px come off each side at 96 DPI; without it the rectangle passes
    // through unchanged.
    EXPECT_EQ(overflow_visible_rect({100, 100, 300, 300}, true, 96), (ScreenRect{118, 118, 282, 282}));
    EXPECT_EQ(overflow_visible_rect({100, 100, 300, 300}, false, 96), (ScreenRect{100, 100, 300, 300}));
}

// The plan holds the indices to raise, back to front, and then the one to activate. Minimised
// windows are left out of the raising, and an empty list gives no target.
TEST(FlyoutRules, ActivationOrderAndTarget) {
    struct Case {
        std::vector<bool> minimized;
        ActivationPlan want;
    } cases[] = {
        {{}, {{}, std::nullopt}},
        {{true, false, false}, {{2, 1}, 1}},  // C then B: B ends above C and is activated
        {{true}, {{}, 0}},                    // all minimised: the first is restored
        {{false, false}, {{1, 0}, 0}},
        {{true, true, false}, {{2}, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimized.size());
        EXPECT_EQ(plan_activation(c.minimized), c.want);
    }
}

// The second field is true for a release. Modifiers go down first and come up last, so the letter
// arrives while they are held.
TEST(FlyoutRules, ChordStrokesReleaseInReverse) {
    EXPECT_EQ(chord_strokes(chord::kSoundOutput),
              (std::vector<KeyStroke>{{0x5B, false}, {0xA2, false}, {'V', false}, {'V', true}, {0xA2, true},
                                      {0x5B, true}}));
}

// Records what send_key_chord asks of the system.
class FakeChordPlatform final : public ChordPlatform {
public:
    HWND fg = nullptr;
    std::optional<bool> fg_elevated;
    // An arbitrary non-null value that is compared but never used as a real window.
    HWND dock = reinterpret_cast<HWND>(0x200);
    bool refuse_first = false;
    std::vector<HWND> activated;
    int nudges = 0;
    std::vector<KeyStroke> sent;

    HWND foreground() override { return fg; }
    std::optional<bool> elevated(HWND) override { return fg_elevated; }
    HWND dock_window() override { return dock; }
    bool set_foreground(HWND w) override {
        // Logged before the refusal, so a refused attempt still counts in the expected list.
        activated.push_back(w);
        if (refuse_first && activated.size() == 1) return false;
        fg = w;
        return true;
    }
    void nudge() override { ++nudges; }
    // Replaces the earlier batch, so a test sees just the last one sent.
    void send(const std::vector<KeyStroke>& s) override { sent = s; }
};

// Windows blocks injected input to a window of higher integrity, so the dock comes forward first.
// An unreadable token is treated as elevated, and a refusal leads to one nudge and a second try.
TEST(FlyoutRules, ChordTakesTheForegroundFromAnElevatedWindowOnly) {
    const HWND app = reinterpret_cast<HWND>(0x100);
    struct Case {
        const char* name;
        HWND fg;
        std::optional<bool> elevated;
        bool refuse_first;
        std::vector<HWND> activated;
        int nudges;
    } cases[] = {
        {"no foreground", nullptr, std::nullopt, false, {}, 0},
        {"not elevated", app, false, false, {}, 0},
        {"elevated", app, true, false, {reinterpret_cast<HWND>(0x200)}, 0},
        {"unreadable token", app, std::nullopt, false, {reinterpret_cast<HWND>(0x200)}, 0},
        {"refused once", app, true, true, {reinterpret_cast<HWND>(0x200), reinterpret_cast<HWND>(0x200)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case, since the refusal depends on how many activations it has
        // already logged.
        FakeChordPlatform p;
        p.fg = c.fg;
        p.fg_elevated = c.elevated;
        p.refuse_first = c.refuse_first;
        send_key_chord(p, chord::kQuickSettings);
        EXPECT_EQ(p.activated, c.activated);
        EXPECT_EQ(p.nudges, c.nudges);
        // The strokes go out in each case, whether or not the foreground had to change.
        EXPECT_EQ(p.sent, chord_strokes(chord::kQuickSettings));
    }
}

TEST(FlyoutRules, TwoQuickOverflowClicksStartOneHelper) {
    auto& flags = flyout_flags();
    // The flags are shared by the whole process; a helper left marked as running by another test
    // would make the counts below meaningless.
    ASSERT_FALSE(flags.tray_overflow_running);
    int started = 0;
    // Reports success but drops the job, so nothing clears the running flag and the second click
    // finds it set.
    HelperStarter hold = [&](std::function<void()>) { return ++started, true; };  // never runs: still busy
    toggle_tray_overflow({960, 1040}, 0, hold);
    toggle_tray_overflow({960, 1040}, 0, hold);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(flags.tray_overflow_running);
    // The dropped job can't clear the flag itself, so the test does.
    flags.tray_overflow_running = false;

    // A helper that cannot start leaves the flag clear, so the next click tries again.
    HelperStarter refuse = [&](std::function<void()>) { return ++started, false; };
    toggle_tray_overflow({960, 1040}, 0, refuse);
    EXPECT_FALSE(flags.tray_overflow_running);
    toggle_tray_overflow({960, 1040}, 0, hold);
    // Counts attempts, including the refused one: one held, one refused, one held again.
    EXPECT_EQ(started, 3);
    flags.tray_overflow_running = false;
}

}  // namespace
}  // namespace vm
