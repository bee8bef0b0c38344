// The context menu's items in the states that change them, and what each command writes.
#include <gtest/gtest.h>

#include <map>

#include "input/island_menu.h"
#include "state/island_shared.h"

namespace {

// Walks the tree depth first. A submenu heading is never returned, even when its id matches, but
// its children are searched; separators are skipped. The pointer refers into the caller's vector,
// so it is valid only while that vector lives, and it is nullptr when the id is absent. Tests that
// dereference it directly rely on the item being there.
const MenuItem* Find(const std::vector<MenuItem>& items, int id) {
    for (const MenuItem& it : items) {
        if (it.id == id && !it.submenu && !it.separator) return &it;
        if (it.submenu) {
            if (const MenuItem* f = Find(it.items, id)) return f;
        }
    }
    return nullptr;
}

// Submenu headings are matched by their text because Find passes over them. The search stays at
// the top level, so a nested submenu would not be found.
const MenuItem* Sub(const std::vector<MenuItem>& items, const std::wstring& text) {
    for (const MenuItem& it : items) {
        if (it.submenu && it.text == text) return &it;
    }
    return nullptr;
}

TEST(IslandMenu, TopLevelOrderAndDefaultTexts) {
    const std::vector<MenuItem> items = BuildIslandMenuItems({});
    std::vector<std::wstring> texts;
    // Separators become "-" so that the comparison also fixes where the dividers stand.
    for (const MenuItem& it : items) texts.push_back(it.separator ? L"-" : it.text);
    const std::vector<std::wstring> expected = {
        L"Hide Island", L"Dismiss", L"Identify song", L"Focus Timer", L"Media source", L"Pin expanded",
        L"Show game overlay", L"Shape style", L"Expand on Click", L"Show lyrics on collapsed island",
        L"Pin lyrics as first tab", L"Show lyrics in media tab", L"Clear lyrics cache", L"Lyrics sync", L"-",
        L"Transparency", L"Theme", L"-", L"Open Velmoran Settings"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Find(items, 9)->text, L"Open Velmoran Settings");
    EXPECT_EQ(Find(items, 40)->text, L"Hide Island");
    EXPECT_FALSE(Find(items, 2)->check);
    EXPECT_EQ(Find(items, 33), nullptr);  // no timer running
    EXPECT_EQ(Sub(items, L"File Tray"), nullptr);
    // Items 8 and 20 are the entries that write PillOpacityOverride=-1 and ColorThemeV2=0, so with
    // default inputs the checks stand on the unset values.
    EXPECT_TRUE(Find(items, 8)->check);  // theme default transparency
    EXPECT_TRUE(Find(items, 20)->check);
    EXPECT_EQ(Find(items, 27)->text, L"Porcelain (Light)");
    // A zero offset still carries a plus sign, and the entry is grey even with default inputs: it
    // shows the offset in force.
    EXPECT_EQ(Find(items, 60)->text, L"Speakers: +0 ms");
    EXPECT_TRUE(Find(items, 60)->grey);
}

// Many inputs change at once in the first build; the second build alters five of them and keeps
// the rest, so its expectations also depend on the values set at the top.
TEST(IslandMenu, StatesChangeTextsChecksAndGreys) {
    IslandMenuInputs in;
    in.manuallyHidden = true;
    in.gameOverlayPinned = true;
    in.songRecognition = false;
    in.timerActive = true;
    in.timerRunning = false;
    in.fileTray = true;
    // An enabled but empty tray keeps item 41 in the menu, greyed and without a number. With 3
    // files the text gains "(3)" and the item is usable.
    in.trayCount = 0;
    // Position 4 counts as the bottom of the screen. The notch entry is then renamed and greyed
    // but keeps its radio check, because shapeNotch still holds; position 0 brings the plain text
    // back.
    in.position = 4;
    in.shapeNotch = true;
    in.stripMode = true;
    in.hoverExpansion = false;
    in.lyrics = false;
    in.lyricsPinnedFirstState = true;
    in.lyricsCache = true;
    in.lyricsCacheMaxMb = 0;
    in.outputIsBluetooth = true;
    // With Bluetooth output the label takes this value and the Bluetooth name. The speaker offset
    // is left at its default, so mixing the two up would show here.
    in.effectiveOffsetBtMs = -250;
    in.pillOpacityOverride = 70;
    // Theme entries are numbered from 20, so choice 8 checks item 20 + 8 = 28 and unchecks 20.
    in.themeChoice = 8;
    const std::vector<MenuItem> items = BuildIslandMenuItems(in);
    EXPECT_EQ(Find(items, 40)->text, L"Show Island");
    EXPECT_EQ(Find(items, 3)->text, L"Hide game overlay");
    EXPECT_TRUE(Find(items, 44)->grey);
    EXPECT_EQ(Find(items, 33)->text, L"Resume Timer");
    ASSERT_NE(Find(items, 34), nullptr);
    EXPECT_EQ(Find(items, 41)->text, L"Clear tray");
    EXPECT_TRUE(Find(items, 41)->grey);
    EXPECT_EQ(Find(items, 52)->text, L"macOS Notch (unavailable at bottom)");
    EXPECT_TRUE(Find(items, 52)->grey);
    EXPECT_TRUE(Find(items, 52)->radio && Find(items, 52)->check);
    EXPECT_FALSE(Find(items, 50)->check);
    EXPECT_TRUE(Find(items, 53)->check);
    // The text names the mode that choosing the item would switch to: hover expansion is off here,
    // so it offers hover, while the default inputs offer click.
    EXPECT_EQ(Find(items, 11)->text, L"Expand on Hover");
    EXPECT_TRUE(Find(items, 14)->grey);
    EXPECT_TRUE(Find(items, 14)->check);  // greyed but still checked
    EXPECT_TRUE(Find(items, 43)->grey);
    EXPECT_EQ(Find(items, 60)->text, L"Bluetooth: -250 ms");
    EXPECT_TRUE(Find(items, 6)->check);
    EXPECT_FALSE(Find(items, 8)->check);
    EXPECT_TRUE(Find(items, 28)->check);
    EXPECT_FALSE(Find(items, 20)->check);
    in.trayCount = 3;
    in.timerRunning = true;
    in.position = 0;
    in.shapeNotch = false;
    in.shapeW11 = true;
    const std::vector<MenuItem> again = BuildIslandMenuItems(in);
    EXPECT_EQ(Find(again, 41)->text, L"Clear tray (3)");
    EXPECT_FALSE(Find(again, 41)->grey);
    EXPECT_EQ(Find(again, 33)->text, L"Pause Timer");
    EXPECT_EQ(Find(again, 52)->text, L"macOS Notch");
    EXPECT_TRUE(Find(again, 51)->check);
}

TEST(IslandMenu, CacheSuffix) {
    // One byte short of 1 MB stays in KB and rounds to 1024 KB instead of switching unit. The next
    // case, 1572864 bytes, is 1.5 × 1048576.
    EXPECT_EQ(LyricsCacheSuffix(3, 1048575), L" (3 songs, 1024 KB)");
    EXPECT_EQ(LyricsCacheSuffix(3, 1572864), L" (3 songs, 1.5 MB)");
    EXPECT_EQ(LyricsCacheSuffix(0, 0), L" (0 songs, 0 KB)");
    IslandMenuInputs in;
    in.cacheKnown = true;
    in.cacheSongs = 2;
    // A single byte shows as 1 KB, so sizes round up and a cache with content does not read as
    // empty.
    in.cacheBytes = 1;
    EXPECT_EQ(Find(BuildIslandMenuItems(in), 43)->text, L"Clear lyrics cache (2 songs, 1 KB)");
}

// Auto has id 100 and stands alone when there are no sources. Otherwise a separator follows and
// the sources take ids from 101 in list order.
TEST(IslandMenu, MediaSourceItems) {
    std::vector<MenuItem> none = MediaSourceItems({}, L"", L"");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].id, 100);
    EXPECT_EQ(none[0].text, L"Auto");
    EXPECT_TRUE(none[0].check);
    const MediaSourceMenu sources = {{L"app.a", L"A"}, {L"app.b", L"B"}};
    // The check follows the second argument, app.b, and the third, app.a, does not move it.
    // Swapping the two would check item 101 instead.
    std::vector<MenuItem> two = MediaSourceItems(sources, L"app.b", L"app.a");
    ASSERT_EQ(two.size(), 4u);
    EXPECT_FALSE(two[0].check);
    EXPECT_TRUE(two[1].separator);
    EXPECT_EQ(two[2].id, 101);
    EXPECT_FALSE(two[2].check);
    EXPECT_EQ(two[3].id, 102);
    EXPECT_TRUE(two[3].check);
}

// Stands in for the state store, the settings and the outside calls. Written values land in the
// same map that ReadStateInt uses, so a later command on the same object sees what an earlier one
// stored, while writes and calls keep the order.
class RecordingActions : public IslandMenuActions {
public:
    std::map<std::wstring, int> state, ini;
    std::vector<std::wstring> writes;
    std::vector<std::string> calls;
    int ReadStateInt(std::wstring_view key, int fallback) override {
        auto it = state.find(std::wstring(key));
        return it == state.end() ? fallback : it->second;
    }
    void WriteStateInt(std::wstring_view key, int value) override {
        state[std::wstring(key)] = value;
        writes.push_back(std::wstring(key) + L"=" + std::to_wstring(value));
    }
    // A setting the test did not fill in reads as 0, because operator[] inserts a zero for it.
    int ReadSettingInt(std::wstring_view key) override { return ini[std::wstring(key)]; }
    void LoadSettings() override { calls.push_back("load"); }
    void Repaint() override { calls.push_back("repaint"); }
    void Surface() override { calls.push_back("surface"); }
    void DismissActivities() override { calls.push_back("dismiss"); }
    void StartSettingsProgram() override { calls.push_back("settings"); }
    // A trailing "b" marks a true second argument, so "timer5b" is five minutes with the flag set.
    void StartFocusTimer(int m, bool b) override { calls.push_back("timer" + std::to_string(m) + (b ? "b" : "")); }
    void ToggleFocusTimerPause() override { calls.push_back("pause"); }
    void StopFocusTimer() override { calls.push_back("stop"); }
    void ClearTray() override { calls.push_back("cleartray"); }
    void PasteClipboardToTray() override { calls.push_back("paste"); }
    void RequestLyricsCacheClear() override { calls.push_back("clearcache"); }
    void StartSongRecognition() override { calls.push_back("song"); }
    void ResetLyricsNudge() override { calls.push_back("resetnudge"); }
    // Copies the id character by character into a narrow string, which is enough for the ASCII ids
    // used here.
    void SetPreferredMediaSource(const std::wstring& id) override { calls.push_back("source:" + std::string(id.begin(), id.end())); }
    void PublishLyricsOffsets(int s, int b) override { calls.push_back("offsets" + std::to_string(s) + "," + std::to_string(b)); }
};

TEST(IslandMenuCommands, StateKeysEachCommandWrites) {
    struct Case { int id; std::vector<std::wstring> writes; };
    // The three shape commands write both style keys, so at most one of them ends as 1. The Base
    // keys hold the setting as it stood at the command: StripMode is 1 below, giving Base=1, while
    // the media tab setting is not filled in and gives Base=0. Ids 0 and 999 match nothing, and 44
    // acts without storing state.
    const Case cases[] = {
        {4, {L"PillOpacityOverride=100"}}, {7, {L"PillOpacityOverride=55"}}, {8, {L"PillOpacityOverride=-1"}},
        {11, {L"ExpandOnHoverOverride=0"}}, {13, {L"CollapsedLyrics=1"}}, {14, {L"LyricsPinnedFirst=1"}},
        {15, {L"MediaTabLyricsOverride=1", L"MediaTabLyricsOverrideBase=0"}}, {20, {L"ColorThemeV2=0"}},
        {28, {L"ColorThemeV2=8"}}, {50, {L"W11StyleOverride=0", L"NotchStyleOverride=0"}},
        {51, {L"W11StyleOverride=1", L"NotchStyleOverride=0"}}, {52, {L"W11StyleOverride=0", L"NotchStyleOverride=1"}},
        {53, {L"StripModeOverride=1", L"StripModeOverrideBase=1"}}, {61, {L"LyricsNudgeMs=10"}},
        {66, {L"LyricsNudgeMs=-250"}}, {0, {}}, {999, {}}, {44, {}}};
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps one command's stored overrides from changing what
        // the next one reads.
        RecordingActions a;
        a.ini[L"Behavior.ExpandOnHover"] = 1;
        a.ini[L"Appearance.StripMode"] = 1;
        IslandMenuCommandState st;
        RunIslandMenuCommand(c.id, st, {}, a);
        EXPECT_EQ(a.writes, c.writes) << c.id;
    }
}

TEST(IslandMenuCommands, FlagsAndCallsOut) {
    RecordingActions a;
    IslandMenuCommandState st;
    // These flags are shared by the whole process and may hold values from earlier tests, so the
    // starting values are set here.
    ManuallyHiddenFlag = false;
    VisibleUntil = 50.0;
    RunIslandMenuCommand(40, st, {}, a);
    EXPECT_TRUE(ManuallyHiddenFlag);
    EXPECT_EQ(VisibleUntil.load(), 0.0);
    EXPECT_EQ(a.writes.back(), L"ManuallyHidden=1");
    // The command state is the same as in the first run; the second run shows the item again
    // because the toggle works from ManuallyHiddenFlag.
    RunIslandMenuCommand(40, st, {}, a);
    EXPECT_FALSE(ManuallyHiddenFlag);
    EXPECT_EQ(a.writes.back(), L"ManuallyHidden=0");
    PinnedExpandedFlag = false;
    RunIslandMenuCommand(2, st, {}, a);
    EXPECT_TRUE(PinnedExpandedFlag);
    EXPECT_EQ(a.writes.back(), L"PinnedExpanded=1");
    PinnedExpandedFlag = false;
    RunIslandMenuCommand(5, st, {}, a);
    EXPECT_EQ(PillOpacityOverrideValue.load(), 85);
    // Puts back the unset value so that the 85 from command 5 does not reach later tests.
    PillOpacityOverrideValue = -1;
    ExpandedByClick = true;
    a.calls.clear();
    RunIslandMenuCommand(1, st, {}, a);
    EXPECT_FALSE(ExpandedByClick);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"dismiss", "repaint", "surface"}));
    a.calls.clear();
    // Eleven ids give twelve calls, since a repaint is recorded between clearing the tray and
    // pasting.
    for (int id : {9, 30, 31, 32, 33, 34, 41, 42, 43, 44, 67}) RunIslandMenuCommand(id, st, {}, a);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"settings", "timer25", "timer50", "timer5b", "pause", "stop",
                                                 "cleartray", "repaint", "paste", "clearcache", "song", "resetnudge"}));
    // Pinning lyrics as the first tab also returns to page 0, so the user does not stay on a page
    // whose place has shifted.
    CurrentPage = 3;
    RunIslandMenuCommand(14, st, {}, a);
    EXPECT_EQ(CurrentPage.load(), 0);
}

// Position 3 is also a bottom position. The command refuses the notch by itself, so the id has no
// effect even if it arrives without the menu's grey state stopping it.
TEST(IslandMenuCommands, NotchAtTheBottomDoesNothing) {
    RecordingActions a;
    IslandMenuCommandState st;
    st.position = 3;
    RunIslandMenuCommand(52, st, {}, a);
    EXPECT_TRUE(a.writes.empty());
    EXPECT_TRUE(a.calls.empty());
}

TEST(IslandMenuCommands, NudgeKeepsTheEffectiveOffsetInRange) {
    // The arguments are the current nudge, the step and the configured offset. Their sum is held
    // within ±3000 and the offset is taken off again: 0 + 50 + 2990 = 3040 becomes 3000, leaving
    // 10. Below, -5990 - 250 - 3000 falls to -3000, leaving 0.
    EXPECT_EQ(ClampedNudge(0, 50, 2990), 10);
    EXPECT_EQ(ClampedNudge(-5990, -250, -3000), 0);
    RecordingActions a;
    IslandMenuCommandState st;
    st.lyricsOffsetMs = 2990;
    st.outputIsBluetooth = false;
    RunIslandMenuCommand(62, st, {}, a);
    EXPECT_EQ(a.writes, (std::vector<std::wstring>{L"LyricsNudgeMs=10"}));
    // The published speaker value is the configured offset plus the clamped nudge, 2990 + 10 =
    // 3000.
    EXPECT_EQ(a.calls.front(), "offsets3000,0");
    // Bluetooth output has its own nudge key, so the 10 already stored for the speakers does not
    // enter into this step.
    st.outputIsBluetooth = true;
    st.lyricsOffsetBluetoothMs = -100;
    a.writes.clear();
    RunIslandMenuCommand(64, st, {}, a);
    EXPECT_EQ(a.writes, (std::vector<std::wstring>{L"LyricsNudgeBtMs=-10"}));
}

TEST(IslandMenuCommands, HoverExpansionOverrideWinsOverTheIni) {
    RecordingActions a;
    a.ini[L"Behavior.ExpandOnHover"] = 0;
    EXPECT_FALSE(HoverExpansionInForce(a));
    a.state[L"ExpandOnHoverOverride"] = 1;
    EXPECT_TRUE(HoverExpansionInForce(a));
    // The command flips the value in force, which is the override's 1 and not the ini's 0, and so
    // it writes 0.
    RunIslandMenuCommand(11, {}, {}, a);
    EXPECT_EQ(a.writes.back(), L"ExpandOnHoverOverride=0");
}

// Id 100 clears the preference with an empty id, and 101 picks the first source. With one source,
// 102 is past the end and 99 is below the range, so both are ignored. The general command function
// passes 101 on, which makes three calls from five commands.
TEST(IslandMenuCommands, MediaSourceCommands) {
    RecordingActions a;
    const MediaSourceMenu sources = {{L"app.a", L"A"}};
    RunMediaSourceCommand(100, sources, a);
    RunMediaSourceCommand(101, sources, a);
    RunMediaSourceCommand(102, sources, a);
    RunMediaSourceCommand(99, sources, a);
    RunIslandMenuCommand(101, {}, sources, a);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"source:", "source:app.a", "source:app.a"}));
}

}  // namespace
