// The pure rules behind what the island shows: activity choice, pages, pill widths, the
// per-frame decision, text rules and the shared services.
#include <gtest/gtest.h>

#include <cmath>

#include "loop/island_geometry.h"
#include "render/text_fit.h"
#include "settings/settings_load.h"
#include "state/activity_choice.h"
#include "state/frame_state.h"
#include "state/island_shared.h"
#include "state/pill_texts.h"
#include "state/text_rules.h"

namespace {

IslandSettings Defaults() { return IslandSettings{}; }

}  // namespace

TEST(IslandActivityChoice, PriorityAndExpiry) {
    IslandSettings s = Defaults();
    FrameSnapshot st;
    EXPECT_EQ(CollectActivities(st, s, 1.0), std::vector<ActivityKind>{ActivityKind::Idle});

    // Volume before a notification raised at the same time; the notification after.
    st.volume = {true, 40, false, L"System audio", 2.0};
    st.notification.active = true;
    st.notification.endTime = 5.0;
    auto kinds = CollectActivities(st, s, 1.0);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], ActivityKind::Volume);
    EXPECT_EQ(kinds[1], ActivityKind::Notification);
    EXPECT_EQ(CollectActivities(st, s, 3.0)[0], ActivityKind::Notification);

    // A clipboard banner hides the running notification; it returns afterwards.
    st.clipboard.active = true;
    st.clipboard.endTime = 4.0;
    EXPECT_EQ(CollectActivities(st, s, 3.0)[0], ActivityKind::Clipboard);
    EXPECT_EQ(CollectActivities(st, s, 4.5)[0], ActivityKind::Notification);

    // Progress beats media; media returns when progress ends.
    FrameSnapshot m;
    m.media.active = m.media.playing = true;
    m.progress = {true, 50};
    EXPECT_EQ(CollectActivities(m, s, 1.0)[0], ActivityKind::Progress);
    m.progress.active = false;
    EXPECT_EQ(CollectActivities(m, s, 1.0)[0], ActivityKind::Media);
    s.progress = false;
    m.progress.active = true;
    EXPECT_EQ(CollectActivities(m, s, 1.0)[0], ActivityKind::Media);
    // A blocked source does not show as media.
    s.mediaExpandBlocklist = {L"player"};
    m.media.sourceName = L"My Player";
    EXPECT_EQ(CollectActivities(m, s, 1.0)[0], ActivityKind::Idle);

    // A Bluetooth banner past its end is not shown although its flag stays set.
    FrameSnapshot b;
    b.bluetooth.active = true;
    b.bluetooth.endTime = 2.0;
    EXPECT_EQ(CollectActivities(b, Defaults(), 1.0)[0], ActivityKind::Bluetooth);
    EXPECT_EQ(CollectActivities(b, Defaults(), 2.0)[0], ActivityKind::Idle);
}

TEST(IslandActivityChoice, TimerFinishesSweepsAndDismiss) {
    IslandLiveState shared;
    FrameSnapshot snap;
    shared.timer.active = shared.timer.running = true;
    shared.timer.endTime = 10;
    EXPECT_FALSE(StepLiveState(shared, snap, 9.0));
    EXPECT_TRUE(StepLiveState(shared, snap, 10.0));  // surfaces once
    EXPECT_TRUE(shared.timer.done);
    EXPECT_FALSE(StepLiveState(shared, snap, 12.0));
    EXPECT_EQ(CollectActivities(snap, Defaults(), 12.0)[0], ActivityKind::Timer);
    StepLiveState(shared, snap, 16.0);
    StepLiveState(shared, snap, 16.1);
    EXPECT_EQ(CollectActivities(snap, Defaults(), 16.1)[0], ActivityKind::Idle);

    // The sweep clears expired banners in both copies.
    shared.clipboard.active = true;
    shared.clipboard.endTime = 20;
    StepLiveState(shared, snap, 21);
    EXPECT_FALSE(shared.clipboard.active);
    EXPECT_FALSE(snap.clipboard.active);

    shared.songRecognition.active = true;
    shared.volume.active = shared.progress.active = shared.battery.active = true;
    DismissTransients(shared);
    EXPECT_TRUE(shared.songRecognition.active);
    EXPECT_FALSE(shared.volume.active || shared.progress.active || shared.battery.active);
}

TEST(IslandActivityChoice, Pages) {
    IslandSettings s = Defaults();
    s.weather = s.hardwareMonitor = s.fileTray = s.lyrics = false;
    EXPECT_EQ(PageCount(s, false), 2);
    EXPECT_EQ(MediaPageList(s), (std::vector<int>{0, 1}));
    s.weather = s.hardwareMonitor = true;
    EXPECT_EQ(PageCount(s, false), 4);
    EXPECT_EQ(NormalisePage(-1, 4), 3);
    EXPECT_EQ(NormalisePage(9, 4), 1);
    s.lyrics = true;
    EXPECT_EQ(PageCount(s, false), 4);  // no active media: no lyrics page
    EXPECT_EQ(PageCount(s, true), 5);
    s.lyricsPinnedFirst = true;
    EXPECT_EQ(MediaPageList(s), (std::vector<int>{5, 0, 1, 2, 3}));
}

TEST(IslandPillTexts, WidthsAndTexts) {
    IslandSettings s = Defaults();
    FrameSnapshot snap;
    EXPECT_EQ(ZeroDigits(L"11:11"), ZeroDigits(L"10:08"));
    EXPECT_EQ(PillWeatherText(snap.weather, 10), L"\U0001F321\uFE0F --\u00B0");
    snap.weather = {true, 21.4f, 113, {}, {}, {}, {}, {}, {}};
    snap.weather.fetchedAt = 100;
    EXPECT_EQ(PillWeatherText(snap.weather, 200), L"\u2600\uFE0F 21\u00B0");
    EXPECT_EQ(PillWeatherText(snap.weather, 3800), L"\U0001F321\uFE0F --\u00B0");
    EXPECT_STREQ(WeatherCodeGlyph(999), L"\U0001F321\uFE0F");

    // Whatever number the weather service sends, the text stays within 31 units.
    for (float t : {3.0e38f, -3.0e38f, 1.0e20f}) {
        snap.weather.temperature = t;
        const std::wstring text = PillWeatherText(snap.weather, 200);
        EXPECT_LE(text.size(), 31u);
        EXPECT_EQ(text.rfind(L"\u2600\uFE0F ", 0), 0u);
    }
    snap.weather.temperature = 21.4f;

    auto fixed = [](float clock, float weather) {
        return [=](const std::wstring&, int memo) { return memo == 0 ? clock : weather; };
    };
    s.weather = false;
    EXPECT_EQ(IdlePillWidths(L"12:00", snap, s, 0, fixed(1, 0)).pillWidth, 72);
    EXPECT_EQ(IdlePillWidths(L"12:00", snap, s, 0, fixed(900, 0)).pillWidth, 280);
    s.weather = true;
    snap.system.cameraInUse = true;
    IdlePillMetrics m = IdlePillWidths(L"12:00", snap, s, 0, fixed(41, 40));
    EXPECT_TRUE(m.privacyDotShown && m.weatherShown);
    EXPECT_EQ(m.pillWidth, 2 * std::ceil((41 + 28 + 40 + 19 + 18) / 2.0f));
    s.mediaPillClock = false;
    EXPECT_EQ(MediaPillClockWidths(L"12:00", s, fixed(40, 0)).mediaPillWidth, 150);
    s.mediaPillClock = true;
    EXPECT_EQ(MediaPillClockWidths(L"12:00", s, fixed(40, 0)).clockSlotWidth, 64);
}

TEST(IslandFrameState, TargetsVisibilityAndClickThrough) {
    IslandSettings s = Defaults();
    FrameSnapshot snap;
    FrameMemory mem;
    FrameInputs in;
    in.snapshot = &snap;
    in.settings = &s;
    in.now = 100;
    in.idlePillWidth = 120;

    FrameDecision d = DecideFrame(in, mem);
    EXPECT_EQ(d.targetWidth, 120);
    EXPECT_EQ(d.targetHeight, 36);
    EXPECT_TRUE(d.clickThrough);
    EXPECT_FALSE(d.restartShow);

    in.hover = true;
    d = DecideFrame(in, mem);
    EXPECT_TRUE(d.expanded);
    EXPECT_EQ(d.targetWidth, 380);
    EXPECT_EQ(d.targetHeight, 184);
    EXPECT_FALSE(d.clickThrough);
    EXPECT_FLOAT_EQ(d.pop, 1.025f);
    in.ctrlDown = true;
    d = DecideFrame(in, mem);
    EXPECT_TRUE(d.clickThrough);
    EXPECT_FLOAT_EQ(d.opacity, 0.336f);
    in.ctrlDown = false;
    in.hover = false;

    // A clipboard banner beside playing media: two pills 12 apart.
    snap.media.active = snap.media.playing = true;
    in.kinds = {ActivityKind::Clipboard, ActivityKind::Media};
    d = DecideFrame(in, mem);
    EXPECT_TRUE(d.restartShow);
    EXPECT_TRUE(d.hasSecondary);
    EXPECT_EQ(d.targetWidth, 340 + 150 + 12);
    EXPECT_EQ(d.targetHeight, 56);

    // Idle with "hide whenever idle": nothing at all, then hidden once collapsed.
    snap = FrameSnapshot{};
    s.autoHideIdleSeconds = -1;
    in.kinds = {ActivityKind::Idle};
    d = DecideFrame(in, mem);
    EXPECT_EQ(d.targetWidth, 0);
    EXPECT_TRUE(d.autoHide);
    IslandSprings sp;
    sp.Init(1, true);
    EXPECT_TRUE(ShouldHideAfterCollapse(d, sp, false, false));
    EXPECT_FALSE(ShouldHideAfterCollapse(d, sp, false, true));

    // Idle time-out after n seconds without activity.
    s.autoHideIdleSeconds = 10;
    FrameMemory fresh;
    in.now = 0;
    DecideFrame(in, fresh);
    in.now = 5;
    EXPECT_FALSE(DecideFrame(in, fresh).autoHide);
    in.now = 10.5;
    d = DecideFrame(in, fresh);
    EXPECT_TRUE(d.autoHide);
    EXPECT_EQ(d.targetWidth, 0);
    in.visibleUntil = 20;
    EXPECT_FALSE(DecideFrame(in, fresh).autoHide);
    in.visibleUntil = 0;

    // A pointer resting in the wake rectangle beside the pill keeps the island while it stays
    // (with unhide on hover) and lets it go n seconds after it left; for "hide whenever idle" too.
    struct WakeCase {
        int idleSeconds;
        bool unhideOnHover;
        bool hiddenWhileResting;
    };
    for (const WakeCase c : {WakeCase{10, true, false}, WakeCase{10, false, true}, WakeCase{-1, true, false},
                             WakeCase{-1, false, true}}) {
        SCOPED_TRACE(c.idleSeconds);
        SCOPED_TRACE(c.unhideOnHover);
        s.autoHideIdleSeconds = c.idleSeconds;
        s.unhideOnHover = c.unhideOnHover;
        FrameMemory rest;
        in.inWakeRect = true;
        bool hidden = false;
        for (in.now = 0; in.now <= 30; in.now += 0.5) hidden = hidden || DecideFrame(in, rest).autoHide;
        EXPECT_EQ(hidden, c.hiddenWhileResting);
        in.inWakeRect = false;
        in.now = 31;
        EXPECT_EQ(DecideFrame(in, rest).autoHide, c.idleSeconds < 0 || !c.unhideOnHover);
        in.now = 30 + c.idleSeconds + 0.5;
        if (c.idleSeconds > 0) {
            EXPECT_TRUE(DecideFrame(in, rest).autoHide);
        }
    }
    s.autoHideIdleSeconds = 10;
    s.unhideOnHover = Defaults().unhideOnHover;

    // Strip mode with nothing wanted: a 64 x 5 strip.
    s = Defaults();
    s.stripMode = true;
    in = FrameInputs{};
    in.snapshot = &snap;
    in.settings = &s;
    d = DecideFrame(in, mem);
    EXPECT_EQ(d.targetWidth, 64);
    EXPECT_EQ(d.targetHeight, 5);

    // The graphite preset's opacity follows the width unless overridden.
    s = Defaults();
    s.themeIndex = 1;
    in.settings = &s;
    in.currentWidth = 100;
    EXPECT_FLOAT_EQ(DecideFrame(in, mem).opacity, 0.88f);
    in.currentWidth = 300;
    EXPECT_FLOAT_EQ(DecideFrame(in, mem).opacity, 0.98f);

    // The system figures are on show in the game overlay and on the expanded hardware page.
    s = Defaults();
    in = FrameInputs{};
    in.snapshot = &snap;
    in.settings = &s;
    s.gameOverlay = true;
    EXPECT_TRUE(DecideFrame(in, mem).gameOverlayOnShow);
    in.fullscreenSuppressed = true;
    EXPECT_FALSE(DecideFrame(in, mem).gameOverlayOnShow);
    s.gameOverlay = false;
    in.fullscreenSuppressed = false;
    in.hover = true;                 // expanded
    in.currentPageIndex = 3;         // Media, Calendar, Weather, Hardware Monitor
    EXPECT_TRUE(DecideFrame(in, mem).hardwarePageOnShow);
    s.lyrics = s.lyricsPinnedFirst = true;
    EXPECT_TRUE(DecideFrame(in, mem).hardwarePageOnShow);  // no lyrics page without media
    in.lyricsPageAvailable = true;
    EXPECT_FALSE(DecideFrame(in, mem).hardwarePageOnShow);  // the lyrics page comes first
    in.hover = false;
    in.currentPageIndex = 4;
    EXPECT_FALSE(DecideFrame(in, mem).hardwarePageOnShow);  // collapsed
}

TEST(IslandTextRules, BoostPreferenceCaretAndTrim) {
    EXPECT_NEAR(SmallTextBoost(0.7f, 1.0f), 12.5f / 9.1f, 1e-4);
    EXPECT_FLOAT_EQ(SmallTextBoost(1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(SmallTextBoost(1.0f, 2.0f), SmallTextBoost(1.0f, 1.6f));
    EXPECT_EQ(FontPreference(L"Inter", L"Tahoma"), (std::vector<std::wstring>{L"Inter", L"Segoe UI", L"Tahoma"}));
    EXPECT_EQ(FontPreference(L"Segoe UI", L""), (std::vector<std::wstring>{L"Segoe UI"}));
    EXPECT_FLOAT_EQ(CaretFromClusters({{5, 1}, {7, 2}, {3, 1}}, 0), 0);
    EXPECT_FLOAT_EQ(CaretFromClusters({{5, 1}, {7, 2}, {3, 1}}, 3), 12);
    EXPECT_FLOAT_EQ(CaretFromClusters({{5, 1}, {7, 2}, {3, 1}}, 2), 5);  // inside a cluster

    // Ten units per line.
    BlockFn block = [](const std::wstring& t) {
        return std::optional<TextBlock>(TextBlock{unsigned((t.size() + 9) / 10), float((t.size() + 9) / 10) * 16});
    };
    auto keep = [](unsigned lines) { return lines * 10; };
    auto [one, h1] = TrimToLines(L"short", 4, block, keep);
    EXPECT_EQ(one, L"short");
    std::wstring nine(85, L'a');
    nine[38] = L',';
    nine[37] = L' ';
    auto [cut, h2] = TrimToLines(nine, 4, block, keep);
    EXPECT_LE(block(cut)->lines, 4u);
    EXPECT_EQ(cut.back(), L'\u2026');
    EXPECT_NE(cut[cut.size() - 2], L',');
    EXPECT_NE(cut[cut.size() - 2], L' ');
    // Nothing fits: the ellipsis alone with one line's height.
    BlockFn never = [](const std::wstring& t) {
        return std::optional<TextBlock>(TextBlock{t.size() > 1 ? 9u : 9u, 90});
    };
    auto [alone, h3] = TrimToLines(nine, 4, never, keep);
    EXPECT_EQ(alone, L"\u2026");
    EXPECT_FLOAT_EQ(h3, 10);
}

TEST(IslandTextRules, LongLinesAreCutAndOnlyTheirShownGlyphsDrawn) {
    struct Cut {
        std::wstring text;
        size_t most;
        std::wstring want;
    };
    const std::wstring pair = L"\U0001F3B5";  // two units
    const Cut cuts[] = {
        {L"", 4, L""},
        {L"abcd", 4, L"abcd"},
        {L"abcde", 4, L"abcd\u2026"},
        {L"abc" + pair, 5, L"abc" + pair},
        {L"abc" + pair + L"d", 4, L"abc\u2026"},  // the pair is not split
        {L"ab" + pair + L"d", 4, L"ab" + pair + L"\u2026"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " units, most " << c.most);
        EXPECT_EQ(CutForLine(c.text, c.most), c.want);
    }
    const std::wstring huge(50000, L'x');
    EXPECT_EQ(CutForLine(huge).size(), kLineTextMostUnits + 1);

    // No letter keeps a stack of marks longer than a few dozen units: the cut falls inside it.
    const std::wstring acute = L"\u0301", zwj = L"\u200D", tone = L"\U0001F3FD", woman = L"\U0001F469";
    auto times = [](const std::wstring& unit, size_t n) {
        std::wstring t;
        for (size_t i = 0; i < n; ++i) t += unit;
        return t;
    };
    const std::wstring family = woman + zwj + woman + zwj + L"\U0001F467" + zwj + L"\U0001F466";  // 11 units
    const Cut clusters[] = {
        {L"a" + times(acute, 49999), kLineTextMostUnits, L"a" + times(acute, kClusterMostUnits - 1) + L"\u2026"},
        {times(acute, 40), kLineTextMostUnits, times(acute, kClusterMostUnits) + L"\u2026"},  // marks alone
        {L"a" + times(acute, kClusterMostUnits - 1) + L"b", kLineTextMostUnits,
         L"a" + times(acute, kClusterMostUnits - 1) + L"b"},                         // just short enough
        {L"x" + times(L"e" + times(acute, 20), 10), kLineTextMostUnits, L"x" + times(L"e" + times(acute, 20), 10)},
        {times(family + tone, 30), kLineTextMostUnits, times(family + tone, 30)},   // emoji stay whole
        {L"a" + times(zwj + L"b", 20), kLineTextMostUnits, L"a" + times(zwj + L"b", 15) + L"\u2026"},  // no joiner left
        {L"a" + times(tone, 16) + tone, kLineTextMostUnits, L"a" + times(tone, 15) + L"\u2026"},  // pairs stay whole
        {L"\u05D0\u05B8\u05D1\u05BC", kLineTextMostUnits, L"\u05D0\u05B8\u05D1\u05BC"},  // Hebrew points
    };
    for (const Cut& c : clusters) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " units");
        EXPECT_EQ(CutForLine(c.text, c.most), c.want);
    }
    // Letters and digits of every script start a cluster of their own.
    for (const char32_t c : {U'a', U'\u00E9', U'\u05D0', U'\u0915', U'\u4E00', U'\U0001F3B5', U'\u2026', U'0'}) {
        EXPECT_FALSE(ExtendsCluster(c)) << std::uint32_t(c);
    }
    for (const char32_t c : {U'\u0301', U'\u036F', U'\u0951', U'\u200D', U'\uFE0F', U'\U0001F3FB', U'\U000E0067'}) {
        EXPECT_TRUE(ExtendsCluster(c)) << std::uint32_t(c);
    }

    // Four glyphs of 10, 10, 0 (a mark) and 10 units.
    const std::vector<float> edges = {0, 10, 20, 20, 30};
    struct Range {
        float from, to;
        size_t first, last;
    };
    const Range ranges[] = {
        {-100, 100, 0, 4},  // all of it
        {-20, -1, 0, 0},    // before the line
        {31, 60, 4, 4},     // after it
        {5, 15, 0, 2},      // meets the first two
        {10, 20, 1, 2},     // exactly the second
        {19, 25, 1, 4},     // the mark goes with its neighbours
        {25, 25, 0, 0},     // an empty span
    };
    for (const Range& c : ranges) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        const GlyphRange g = VisibleGlyphRange(edges, c.from, c.to);
        EXPECT_EQ(g.first, c.first);
        EXPECT_EQ(g.last, c.last);
    }
    EXPECT_EQ(VisibleGlyphRange({0}, -10, 10).last, 0u);
}

TEST(IslandTextRules, StoredTextConversions) {
    EXPECT_EQ(UnescapeToWide("a\\tb"), L"a\tb");
    EXPECT_EQ(UnescapeToWide("a\\"), L"a\\");
    EXPECT_EQ(UnescapeToWide("\\\\"), L"\\");
    EXPECT_EQ(UnescapeToWide("\\x"), L"x");
    EXPECT_EQ(UnescapeToWide("\\n\xC3\xA9"), L"\n\u00E9");
    EXPECT_EQ(Utf8ToWide(""), L"");
}

TEST(IslandQuietHours, ChangesRaiseTheDoNotDisturbBanner) {
    const auto banner = [] {
        std::lock_guard guard(LiveStateMutex);
        return SharedLiveState().doNotDisturb;
    };
    auto call = [](WnfStateName name, ULONG value, ULONG size = 4) {
        return QuietHoursCallback(name, 0, nullptr, nullptr, &value, size);
    };
    // The first call only tells the state the island starts with.
    EXPECT_EQ(call(WNF_QUIET_HOURS_STATE, 1), 0);
    EXPECT_TRUE(QuietHoursActive);
    EXPECT_FALSE(banner().active);
    // Another state name is none of ours.
    call(WNF_QUIET_HOURS_STATE + 1, 0);
    EXPECT_TRUE(QuietHoursActive);
    // A change raises the banner for 3 s.
    const double before = SecondsSinceStart();
    call(WNF_QUIET_HOURS_STATE, 0);
    const double after = SecondsSinceStart();
    DoNotDisturbActivity dnd = banner();
    EXPECT_FALSE(QuietHoursActive);
    EXPECT_TRUE(dnd.active);
    EXPECT_FALSE(dnd.quietOn);
    EXPECT_GE(dnd.endTime, before + 3.0);
    EXPECT_LE(dnd.endTime, after + 3.0);
    // Too short a buffer reads as off: no change, no new banner.
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().doNotDisturb = {};
    }
    call(WNF_QUIET_HOURS_STATE, 1, 2);
    EXPECT_FALSE(banner().active);
    // With the indicator off the state is kept but nothing is shown.
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings().doNotDisturbIndicator = false;
    }
    call(WNF_QUIET_HOURS_STATE, 1);
    EXPECT_TRUE(QuietHoursActive);
    EXPECT_FALSE(banner().active);
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = IslandSettings{};
    }
}

TEST(IslandSharedServices, WakeRectAndBlocklistReadThePublishedSettings) {
    IslandSettings published;
    published.position = 4;
    published.offsetX = 30;
    published.scale = 1.5f;
    published.mediaExpandBlocklist = {L"player"};
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = published;
    }
    EXPECT_EQ(GetIslandWakeRect(), IslandWakeRect(published, IslandWorkArea(published.targetMonitor)));
    MediaInfo media;
    media.sourceAppId = L"C:\\Apps\\Player.exe";
    EXPECT_TRUE(media.IsMediaExpandBlocked());
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = IslandSettings{};
    }
    EXPECT_FALSE(media.IsMediaExpandBlocked());
}

TEST(IslandSharedServices, ParentProcessIdFromTheEnvironment) {
    struct Case { const wchar_t* value; DWORD want; };
    const Case cases[] = {
        {nullptr, 0}, {L"", 0}, {L"0", 0}, {L"4242", 4242}, {L"17x", 17}, {L"x17", 0},
        {L"4294967295", 4294967295u}, {L"4294967296", 0}, {L"0000000000000000000000000000012", 12},
        {L"00000000000000000000000000000012", 0},  // 32 characters do not fit
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"VELMORAN_PARENT_PID", c.value);
        EXPECT_EQ(GetParentProcessId(), c.want) << (c.value ? std::string(c.value, c.value + wcslen(c.value)) : "unset");
    }
    SetEnvironmentVariableW(L"VELMORAN_PARENT_PID", nullptr);
}

TEST(IslandSharedServices, PagesNormaliseAndSwitchWithoutWrapping) {
    IslandSettings s;
    s.weather = true;
    s.hardwareMonitor = true;
    s.fileTray = false;
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = s;
    }
    LyricsPageAvailable = false;
    CurrentPage = -1;
    EXPECT_EQ(CurrentPageIndex(s), 3);  // four pages
    SwitchPage(+1);                     // beyond the last: ignored
    EXPECT_EQ(CurrentPage.load(), -1);
    SwitchPage(-3);
    EXPECT_EQ(CurrentPage.load(), 0);
    SwitchPage(-1);
    EXPECT_EQ(CurrentPage.load(), 0);
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = IslandSettings{};
    }
}

TEST(IslandSharedServices, SurfaceIslandAlwaysBringsAnAutoHiddenIslandBack) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    IslandWindow = window;
    auto shows = [&] {
        int n = 0;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_ISLAND_SHOW, WM_ISLAND_SHOW, PM_REMOVE)) ++n;
        return n;
    };
    shows();
    double lastCall = 0;
    for (int i = 0; i < 2; ++i) {
        AutoHiddenFlag = true;
        lastCall = SecondsSinceStart();
        SurfaceIsland();
        EXPECT_FALSE(AutoHiddenFlag);
        EXPECT_EQ(shows(), 1) << "call " << i;
    }
    // On a visible island a second request right after the first restarts nothing.
    SurfaceIsland();
    const int posted = shows();
    if (SecondsSinceStart() - lastCall < 0.45) { EXPECT_EQ(posted, 0); }
    EXPECT_LE(posted, 1);
    IslandWindow = nullptr;
    DestroyWindow(window);
}
