// The media pill's, the expanded host's, the visual's and the transport buttons' steps as
// tables over time: no device, only the values the painters draw from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "settings/island_settings.h"
#include "state/live_state.h"
#include "views/media_motion.h"
#include "views/visual_motion.h"

namespace {

TEST(PillLine, PausedDotsAndLyricIndexAndSlide) {
    const std::vector<float> dots = PausedDotCentres(100, 28);
    ASSERT_EQ(dots.size(), 6u);
    EXPECT_NEAR(dots[1] - dots[0], 5.08f, 0.01f);
    EXPECT_NEAR(dots.front() - 100, 128 - dots.back(), 0.01f);  // centred in the box
    EXPECT_EQ(PausedDotCentres(0, 3).size(), 1u);

    const std::vector<LyricsLine> lines{{1000, L"a"}, {5000, L"b"}, {9000, L"c"}};
    struct Case { std::int64_t pos; int want; };
    for (const Case c : {Case{0, -1}, Case{999, -1}, Case{1000, 0}, Case{4999, 0}, Case{5000, 1}, Case{20000, 2}}) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(LyricLineIndexAt(lines, c.pos), c.want);
    }
    EXPECT_EQ(LyricLineEnd(lines, 0, 0), 5000);
    EXPECT_EQ(LyricLineEnd(lines, 2, 0), 13000);       // no end time: start + 4 s
    EXPECT_EQ(LyricLineEnd(lines, 2, 12000), 12000);

    // A 300-wide line in a 150-wide box over 4 s: its start until 0.48 s, its end from 3.28 s.
    struct Slide { std::int64_t pos; float want; };
    for (const Slide s : {Slide{0, 10}, Slide{480, 10}, Slide{1880, 10 - 75}, Slide{3280, -140}, Slide{4000, -140}}) {
        SCOPED_TRACE(s.pos);
        EXPECT_NEAR(LyricLineSlideX(10, 150, 300, s.pos, 0, 4000), s.want, 0.01f);
    }
    EXPECT_LT(LyricLineSlideX(10, 150, 300, 600, 0, 4000), 10.0f);
    EXPECT_NEAR(LyricLineSlideX(10, 150, 300, 0, 100, 100), -140, 0.01f);  // no time: its end

    // Position: paused positions do not move; playing adds the elapsed ticks, the offset and 0.49 s.
    EXPECT_EQ(LyricPositionMs(20'000'000, false, 500, 1500, 300), 2000);
    EXPECT_EQ(LyricPositionMs(20'000'000, true, 500, 1500, 300), 2000 + 1000 + 300 + 490);
    EXPECT_EQ(LyricPositionMs(0, true, 0, 1500, -5000), 0);
}

// The lyrics page fades in over 0.3 s of close frames once the island has settled; a page shown
// afresh on a settled island starts full. Frames are wanted exactly while it is not full.
TEST(LyricsPage, AppearLevelAndTheFramesItWants) {
    struct Step {
        double now;
        bool settled;
        float level;
        bool wants;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"shown afresh, settled", {{10, true, 1, false}, {10.05, true, 1, false}, {12, true, 1, false}}},
        {"shown while the island grows",
         {{10, false, 0, true}, {10.05, false, 0, true}, {10.1, true, 1.0f / 6, true}, {10.15, true, 2.0f / 6, true},
          {10.2, true, 3.0f / 6, true}, {10.25, true, 4.0f / 6, true}, {10.3, true, 5.0f / 6, true},
          {10.33, true, 5.0f / 6 + 0.1f, true}, {10.38, true, 1, false}, {10.43, true, 1, false}}},
        // A step is at most 0.05 s however long the gap, below the 0.25 s of a page shown again.
        {"a slow frame", {{10, false, 0, true}, {10.2, true, 1.0f / 6, true}}},
        {"shown again after a pause", {{10, false, 0, true}, {10.3, true, 1, false}}},
        {"the island changes size again", {{10, true, 1, false}, {10.05, false, 0, true}, {10.1, true, 1.0f / 6, true}}},
        // A clock that steps back: the smallest step, not a drop.
        {"time steps back", {{10, false, 0, true}, {9.9, true, 0.001f / 0.3f, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsAppear a;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.now);
            EXPECT_EQ(StepLyricsAppear(a, s.now, s.settled), s.wants);
            EXPECT_NEAR(a.level, s.level, 1e-4);
        }
    }
}

TEST(PillCover, SpinSwapAndTheirDirections) {
    auto run = [](CoverMotion& m, double from, double to, std::uint64_t key, const std::wstring& title, bool spin = true,
                  float d = 1) {
        CoverStep last;
        for (double t = from; t <= to + 1e-9; t += 0.02) last = StepCover(m, t, key, title, spin, d);
        return last;
    };
    {   // A title change with the same artwork spins the cover once, 0.9 s later.
        CoverMotion m;
        run(m, 0, 2, 7, L"One");
        CoverStep s = run(m, 2.02, 2.8, 7, L"Two");
        EXPECT_LT(m.start, 0);
        EXPECT_TRUE(s.running);  // the pending spin repaints
        s = run(m, 2.82, 3.0, 7, L"Two");
        EXPECT_EQ(m.kind, 1);
        EXPECT_GE(m.start, 2.9);
        run(m, 3.02, 3.7, 7, L"Two");
        EXPECT_LT(m.start, 0);
        EXPECT_LT(m.pendingSpin, 0);
    }
    {   // New artwork 0.5 s after the title swaps the covers and no spin follows.
        CoverMotion m;
        run(m, 0, 2, 7, L"One");
        run(m, 2.02, 2.5, 7, L"Two");
        const CoverStep s = StepCover(m, 2.52, 8, L"Two", true, 1);
        EXPECT_TRUE(s.keepOld);
        EXPECT_EQ(m.kind, 0);
        run(m, 2.54, 6, 8, L"Two");
        EXPECT_EQ(m.kind, 0);
        EXPECT_LT(m.start, 0);
    }
    {   // Spin off: covers change without animation.
        CoverMotion m;
        run(m, 0, 1, 7, L"One", false);
        const CoverStep s = StepCover(m, 1.02, 8, L"Two", false, 1);
        EXPECT_TRUE(s.releaseAll);
        EXPECT_LT(m.start, 0);
        EXPECT_LT(s.progress, 0);
    }
    {   // A gap of 0.25 s resets: a cover that changed meanwhile is simply shown.
        CoverMotion m;
        run(m, 0, 1, 7, L"One");
        const CoverStep s = StepCover(m, 1.5, 8, L"Two", true, 1);
        EXPECT_TRUE(s.releaseAll);
        EXPECT_LT(m.start, 0);
    }
    {   // After Previous the transition turns the other way.
        CoverMotion m;
        run(m, 0, 1, 7, L"One");
        StepCover(m, 1.02, 8, L"One", true, RecentSkipDirection(0.5, -1, 1.02));
        EXPECT_EQ(m.direction, -1);
        EXPECT_EQ(RecentSkipDirection(0.5, -1, 6.6), 1);  // older than 6 s
        EXPECT_EQ(RecentSkipDirection(-1, -1, 1), 1);
    }
}

TEST(ExpandedHost, SpringStaysInBoundsAndRestsExactly) {
    PageSpring s;
    EXPECT_FALSE(StepPageSpring(s, 3, 0, 0, 0));
    double now = 0;
    bool reached = false;
    for (int frame = 0; frame < 400; ++frame) {
        now += 1.0 / 60;
        const bool running = StepPageSpring(s, 3, 2, 0, now);
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LE(s.x, 2.0f);
        if (!running) {
            reached = true;
            break;
        }
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.u, 0.0f);
    EXPECT_EQ(s.direction, 1);
    // A change of mode or page count sets it up again on the page, at rest.
    EXPECT_FALSE(StepPageSpring(s, 4, 1, 1, now + 0.02));
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_FALSE(StepPageSpring(s, 0, 1, 1, now + 0.04));
}

TEST(ExpandedHost, RevealCatchesUpAndFollowsAShrinkAtOnce) {
    TimedValue q;
    StepMediaReveal(q, 0, true, 0);
    double now = 0;
    float e = 0;
    // The pill grows from 44 to 184 in 0.1 s; the reveal catches up over about 0.26 s.
    for (int f = 1; f <= 6; ++f) {
        now = f / 60.0;
        e = std::clamp((44 + 140 * float(f) / 6 - 44) / 76, 0.0f, 1.0f);
        StepMediaReveal(q, e, true, now);
    }
    EXPECT_LT(q.value, 0.5f);
    int frames = 0;
    while (StepMediaReveal(q, 1, true, now += 1.0 / 60) && frames < 100) ++frames;
    EXPECT_EQ(q.value, 1.0f);
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 20);
    StepMediaReveal(q, 0.2f, true, now + 0.016);
    EXPECT_EQ(q.value, 0.2f);
    // Off the media page the reveal takes the expansion at once.
    TimedValue other;
    StepMediaReveal(other, 0, false, 0);
    StepMediaReveal(other, 1, false, 0.016);
    EXPECT_EQ(other.value, 1.0f);

    TimedValue fade;
    EXPECT_FALSE(StepFullReveal(fade, 1, false, 0));
    EXPECT_EQ(fade.value, 1.0f);
    StepFullReveal(fade, 0.5f, true, 0.016);
    EXPECT_EQ(fade.value, 0.0f);
    EXPECT_TRUE(StepFullReveal(fade, 1, true, 0.032));

    TimedValue blend;
    EXPECT_FALSE(StepLyricsBlend(blend, true, true, 100, 0));  // first frame: the target
    EXPECT_EQ(blend.value, 1.0f);
    EXPECT_TRUE(StepLyricsBlend(blend, true, false, 100, 0.016));
    EXPECT_NEAR(blend.value, 1 - 0.016f / 0.32f, 1e-4);
    StepLyricsBlend(blend, true, false, 40, 0.032);  // a small pill jumps
    EXPECT_EQ(blend.value, 0.0f);

    SizeWatch w;
    EXPECT_FALSE(WatchSize(w, 100, 40, 0));
    EXPECT_FALSE(WatchSize(w, 100.2f, 40, 0.1));
    EXPECT_TRUE(WatchSize(w, 100.2f, 40, 0.2));
}

TEST(ExpandedHost, PageListsAndPrivacyNotices) {
    IslandSettings s;
    s.weather = true;
    s.hardwareMonitor = false;
    s.fileTray = false;
    s.lyrics = true;
    s.lyricsPinnedFirst = true;
    EXPECT_EQ(MediaPageList(s, true), (std::vector<std::uint32_t>{5, 0, 1, 2}));
    EXPECT_EQ(MediaPageList(s, false), (std::vector<std::uint32_t>{0, 1, 2}));
    s.lyricsPinnedFirst = false;
    EXPECT_EQ(MediaPageList(s, true), (std::vector<std::uint32_t>{0, 1, 2, 5}));
    // Only the weather module: Clock, Calendar, Weather.
    EXPECT_EQ(WidgetPageList(s), (std::vector<std::uint32_t>{3, 0, 1}));
    s.hardwareMonitor = s.fileTray = true;
    EXPECT_EQ(WidgetPageList(s), (std::vector<std::uint32_t>{3, 0, 1, 2, 4}));

    struct Case { bool mic, cam; const wchar_t *micApp, *camApp, *text; bool camColour; };
    const Case cases[] = {
        {true, true, L"", L"Meet", L"Meet is using camera & microphone", true},
        {true, true, L"Meet", L"Meet", L"Meet is using camera & microphone", true},
        {true, true, L"Rec", L"Meet", L"Meet & Rec using camera & mic", true},
        {true, true, L"Rec", L"", L"Rec is using camera & microphone", true},
        {true, true, L"", L"", L"Camera & microphone in use", true},
        {false, true, L"", L"Meet", L"Meet is using your camera", true},
        {false, true, L"", L"", L"Camera in use", true},
        {true, false, L"Rec", L"", L"Rec is using your microphone", false},
        {true, false, L"", L"", L"Microphone in use", false},
        {false, false, L"Rec", L"Meet", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mic << c.cam);
        const PrivacyNotice n = PrivacyNoticeFor(c.mic, c.cam, c.micApp, c.camApp);
        EXPECT_EQ(n.text, c.text);
        if (!n.text.empty()) { EXPECT_EQ(n.cameraColour, c.camColour); }
    }
}

TEST(NowPlayingVisual, GridsLevelsAndTheChangeAnimation) {
    BarPlan b = PlanBars(28);
    EXPECT_EQ(b.count, 6);
    EXPECT_NEAR(b.width, 15.5f / 6, 1e-5);
    EXPECT_EQ(PlanBars(2).count, 1);
    EXPECT_EQ(ShapeBar(17, 0.5f, 1, 0, 0.3f, 1).flash, 0.0f);  // one bar: no change animation
    EXPECT_EQ(PlanBars(1000).count, 32);
    struct Led { float w, h; int c, r; };
    for (const Led l : {Led{28, 20, 6, 5}, Led{2, 2, 3, 4}, Led{12, 18, 3, 5}, Led{200, 100, 14, 8}}) {
        SCOPED_TRACE(l.w);
        const LedPlan p = PlanLed(l.w, l.h);
        EXPECT_EQ(p.columns, l.c);
        EXPECT_EQ(p.rows, l.r);
    }
    // The right-most bar shows the fourth newest sample, the right-most column the third.
    float ring[48] = {};
    for (int i = 0; i < 48; ++i) ring[i] = 0.01f * float(i);
    EXPECT_NEAR(BarLevel(ring, 50, 6, 5), ring[(50 + 48 - 24 + 20) % 48], 1e-6);
    EXPECT_NEAR(LedLevel(ring, 50, 6, 5), ring[(50 + 96 - 3) % 48], 1e-6);
    EXPECT_EQ(BarLevel(ring, 0, 6, 0), 0.24f);
    EXPECT_EQ(BarLevel(nullptr, 0, 6, 0), 0.03f);

    float bands[24] = {};
    NowPlayingVisualState v;
    double now = 0;
    auto step = [&](const wchar_t* title, double skipTime = -1, float skipDir = 1) {
        now += 0.02;
        StepNowPlayingVisual(v, title, L"Artist", bands, now, skipTime, skipDir);
    };
    step(L"A");
    EXPECT_LT(v.changeProgress, 0);  // the first frame baselines
    step(L"B");
    const double first = v.changeStart;
    EXPECT_GE(first, 0);
    for (int i = 0; i < 10; ++i) step(i == 5 ? L"C" : i > 5 ? L"C" : L"B");  // a change within 0.35 s is absorbed
    EXPECT_EQ(v.changeStart, first);
    while (now - first < 0.5) step(L"C");
    step(L"D");  // later: restarts
    EXPECT_GT(v.changeStart, first);
    EXPECT_EQ(v.changeDirection, 1);
    while (v.changeProgress >= 0) step(L"D");
    step(L"E", now - 1, -1);  // after a Previous click: the other way
    EXPECT_EQ(v.changeDirection, -1);
    // Off screen for a second, the track changed: no animation.
    while (v.changeProgress >= 0) step(L"E");
    now += 1;
    step(L"F");
    EXPECT_LT(v.changeProgress, 0);
    step(L"");
    EXPECT_LT(v.changeProgress, 0);  // an empty title changes nothing
    // Decaying bands: the orb-only followers fall to 0.
    bands[0] = bands[1] = bands[2] = bands[3] = 1;
    for (int i = 0; i < 20; ++i) step(L"F");
    EXPECT_GT(v.fast, 0.5f);
    bands[0] = bands[1] = bands[2] = bands[3] = 0;
    for (int i = 0; i < 200; ++i) step(L"F");
    EXPECT_LT(v.fast, 0.01f);
    EXPECT_LT(v.kick, 0.01f);
}

TEST(TransportButtons, PressMorphAndSlideTimings) {
    TransportButtonState s;
    TransportInputs in;
    in.transitions = true;
    in.playing = true;
    double now = 1;
    StepTransport(s, in, now);
    EXPECT_EQ(s.morphValue, 0.0f);
    // Pressing is fast, the release slower; at rest the amount snaps to its target.
    in.pressed = 1;
    for (int i = 0; i < 5; ++i) StepTransport(s, in, now += 0.016);
    EXPECT_GT(s.press[1], 0.9f);
    in.pressed = -1;
    StepTransport(s, in, now += 0.016);
    EXPECT_GT(s.press[1], 0.7f);
    while (StepTransport(s, in, now += 0.016)) {}
    EXPECT_EQ(s.press[1], 0.0f);
    // Pausing morphs over 0.34 s.
    in.playing = false;
    StepTransport(s, in, now += 0.016);
    EXPECT_GE(s.morphStart, 0);
    const double morphAt = s.morphStart;
    while (StepTransport(s, in, now += 0.016)) {}
    EXPECT_NEAR(now - morphAt, 0.34, 0.02);
    EXPECT_EQ(s.morphValue, 1.0f);
    // Two Next clicks 0.1 s apart give one slide; 0.3 s apart the second restarts it.
    in.nextClicks = 1;
    StepTransport(s, in, now += 0.016);
    const double slideAt = s.skipStart[1];
    EXPECT_EQ(s.lastSkipDirection, 1);
    for (int i = 0; i < 6; ++i) StepTransport(s, in, now += 0.016);
    in.nextClicks = 2;
    StepTransport(s, in, now += 0.016);
    EXPECT_EQ(s.skipStart[1], slideAt);
    for (int i = 0; i < 12; ++i) StepTransport(s, in, now += 0.016);
    in.nextClicks = 3;
    StepTransport(s, in, now += 0.016);
    EXPECT_EQ(s.skipStart[1], now);
    while (StepTransport(s, in, now += 0.016)) {}
    EXPECT_NEAR(now - s.lastSkipTime, 0.46, 0.02);
    EXPECT_EQ(s.skipProgress[1], -1.0f);
    // Without transitions: the skip is recorded but nothing slides; the shape switches at once.
    in.transitions = false;
    in.previousClicks = 1;
    EXPECT_FALSE(StepTransport(s, in, now += 0.016));
    EXPECT_EQ(s.lastSkipDirection, -1);
    EXPECT_EQ(s.lastSkipTime, now);
    EXPECT_EQ(s.skipProgress[0], -1.0f);
    in.playing = true;
    StepTransport(s, in, now += 0.016);
    EXPECT_EQ(s.morphValue, 0.0f);
}

TEST(TransportButtons, GlyphShapes) {
    const auto& play = PlayShape();
    EXPECT_NEAR(play[0].x, -4.0f, 1e-3);
    EXPECT_NEAR(play[0].y, -4.9029f, 1e-3);
    EXPECT_NEAR(play[1].x, 0.2492f, 1e-3);
    EXPECT_NEAR(play[5].x, 4.4983f, 1e-3);
    const RoundedTriangle t = BuildRoundedTrianglePoints(0);
    EXPECT_NEAR(t.a[0].y, -6.24f + 1.3728f, 1e-4);  // toward V1, straight down
    EXPECT_NEAR(std::hypot(t.b[2].x - t.v[2].x, t.b[2].y - t.v[2].y), 1.7472f, 1e-4);
    // The notched triangle: the plain one cut where the scaled front one overlaps.
    const auto& pieces = NotchedTriangleOutline();
    ASSERT_FALSE(pieces.empty());
    float maxX = -100, minX = 100;
    for (const auto& p : pieces)
        for (const Point2& q : p) {
            maxX = std::max(maxX, q.x);
            minX = std::min(minX, q.x);
        }
    EXPECT_NEAR(maxX, 1.16f * 5.62848f - 1.317222f, 0.05f);
    EXPECT_NEAR(minX, 0.0f, 0.01f);
}

}  // namespace
