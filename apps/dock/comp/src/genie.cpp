/*
 * Places one horizontal strip of a picture on its way from one rectangle to another. The strip's
 * middle height decides how far its left edge and width have moved towards the target, while the
 * shift pushes it down until the target's bottom cuts it off.
 */
#include "comp/genie.h"

#include <algorithm>
#include <cmath>

namespace vm::comp {

// Smoothstep over the first half of x: 0.25 gives 0.5, and from 0.5 on it stays 1.
float genie_bend_ease(float x) {
    float u = std::clamp(2 * x, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// Stays 0 up to x = 0.15, then speeds up to 1.
float genie_shift_ease(float x) {
    float v = std::clamp((x - 0.15f) / 0.85f, 0.0f, 1.0f);
    return v * v;
}

float genie_strip_bend(const GenieStripParams& s, float bend, float shift) {
    const RectF& f = s.rects.from;
    const RectF& t = s.rects.to;
    // Middle of the strip's visible part, measured from the top of from; halfway to the target's
    // top gives half of bend.
    float mid = (s.y0 + std::min(s.y1, t.bottom - shift)) * 0.5f + shift - f.top;
    float span = std::max(t.top - f.top, 1.0f);
    float k = std::clamp(mid / span, 0.0f, 1.0f);
    return (1 - std::cos(3.14159265f * k)) * 0.5f * bend;
}

GenieStripTransform genie_strip_transform(const GenieStripParams& s, float bend, float shift) {
    const RectF& f = s.rects.from;
    const RectF& t = s.rects.to;
    float b = genie_strip_bend(s, bend, shift);
    float fw = f.right - f.left;
    float tw = t.right - t.left;
    GenieStripTransform out;
    out.offset = {f.left + (t.left - f.left) * b, s.y0 + shift, 0};
    // A picture of no width or a strip of no rows shrinks to nothing instead of infinity.
    float sx = s.picture_width > 0 ? (fw + (tw - fw) * b) / s.picture_width : 0;
    // With y0 40, y1 60, shift 70 and a target bottom of 120, 10 units remain; 20 rows then scale
    // by 0.5.
    float sy = s.rows > 0 ? std::max(std::min(s.y1, t.bottom - shift) - s.y0, 0.0f) / s.rows : 0;
    out.scale = {sx, sy, 1};
    return out;
}

}  // namespace vm::comp
