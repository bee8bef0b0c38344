#pragma once
// The now-playing visual's and the transport buttons' state as values: the change animation,
// the level followers, the bar and LED grids, the press, morph and skip-slide steps, and the
// glyph outlines (pure).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct NowPlayingVisualState {
    bool initialised = false;
    double lastFrame = -1;
    double changeStart = -1;
    std::uint64_t trackHash = 0;
    float changeProgress = -1;
    float changeDirection = 1;
    float phase = 0, fast = 0, slow = 0, kick = 0;
    std::array<float, 24> barHeights{}, barSpeeds{};
};

std::uint64_t TrackHash(const std::wstring& title, const std::wstring& artist);
// The frame step: change detection and the level followers; returns g, the clamped step.
// A running change animation is left in changeProgress (-1 idle).
float StepNowPlayingVisual(NowPlayingVisualState& v, const std::wstring& title, const std::wstring& artist,
                           const float* bands, double now, double lastSkipTime, float lastSkipDirection);

struct BarPlan {
    int count = 1;
    float width = 0;
};
BarPlan PlanBars(float w);
struct LedPlan {
    int columns = 3, rows = 4;
    float cellWidth = 0, cellHeight = 0;
};
LedPlan PlanLed(float w, float h);
// The level ring sample for bar `j` of `n` and for LED column `j` of `c`, clamped to 0.03..1.
float BarLevel(const float* ring, std::uint64_t count, int n, int j);
float LedLevel(const float* ring, std::uint64_t count, int c, int j);
// Height and flash of bar `j` of `n` at change progress `t` (-1 idle).
struct BarShape {
    float height = 3, flash = 0;
};
BarShape ShapeBar(float maxHeight, float level, int n, int j, float t, float dir);
// Rounds halves away from zero.
int RoundHalfAway(float v);

struct TransportButtonState {
    double lastUpdate = 0;
    std::array<float, 3> press{};
    float morphValue = 0, morphFrom = 0, morphTo = 0;
    double morphStart = -1, lastMorph = -1;
    bool initialised = false;
    std::array<std::uint32_t, 2> seen{};
    std::array<double, 2> skipStart{-1, -1};
    std::array<float, 2> skipProgress{-1, -1};
    double lastSkipTime = -1;
    float lastSkipDirection = 1;
};
struct TransportInputs {
    int pressed = -1;
    std::uint32_t previousClicks = 0, nextClicks = 0;
    bool playing = false;
    bool transitions = false;
};
// One frame; returns whether any animation still runs.
bool StepTransport(TransportButtonState& s, const TransportInputs& in, double now);

struct Point2 {
    float x = 0, y = 0;
};
// The pause and play shapes (8 points each), computed once.
const std::array<Point2, 8>& PauseShape();
const std::array<Point2, 8>& PlayShape();

// The rounded triangle's corner points: a_i, b_i for i = 0..2 and the vertices V_i.
struct RoundedTriangle {
    std::array<Point2, 3> a, b, v;
};
RoundedTriangle BuildRoundedTrianglePoints(float x0);
// Its outline flattened to a polygon within `tolerance`.
std::vector<Point2> FlattenRoundedTriangle(const RoundedTriangle& t, float tolerance);
// The notched triangle as convex pieces: the plain triangle minus the scaled front one,
// flattened at 0.05; pieces together cover exactly the difference.
const std::vector<std::vector<Point2>>& NotchedTriangleOutline();
