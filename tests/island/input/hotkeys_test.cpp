// Which hotkeys register, and what the hide/show hotkey does with and without full screen.
#include <gtest/gtest.h>

#include <set>

#include "input/hotkeys.h"
#include "state/island_shared.h"

namespace {

// Stands in for the system's hotkey table. It logs each call as a sign and an id, so a test can
// compare both the outcome and the order of the calls.
class FakeSystem : public HotkeySystem {
public:
    // Modifier and key pairs that Register refuses. Only a test fills this; a successful Register
    // adds nothing, so the same pair can be registered again.
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
    std::vector<std::string> log;
    bool Register(int id, std::uint32_t mods, std::uint32_t key) override {
        // Logged before the answer is known, so a refused attempt still leaves its "+id".
        log.push_back("+" + std::to_string(id));
        return !taken.count({mods, key});
    }
    void Unregister(int id) override { log.push_back("-" + std::to_string(id)); }
};

TEST(Hotkeys, RegisterInOrderAndATakenCombinationLeavesTheOthers) {
    IslandSettings s;
    s.quickLookup = true;
    FakeSystem sys;
    sys.taken.insert({s.songIdModifiers, s.songIdKey});
    HotkeyFlags flags;
    RegisterHotkeysWith(s, sys, flags);
    // Id 3 is the refused song combination: it appears in the log although it failed, and id 1 is
    // still tried after it.
    EXPECT_EQ(sys.log, (std::vector<std::string>{"+2", "+3", "+1"}));
    EXPECT_TRUE(flags.registered[2]);
    EXPECT_FALSE(flags.registered[3]);
    EXPECT_TRUE(flags.registered[1]);
    // Switching quick lookup off unregisters it and registers nothing for it; the failed one
    // is not unregistered.
    s.quickLookup = false;
    sys.log.clear();
    RegisterHotkeysWith(s, sys, flags);
    // The flags left by the first call decide what is released: 2 and 1 were held, 3 was not. Id 1
    // is released just before its own new attempt, not in a sweep beforehand.
    EXPECT_EQ(sys.log, (std::vector<std::string>{"-2", "+3", "-1", "+1"}));
    EXPECT_FALSE(flags.registered[2]);
}

class FakeActions : public HotkeyActions {
public:
    // Changed only by a test. ShowWindowNoActivate logs without setting it, so after a hide the
    // handler can learn the hidden state only from the flags.
    bool visible = true;
    std::vector<std::string> log;
    void WriteStateInt(std::wstring_view key, int value) override {
        // Narrows the key one character at a time, which keeps the text intact only for ASCII
        // keys.
        log.push_back(std::string(key.begin(), key.end()) + "=" + std::to_string(value));
    }
    bool WindowVisible() override { return visible; }
    void ShowWindowNoActivate() override { log.push_back("show"); }
    void PostShow() override { log.push_back("post"); }
    void OpenQuickLookup() override { log.push_back("lookup"); }
    void StartSongRecognition() override { log.push_back("song"); }
};

class HideShow : public ::testing::Test {
protected:
    void SetUp() override {
        // HandleHotkey reads and writes these globals, so a value left by one test would change
        // which branch the next one takes.
        ManuallyHiddenFlag = AutoHiddenFlag = FullscreenSuppressed = ShownOverFullscreen = false;
        VisibleUntil = 0.0;
    }
    void TearDown() override { SetUp(); }
    IslandSettings s;
    FakeActions a;
};

TEST_F(HideShow, HidesAVisibleIslandThenShowsItForTheIdleTime) {
    s.autoHideIdleSeconds = 0;
    VisibleUntil = 99.0;
    HandleHotkey(HOTKEY_HIDE_SHOW, s, 100.0, a);
    EXPECT_TRUE(ManuallyHiddenFlag);
    EXPECT_EQ(VisibleUntil.load(), 0.0);
    EXPECT_EQ(a.log, (std::vector<std::string>{"ManuallyHidden=1", "post"}));
    a.log.clear();
    HandleHotkey(HOTKEY_HIDE_SHOW, s, 101.0, a);
    EXPECT_FALSE(ManuallyHiddenFlag);
    EXPECT_TRUE(ShownOverFullscreen);
    // With an idle time of 0 the island still gets 6 seconds: 101 + 6 = 107.
    EXPECT_DOUBLE_EQ(VisibleUntil.load(), 107.0);
    EXPECT_EQ(a.log, (std::vector<std::string>{"ManuallyHidden=0", "show", "post"}));
    // An auto-hidden or invisible island counts as hidden; the idle time sets visible-until.
    s.autoHideIdleSeconds = 10;
    AutoHiddenFlag = true;
    HandleHotkey(HOTKEY_HIDE_SHOW, s, 200.0, a);
    EXPECT_FALSE(AutoHiddenFlag);
    EXPECT_DOUBLE_EQ(VisibleUntil.load(), 210.0);
    a.visible = false;
    HandleHotkey(HOTKEY_HIDE_SHOW, s, 300.0, a);
    // Had the press counted the invisible island as shown, it would have hidden it and set this
    // flag.
    EXPECT_FALSE(ManuallyHiddenFlag);
}

TEST_F(HideShow, OverFullScreenTheFirstPressShowsAndTheSecondHidesWithoutWriting) {
    FullscreenSuppressed = true;
    ManuallyHiddenFlag = true;
    AutoHiddenFlag = true;
    HandleHotkey(HOTKEY_HIDE_SHOW, s, 10.0, a);
    EXPECT_TRUE(ShownOverFullscreen);
    EXPECT_FALSE(AutoHiddenFlag);
    EXPECT_FALSE(ManuallyHiddenFlag);
    EXPECT_DOUBLE_EQ(VisibleUntil.load(), 16.0);
    EXPECT_EQ(a.log, (std::vector<std::string>{"ManuallyHidden=0", "show", "post"}));
    a.log.clear();
    HandleHotkey(HOTKEY_HIDE_SHOW, s, 11.0, a);
    // Only the flag is cleared: no state is written and no window call is made.
    EXPECT_FALSE(ShownOverFullscreen);
    EXPECT_TRUE(a.log.empty());
}

TEST_F(HideShow, LookupAndSongCallTheirServicesWhateverTheHiddenState) {
    ManuallyHiddenFlag = true;
    HandleHotkey(HOTKEY_LOOKUP, s, 1.0, a);
    HandleHotkey(HOTKEY_SONG_ID, s, 1.0, a);
    // An id that matches no hotkey is ignored, so the log below holds two entries for three calls.
    HandleHotkey(7, s, 1.0, a);
    EXPECT_EQ(a.log, (std::vector<std::string>{"lookup", "song"}));
    EXPECT_TRUE(ManuallyHiddenFlag);
}

}  // namespace
