/*
 * Computes the numbers behind shadows, gradients and rounded outlines, without any drawing
 * interface or shared state. For a shadow, the blur radius gives a sigma and an extent, the plan
 * picks how small a mask may be blurred, and the blur returns a plane larger by the extent on each
 * side. For gradients, stops are sorted, optionally subdivided in linear light, and then sampled
 * by offset. Callers must use the same extent for the plan, the blur and the placing of the
 * result, or the shadow shifts.
 */
#include "comp/raster.h"

#include <algorithm>
#include <cmath>

namespace vm::comp {

// The system's drop shadow reads its blur radius as about two standard deviations.
float shadow_sigma(float blur_radius) { return std::max(blur_radius, 0.0f) / 2; }

// Three standard deviations, beyond which a Gaussian is almost nothing: radius 20 gives sigma 10
// and extent 30. The small subtraction keeps float noise just above a whole number from adding a
// pixel.
int shadow_extent(float blur_radius) {
    return static_cast<int>(std::ceil(3 * shadow_sigma(blur_radius) - 1e-4f));
}

namespace {

std::vector<float> gaussian_kernel(float sigma, int extent) {
    std::vector<float> k(2 * extent + 1);
    // Without blur the kernel passes its input through unchanged, and the division by sigma below
    // is avoided.
    if (sigma <= 0 || extent == 0) {
        std::fill(k.begin(), k.end(), 0.0f);
        k[extent] = 1;
        return k;
    }
    double sum = 0;
    for (int i = -extent; i <= extent; ++i) {
        double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
        k[i + extent] = static_cast<float>(v);
        sum += v;
    }
    // Dividing by the sum makes up for the cut tails, so the inside of a large opaque area stays
    // at 1.
    for (auto& v : k) v = static_cast<float>(v / sum);
    return k;
}

}  // namespace

// A Gaussian is separable, so two one-dimensional passes give the two-dimensional blur at far less
// cost. Source pixel (x, y) lies at (x + extent, y + extent) in the result. An empty source gives
// a clear plane.
AlphaPlane blur_alpha(const AlphaPlane& src, float sigma, int extent) {
    extent = std::max(extent, 0);
    AlphaPlane out;
    out.width = src.width + 2 * extent;
    out.height = src.height + 2 * extent;
    out.a.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    if (src.width <= 0 || src.height <= 0) return out;
    auto k = gaussian_kernel(sigma, extent);
    // Horizontal pass into rows of the output width (source rows only), then vertical.
    std::vector<float> tmp(static_cast<size_t>(out.width) * src.height, 0.0f);
    for (int y = 0; y < src.height; ++y) {
        const float* row = &src.a[static_cast<size_t>(y) * src.width];
        float* dst = &tmp[static_cast<size_t>(y) * out.width];
        for (int x = 0; x < src.width; ++x) {
            float v = row[x];
            if (v == 0) continue;
            // Each source pixel is spread over its neighbours. x + i is at most src.width - 1 + 2
            // * extent, the last output column, so no bounds check is needed; the vertical pass
            // relies on the same for rows.
            for (int i = 0; i <= 2 * extent; ++i) dst[x + i] += v * k[i];
        }
    }
    for (int y = 0; y < src.height; ++y) {
        const float* row = &tmp[static_cast<size_t>(y) * out.width];
        for (int i = 0; i <= 2 * extent; ++i) {
            float w = k[i];
            float* dst = &out.a[static_cast<size_t>(y + i) * out.width];
            for (int x = 0; x < out.width; ++x) dst[x] += row[x] * w;
        }
    }
    // Rounding in the sums can carry a value slightly past 1.
    for (auto& v : out.a) v = std::clamp(v, 0.0f, 1.0f);
    return out;
}

// Finds the smallest mask whose blur can be stretched to the full size. Each side keeps its inset
// plus the extent, so the one middle column or row is blurred from stretchable pixels only. With
// insets of 10 and extent 6, a width of 200 shrinks to 33; the blurred picture is 45 wide, and its
// insets of 22 leave one column to stretch. An axis too short for this keeps its real size and
// zero insets.
ShadowPlan plan_nine_grid_shadow(int width, int height, const Insets& in, int extent) {
    ShadowPlan p;
    int l = static_cast<int>(std::ceil(in.left)), t = static_cast<int>(std::ceil(in.top));
    int r = static_cast<int>(std::ceil(in.right)), b = static_cast<int>(std::ceil(in.bottom));
    int want_w = l + r + 2 * extent + 1;
    int want_h = t + b + 2 * extent + 1;
    p.stretch_x = width >= want_w;
    p.stretch_y = height >= want_h;
    p.small_width = p.stretch_x ? want_w : std::max(width, 0);
    p.small_height = p.stretch_y ? want_h : std::max(height, 0);
    // The blurred picture is small + 2 * extent; its single middle column or row stretches.
    if (p.stretch_x) {
        p.blurred_insets.left = static_cast<float>(2 * extent + l);
        p.blurred_insets.right = static_cast<float>(2 * extent + r);
    }
    if (p.stretch_y) {
        p.blurred_insets.top = static_cast<float>(2 * extent + t);
        p.blurred_insets.bottom = static_cast<float>(2 * extent + b);
    }
    return p;
}

// The sort must be stable: two stops at one offset make a hard edge, and their order decides which
// colour lies on which side.
std::vector<GradientStop> sorted_stops(std::vector<GradientStop> stops) {
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
    return stops;
}

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

namespace {

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Colour channels are mixed as light, alpha as it stands. Halfway from black to white gives 188,
// where mixing the bytes would give 128.
Color mix_linear(Color a, Color b, float t) {
    auto ch = [&](uint8_t x, uint8_t y) {
        float lx = srgb_to_linear(x / 255.0f), ly = srgb_to_linear(y / 255.0f);
        return to_byte(linear_to_srgb(lx + (ly - lx) * t));
    };
    return {to_byte((a.a + (b.a - a.a) * t) / 255.0f), ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

}  // namespace

// sample_stops mixes plain bytes, so a linear-light gradient is approximated by extra stops: steps
// = 16 puts 15 between two neighbours.
std::vector<GradientStop> linear_rgb_stops(const std::vector<GradientStop>& in, int steps) {
    auto stops = sorted_stops(in);
    if (stops.size() < 2) return stops;
    std::vector<GradientStop> out;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const auto& a = stops[i];
        const auto& b = stops[i + 1];
        out.push_back(a);
        // A hard edge gets no stops in between; both of its own stops are kept.
        if (b.offset <= a.offset) continue;
        for (int s = 1; s < steps; ++s) {
            float t = static_cast<float>(s) / steps;
            out.push_back({a.offset + (b.offset - a.offset) * t, mix_linear(a.color, b.color, t)});
        }
    }
    out.push_back(stops.back());
    return out;
}

// Expects sorted stops. Offsets outside their range take the nearest end's colour, and no stops
// give a default Color. From black at 0 to white at 1, t = 0.25 gives 64. Exactly on a hard edge
// the earlier stop's colour wins.
Color sample_stops(const std::vector<GradientStop>& stops, float t) {
    if (stops.empty()) return {};
    if (t <= stops.front().offset) return stops.front().color;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const auto& a = stops[i];
        const auto& b = stops[i + 1];
        if (t <= b.offset) {
            float f = b.offset > a.offset ? (t - a.offset) / (b.offset - a.offset) : 1;
            auto lerp = [&](uint8_t x, uint8_t y) { return to_byte((x + (y - x) * f) / 255.0f); };
            return {lerp(a.color.a, b.color.a), lerp(a.color.r, b.color.r), lerp(a.color.g, b.color.g),
                    lerp(a.color.b, b.color.b)};
        }
    }
    return stops.back().color;
}

// Runs clockwise on screen from the end of the top-left corner, and the last corner ends at the
// start point. Radii are cut to half of each side, so a 100 by 20 rectangle with radii of 15 gets
// 15 and 10.
RoundedPath rounded_rect_path(const RectF& r, float rx, float ry) {
    rx = std::clamp(rx, 0.0f, std::max(r.width(), 0.0f) / 2);
    ry = std::clamp(ry, 0.0f, std::max(r.height(), 0.0f) / 2);
    // Control distance of a quarter circle drawn with one cubic.
    constexpr float k = 0.5522847498f;
    float kx = rx * k, ky = ry * k;
    RoundedPath p;
    p.start = {r.left + rx, r.top};
    auto line = [&](float x, float y) { p.segments.push_back({false, {}, {}, {x, y}}); };
    auto curve = [&](Vec2 c1, Vec2 c2, Vec2 end) {
        // With either radius 0 both ends of a corner lie on one edge or coincide, so a line gives
        // the square corner.
        if (rx > 0 && ry > 0) p.segments.push_back({true, c1, c2, end});
        else line(end.x, end.y);
    };
    line(r.right - rx, r.top);
    curve({r.right - rx + kx, r.top}, {r.right, r.top + ry - ky}, {r.right, r.top + ry});
    line(r.right, r.bottom - ry);
    curve({r.right, r.bottom - ry + ky}, {r.right - rx + kx, r.bottom}, {r.right - rx, r.bottom});
    line(r.left + rx, r.bottom);
    curve({r.left + rx - kx, r.bottom}, {r.left, r.bottom - ry + ky}, {r.left, r.bottom - ry});
    line(r.left, r.top + ry);
    curve({r.left, r.top + ry - ky}, {r.left + rx - kx, r.top}, {r.left + rx, r.top});
    return p;
}

}  // namespace vm::comp
