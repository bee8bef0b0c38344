/*
 * Computes the numbers behind the island's drawing: cache keys, corner radii, ring plans, and
 * opacity and motion curves. Each function depends on its arguments alone and keeps no state, so
 * the same frame values give the same picture. Most curves go through Smoothstep, which clamps its
 * input, so an overshooting position does not produce an opacity out of range there.
 */
#include "render/draw_rules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint64_t kBasis = 0x14650fb0739d0383ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;
constexpr float kPi = 3.14159265358979f;

// Clamps, then rounds to the nearest step: 0.5 becomes 128.
std::uint32_t Channel(float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::uint64_t GradientKey(const GradientStopValue* stops, std::size_t count) {
    std::uint64_t k = kBasis;
    for (std::size_t i = 0; i < count; ++i) {
        const GradientStopValue& s = stops[i];
        const std::uint64_t c = std::uint64_t(Channel(s.a)) << 24 | Channel(s.r) << 16 | Channel(s.g) << 8 | Channel(s.b);
        k = (k ^ c) * kPrime;
        // Negative positions are raised to 0 first, since converting a negative float to an
        // unsigned type is undefined. A position of 0.25 counts as 250.
        const std::uint64_t p = std::uint64_t(std::max(0.0f, s.position * 1000.0f + 0.5f));
        k = (k ^ p) * kPrime;
    }
    return k;
}

std::uint64_t ArtworkFingerprint(std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes,
                                 std::size_t byteCount) {
    std::uint64_t k = (kBasis ^ width) * kPrime;
    k ^= height;
    // 61 leaves remainder 1 when divided by 4, so successive samples move through all four
    // channels of the pixels.
    for (std::size_t i = 0; i < byteCount; i += 61) {
        k *= kPrime;
        k ^= bytes[i];
    }
    k *= kPrime;
    return k == 0 ? 1 : k;
}

bool PixelsComplete(std::uint32_t width, std::uint32_t height, std::size_t byteCount) {
    if (width == 0 || height == 0) return false;
    // In 32 bits 32768 x 32768 x 4 would wrap to 0 and any buffer would pass.
    return std::uint64_t(byteCount) >= std::uint64_t(width) * std::uint64_t(height) * 4u;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float Smoothstep(float u) {
    u = Clamp01(u);
    return (3 - 2 * u) * u * u;
}

float EaseInOutCubic(float u) {
    u = Clamp01(u);
    if (u < 0.5f) return 4 * u * u * u;
    const float v = 2 - 2 * u;
    return 1 - v * v * v / 2;
}

float NotchCornerRadius(float left, float top, float right, float bottom, float radius) {
    return std::max(0.0f, std::min({radius, (right - left) / 2, (bottom - top) / 2}));
}

float PillCornerRadius(float w, float h, float s, bool shapeW11, bool shapeNotch) {
    float base = std::min(44 * s, h / 2);
    // The notch is tested last and wins if both flags are set. At scale 1 and height 36 the radii
    // are 18 by default, 8 for W11 and 16 for the notch.
    if (shapeW11) base = 8 * s;
    if (shapeNotch) base = 16 * s;
    return std::min(std::min(w, h) / 2, base);
}

float StripVisibility(float h, float s, bool stripMode) {
    if (!stripMode) return 1;
    // Fades in from a scaled height of 10 to 32, with 0.5 at 21; the floor on `s` avoids dividing
    // by zero.
    return Smoothstep(std::clamp((h / std::max(s, 0.05f) - 10) / 22, 0.0f, 1.0f));
}

RingPlan ProgressRingPlan(int percent) {
    RingPlan plan;
    plan.segments = int(double(percent) * 48 / 100);
    // Up to 6 percent gives fewer than 3 segments and is drawn with 2.
    if (plan.segments < 3) plan.segments = 2;
    plan.sweep = Clamp01(float(percent) / 100) * 2 * kPi;
    return plan;
}

RingPlan TimerRingPlan(float p) {
    RingPlan plan;
    plan.segments = int(p * 40);
    if (plan.segments < 3) plan.segments = 2;
    plan.sweep = 2 * kPi * p;
    return plan;
}

float NotificationFlashLevel(double a, bool reducedMotion) {
    // Written as a negation so that NaN also gives 0.
    if (!(a >= 0 && a < 1.4)) return 0;
    if (reducedMotion) {
        const double s = std::sin(kPi * a / 1.4);
        return float(s * s);
    }
    // Two flashes of 0.7 s, peaking at 0.35 and 1.05; reduced motion has one swell peaking at 0.7.
    return float(0.5 - 0.5 * std::cos(2 * kPi * a / 0.7));
}

float PageDotOpacity(float position, int i, float globalAlpha) {
    const float c = std::clamp(1 - std::fabs(position - float(i)), 0.0f, 1.0f);
    const float e = c * c * (3 - 2 * c);
    return (1 - e) * 0.22f * globalAlpha;
}

float PageActivePillHalf(float velocity) { return std::clamp(0.55f * std::fabs(velocity), 0.0f, 3.5f) + 4.7f; }

CarouselPlace CarouselPlacement(int index, float position) {
    CarouselPlace place;
    const float d = float(index) - position;
    const float b = Smoothstep(std::min(std::fabs(d), 1.0f));
    place.opacity = std::pow(1 - b, 1.4f);
    place.scale = 1 - 0.035f * b;
    place.dy = 34 * d;
    return place;
}

float MarqueeScroll(float textWidth, float boxWidth, double now, float speed) {
    if (boxWidth >= textWidth) return 0;
    const double period = double(textWidth) + 38;
    return float(std::fmod(now * double(speed), period));
}

float LyricLineOpacity(float d, float n) {
    d = std::fabs(d);
    // Falls from 1 to `n` over the first line, then to 0 at distance 1.45.
    if (d <= 1) return 1 + (n - 1) * Smoothstep(d);
    return n * (1 - Smoothstep((d - 1) / 0.45f));
}
