#pragma once
// CPU pixel work of the layer (no windows.h): shadow blur, nine-grid plans, gradient stops,
// rounded rectangles as Bézier segments. Direct2D under Wine lacks blur effects and arcs, so
// these are ours on every system.
#include <cstdint>
#include <vector>

#include "comp/types.h"

namespace vm::comp {

// Blur radius of a drop shadow to the Gaussian's sigma, and how far the blur reaches (3 sigma).
float shadow_sigma(float blur_radius);
int shadow_extent(float blur_radius);

// Alpha plane, row by row, values 0..1.
struct AlphaPlane {
    int width = 0, height = 0;
    std::vector<float> a;
    float at(int x, int y) const { return a[static_cast<size_t>(y) * width + x]; }
};

// Gaussian blur; the result is larger by the extent on every side.
AlphaPlane blur_alpha(const AlphaPlane& src, float sigma, int extent);

struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

// A shadow of a nine-grid mask is blurred once at a small size and stretched to every size.
// Along an axis the small size is insets + 2 * extent + 1 when the target is at least that
// long (the middle row or column of the blurred picture then stands for the whole middle),
// else the target length itself (nothing to stretch).
struct ShadowPlan {
    int small_width = 0, small_height = 0;
    bool stretch_x = false, stretch_y = false;
    // Nine-grid insets of the blurred picture (which is small + 2 * extent on each axis).
    Insets blurred_insets;
};
ShadowPlan plan_nine_grid_shadow(int width, int height, const Insets& mask_insets, int extent);

// Gradient stops: offsets 0..1, straight colours.
struct GradientStop {
    float offset = 0;
    Color color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// Stops sorted by offset (stable for equal offsets).
std::vector<GradientStop> sorted_stops(std::vector<GradientStop> stops);
// Direct2D blends stops in sRGB; for linear-light blending the layer sends extra stops,
// computed in linear light, between each pair.
std::vector<GradientStop> linear_rgb_stops(const std::vector<GradientStop>& stops, int steps_between = 8);
// Colour of sorted stops at t, blended in sRGB (premultiplied blending of straight colours).
Color sample_stops(const std::vector<GradientStop>& stops, float t);

float srgb_to_linear(float c);
float linear_to_srgb(float c);

// A rounded rectangle as a closed outline of lines and cubic Béziers (no arcs: Wine drops them).
struct PathSegment {
    bool bezier = false;
    Vec2 c1, c2, end;  // c1, c2 only for Béziers
};
struct RoundedPath {
    Vec2 start;
    std::vector<PathSegment> segments;
};
RoundedPath rounded_rect_path(const RectF& r, float radius_x, float radius_y);

}  // namespace vm::comp
