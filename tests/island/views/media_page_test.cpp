// The media page's pure steps: progress texts, chips, the session switch fade, the wave
// energy, karaoke fractions, letter boxes and the lyrics view's spring and line scale.
#include <gtest/gtest.h>

#include <cmath>

#include "state/live_state.h"
#include "views/media_motion.h"
#include "views/media_page.h"

namespace {
constexpr std::int64_t kSecond = 10000000;
}

TEST(MediaPage, ProgressTextsAndFractions) {
    struct Case {
        double pos, dur;
        bool dragging;
        float drag;
        const wchar_t *elapsed, *remaining;
        float fraction;
    } cases[] = {
        {65.4, 200, false, 0, L"1:05", L"-2:14", 0.327f},
        {5400, 7200, false, 0, L"90:00", L"-30:00", 0.75f},  // no hours field
        {30, 200, true, 0.5f, L"1:40", L"-1:40", 0.5f},      // the drag wins over the position
        {250, 200, false, 0, L"3:20", L"-0:00", 1.0f},       // past the end
        {12, 0, false, 0, L"0:00", L"-0:00", 0.0f},          // no duration
        {-3, 200, false, 0, L"0:00", L"-3:20", 0.0f},
    };
    for (const Case& c : cases) {
        const ProgressTimes t = ComputeProgressTimes(std::int64_t(c.pos * kSecond), std::int64_t(c.dur * kSecond), false, 0,
                                                     0, c.dragging, c.drag);
        EXPECT_EQ(t.elapsedText, c.elapsed) << c.pos;
        EXPECT_EQ(t.remainingText, c.remaining) << c.pos;
        EXPECT_NEAR(t.fraction, c.fraction, 0.001f) << c.pos;
    }
    // Playing: the position runs on from its sample; paused it does not.
    EXPECT_EQ(ComputeProgressTimes(60 * kSecond, 200 * kSecond, true, 1000, 6000, false, 0).elapsedText, L"1:05");
    EXPECT_EQ(ComputeProgressTimes(60 * kSecond, 200 * kSecond, false, 1000, 6000, false, 0).elapsedText, L"1:00");
    EXPECT_EQ(FormatTrackTime(std::nan("")), L"0:00");
}

TEST(MediaPage, VisibleChipsAndSourceLine) {
    EXPECT_EQ(VisibleChips(1, 0), (std::vector<int>{0}));
    EXPECT_EQ(VisibleChips(2, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(VisibleChips(5, 3), (std::vector<int>{0, 3, -1}));
    EXPECT_EQ(VisibleChips(5, 0), (std::vector<int>{0, 1, -1}));  // shown first: the second chip is session 1
    EXPECT_EQ(VisibleChips(4, -1), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(SourceLineText(L"Playing from %s", L"Spotify"), L"Playing from Spotify");
    EXPECT_EQ(SourceLineText(L"%s: %s", L"A"), L"A: %s");
    EXPECT_EQ(SourceLineTop(true), 85);
    EXPECT_EQ(SourceLineTop(false), 70);
}

TEST(MediaPage, SessionSwitchFadePhasesAndDirection) {
    std::vector<std::wstring> picks;
    auto pick = [&](const std::wstring& id) { picks.push_back(id); };
    SessionSwitchFade F;
    SessionSwitchInput in{true, 0, 1, L"", L"a"};
    StepSessionSwitch(F, in, 10.0, pick);
    // A request for a session before the shown one: leaves to the right (+14).
    in.serial = 1;
    in.direction = -1;
    in.requested = L"b";
    SessionSwitchStep s = StepSessionSwitch(F, in, 10.0, pick);
    EXPECT_EQ(F.phase, 1);
    s = StepSessionSwitch(F, in, 10.085, pick);
    EXPECT_NEAR(s.opacity, 0.75f, 0.01f);
    EXPECT_NEAR(s.offset, 3.5f, 0.05f);
    s = StepSessionSwitch(F, in, 10.18, pick);
    EXPECT_EQ(F.phase, 2);
    EXPECT_EQ(s.opacity, 0);
    EXPECT_EQ(picks, (std::vector<std::wstring>{L"b"}));
    s = StepSessionSwitch(F, in, 10.3, pick);  // still the old session
    EXPECT_EQ(F.phase, 2);
    EXPECT_EQ(s.offset, 14);
    in.shownAppId = L"b";
    s = StepSessionSwitch(F, in, 10.35, pick);
    EXPECT_TRUE(s.forget);
    EXPECT_EQ(F.phase, 3);
    s = StepSessionSwitch(F, in, 10.47, pick);
    EXPECT_LT(s.offset, 0);  // arrives from the left
    s = StepSessionSwitch(F, in, 10.6, pick);
    EXPECT_EQ(F.phase, 0);
    EXPECT_EQ(s.opacity, 1);
    EXPECT_EQ(s.offset, 0);
    // Transitions off: committed at once, no fade.
    in.transitions = false;
    in.serial = 2;
    in.requested = L"c";
    s = StepSessionSwitch(F, in, 11, pick);
    EXPECT_EQ(F.phase, 0);
    EXPECT_EQ(s.opacity, 1);
    EXPECT_EQ(picks.back(), L"c");
    // The page hidden for over 0.5 s while fading out: committed and ended.
    in.transitions = true;
    in.serial = 3;
    in.requested = L"d";
    StepSessionSwitch(F, in, 12, pick);
    EXPECT_EQ(F.phase, 1);
    s = StepSessionSwitch(F, in, 13, pick);
    EXPECT_EQ(F.phase, 0);
    EXPECT_EQ(picks.back(), L"d");
    // Waiting gives up after 1.5 s.
    in.serial = 4;
    in.requested = L"e";
    in.shownAppId = L"a";
    StepSessionSwitch(F, in, 20, pick);
    StepSessionSwitch(F, in, 20.2, pick);
    for (double t = 20.4; t < 21.9; t += 0.2) StepSessionSwitch(F, in, t, pick);
    EXPECT_EQ(F.phase, 3);
}

TEST(MediaPage, WaveEnergyFlattensWhenPaused) {
    WaveEnergy E;
    StepWaveEnergy(E, true, 1.0);
    EXPECT_EQ(E.value, 1);  // first frame takes its target
    double t = 1.0;
    bool moving = true;
    while (moving && t < 3) moving = StepWaveEnergy(E, false, t += 0.016);
    EXPECT_EQ(E.value, 0);
    EXPECT_LT(t, 1.0 + 0.9);
    StepWaveEnergy(E, true, t + 1.0);  // after a gap: at once
    EXPECT_EQ(E.value, 1);
}

TEST(MediaPage, KaraokeFractions) {
    const std::vector<LyricsLine> lines{{9000, L"a"}, {12000, L"b"}, {12000, L"c"}, {15000, L""}};
    const std::int64_t pos = LyricPositionMs(10 * kSecond, true, 0, 0, 0);
    EXPECT_EQ(pos, 10490);
    EXPECT_EQ(LyricLineIndexAt(lines, pos), 0);
    EXPECT_NEAR(KaraokeFraction(lines, 0, pos, 0), 0.4967f, 0.001f);
    EXPECT_EQ(LyricPositionMs(10 * kSecond, false, 0, 0, 300), 10000);  // paused: no offset, no lead
    EXPECT_EQ(LyricPositionMs(10 * kSecond, true, 0, 0, -490), 10000);  // the Bluetooth offset is the caller's pick
    EXPECT_EQ(KaraokeFraction(lines, 1, 12500, 0), 1);                 // no length
    EXPECT_NEAR(KaraokeFraction(lines, 3, 17000, 0), 0.5f, 0.001f);     // last line, unknown duration: 4 s
    EXPECT_NEAR(KaraokeFraction(lines, 3, 17000, 19000), 0.5f, 0.001f);
    EXPECT_EQ(KaraokeFraction(lines, 0, 100, 0), 0);                    // before the first line
}

TEST(MediaPage, LetterBoxesNeedOneBox) {
    const std::vector<LetterCluster> clusters{{1, false}, {1, true}, {2, false}, {0, false}};
    std::vector<LetterBox> boxes;
    // Widths from the extent: the space and the empty cluster are skipped.
    EXPECT_TRUE(BuildLetterBoxes(clusters, 2, 20, [](unsigned p, unsigned n) { return std::pair{p * 10.0f, n * 10.0f}; }, boxes));
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_FALSE(boxes[0].skip);
    EXPECT_TRUE(boxes[1].skip);
    EXPECT_EQ(boxes[2].position, 2u);
    EXPECT_EQ(boxes[2].right, 40);
    EXPECT_TRUE(boxes[3].skip);
    // Nothing measured: the cache is not valid, so the plain karaoke drawing takes over.
    EXPECT_FALSE(BuildLetterBoxes(clusters, 0, 20, [](unsigned, unsigned) { return std::pair{0.0f, 0.0f}; }, boxes));
}

TEST(MediaPage, LyricsViewSpringScaleAndOffsets) {
    float pos = 10, vel = 0;
    StepLyricsScroll(pos, vel, 40, 0.016);  // a seek far away jumps
    EXPECT_EQ(pos, 40);
    pos = 10;
    vel = 0;
    StepLyricsScroll(pos, vel, 11, 0.05);
    EXPECT_GT(pos, 10);
    EXPECT_LT(pos, 11);
    for (int i = 0; i < 20; ++i) StepLyricsScroll(pos, vel, 11, 0.05);
    EXPECT_EQ(pos, 11);  // rests exactly
    EXPECT_NEAR(LyricsViewLineScale(1, 100, 300), 1.08f, 1e-5f);
    EXPECT_NEAR(LyricsViewLineScale(1, 1000, 300), 0.62f * 1.08f, 1e-5f);  // the floor
    EXPECT_NEAR(LyricsViewLineScale(1, 300, 300), 1.0f, 1e-5f);
    EXPECT_EQ(LyricsViewLineOffset(0.5f), 12.5f);
    EXPECT_EQ(LyricsViewLineOffset(-1.5f), -32);
}
