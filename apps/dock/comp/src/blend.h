#pragma once
// Frames are composed on the CPU from cached premultiplied pictures (no windows.h): under
// software rendering a Direct2D redraw of the dock costs tens of milliseconds, blending the
// cached pictures a millisecond or two. Everything here is axis-aligned pixels of a canvas;
// partly covered pixels get their covered fraction, as Direct2D's antialiasing gives them.
#include <cstdint>
#include <vector>

#include "comp/types.h"

namespace vm::comp::detail {

// Premultiplied 0xAARRGGBB pixels, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// A picture being composed: pixel (0, 0) lies at `origin` in root coordinates; nothing is
// drawn outside `clip` (canvas pixels, may be fractional).
struct Canvas {
    Image image;
    Vec2 origin;
    RectF clip;
    // storage: pixels to reuse (its capacity), cleared to transparent.
    static Canvas make(int width, int height, Vec2 origin, std::vector<uint32_t>&& storage = {});
};

enum class Sampling { Nearest, Linear };

// What fills an area: one colour, or a picture mapped onto the canvas (`to_image` takes
// canvas coordinates to picture coordinates) sampled inside `source` (picture pixels).
struct Paint {
    uint32_t color = 0;  // premultiplied, when image is null
    const Image* image = nullptr;
    Matrix3x2 to_image;
    RectF source;
    Sampling sampling = Sampling::Linear;
    static Paint solid(Color c);
    static Paint picture(const Image& img, const Matrix3x2& to_image, const RectF& source, Sampling s);
};

// Rectangle r (canvas coordinates) filled with the paint at an opacity.
void paint_rect(Canvas& c, const RectF& r, const Paint& p, float opacity);

// A rounded rectangle in canvas coordinates (radii per axis); stroke 0 fills it, otherwise a
// band of that width centred on its outline.
struct RoundedShape {
    RectF rect;
    Vec2 radius;
    float stroke = 0;
};
void paint_rounded(Canvas& c, const RoundedShape& s, const Paint& p, float opacity);

// Covered fraction (0..1) of the pixel whose centre is (x, y) by a filled rounded rectangle.
float rounded_coverage(const RectF& r, Vec2 radius, float x, float y);

enum class MaskSide { Inside, Outside };

// Draws src (whose pixel (0, 0) lands on dst pixel (dx, dy)) over dst at an opacity, inside
// dst's clip and, when given, inside (or outside) a rounded outline in dst's coordinates.
void composite(Canvas& dst, const Image& src, int dx, int dy, float opacity, const RoundedShape* mask,
               MaskSide side = MaskSide::Inside);

// A rectangle of pixels inside area (dst pixels) that composite with mask on its Outside side
// keeps nothing of, whatever src holds there; empty when there is none.
RectI outside_mask_skips(const RoundedShape& mask, const RectI& area);

}  // namespace vm::comp::detail
