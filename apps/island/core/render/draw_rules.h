#pragma once
// The arithmetic of the island's drawing: keys, curves and placements the painters share
// (pure, so tables can test it without a device).
#include <cstddef>
#include <cstdint>

// The layout of a Direct2D gradient stop: position, then straight red, green, blue, alpha.
struct GradientStopValue {
    float position = 0;
    float r = 0, g = 0, b = 0, a = 0;
};

// Key of a list of stops: colours at 8 bits per channel, positions in thousandths.
std::uint64_t GradientKey(const GradientStopValue* stops, std::size_t count);
// Fingerprint of an image's size and every 61st byte; never 0.
std::uint64_t ArtworkFingerprint(std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes,
                                 std::size_t byteCount);
// A buffer holds a whole width x height image of 4-byte pixels (sizes in 64 bits).
bool PixelsComplete(std::uint32_t width, std::uint32_t height, std::size_t byteCount);

float Smoothstep(float u);  // (3 - 2u) u^2 on u clamped to 0..1
float EaseInOutCubic(float u);
float Clamp01(float v);

// The bottom corner radius a notch of this size can take.
float NotchCornerRadius(float left, float top, float right, float bottom, float radius);

// The pill's corner radius for its shape choice.
float PillCornerRadius(float width, float height, float scale, bool shapeW11, bool shapeNotch);
// How much of the pill's shadow and content shows for its height (1 unless strip mode).
float StripVisibility(float height, float scale, bool stripMode);

// Segments of the progress ring and the angle they sweep (radians).
struct RingPlan {
    int segments = 2;
    float sweep = 0;
};
RingPlan ProgressRingPlan(int percent);
// The timer ring: 40 segments a turn over 2 pi p.
RingPlan TimerRingPlan(float progress);
// Strength 0..1 of the notification flash `age` seconds after it started; 0 outside 0..1.4 s.
float NotificationFlashLevel(double age, bool reducedMotion);

// The page indicator: a dot's opacity and the active pill's half height.
float PageDotOpacity(float position, int index, float globalAlpha);
float PageActivePillHalf(float velocity);

// Carousel placement of page `index` at strip position `position`.
struct CarouselPlace {
    float opacity = 0, scale = 1, dy = 0;
};
CarouselPlace CarouselPlacement(int index, float position);

// How far a marquee that is `textWidth` wide has scrolled in a box `boxWidth` wide; 0 when it fits.
float MarqueeScroll(float textWidth, float boxWidth, double now, float speed);

// Opacity of a lyrics line `distance` lines from the current one.
float LyricLineOpacity(float distance, float neighbourLevel);
