/*
 * Affine matrix and rectangle arithmetic on plain values, with no shared state. Points are row
 * vectors, so translation sits in m31 and m32, and multiply, transform_point and invert all rely
 * on that layout. The rectangle functions treat an empty rectangle as covering nothing.
 */
#include "comp/types.h"

#include <algorithm>
#include <cmath>

namespace vm::comp {

// The result applies a first, then b. Moving by 10 and then doubling gives m31 = 10 * 2 + 0 = 20.
Matrix3x2 multiply(const Matrix3x2& a, const Matrix3x2& b) {
    return {a.m11 * b.m11 + a.m12 * b.m21,
            a.m11 * b.m12 + a.m12 * b.m22,
            a.m21 * b.m11 + a.m22 * b.m21,
            a.m21 * b.m12 + a.m22 * b.m22,
            a.m31 * b.m11 + a.m32 * b.m21 + b.m31,
            a.m31 * b.m12 + a.m32 * b.m22 + b.m32};
}

Vec2 transform_point(const Matrix3x2& m, Vec2 p) {
    return {p.x * m.m11 + p.y * m.m21 + m.m31, p.x * m.m12 + p.y * m.m22 + m.m32};
}

bool invert(const Matrix3x2& m, Matrix3x2& out) {
    float det = m.m11 * m.m22 - m.m12 * m.m21;
    // On false, out is left untouched. On success it must be a different object from m, whose
    // fields are still read after out.m11 is written.
    if (det == 0 || !std::isfinite(det)) return false;
    float id = 1 / det;
    out.m11 = m.m22 * id;
    out.m12 = -m.m12 * id;
    out.m21 = -m.m21 * id;
    out.m22 = m.m11 * id;
    out.m31 = (m.m21 * m.m32 - m.m22 * m.m31) * id;
    out.m32 = (m.m12 * m.m31 - m.m11 * m.m32) * id;
    return true;
}

RectF intersect(const RectF& a, const RectF& b) {
    RectF r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.empty()) return {};
    return r;
}

RectF unite(const RectF& a, const RectF& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RectI unite_pixels(const RectI& a, const RectI& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RectF transform_bounds(const Matrix3x2& m, const RectF& r) {
    // All four corners are needed because rotation or mirroring changes which one is outermost:
    // scaling x by -1 turns 0..10 into -10..0.
    Vec2 p[4] = {transform_point(m, {r.left, r.top}), transform_point(m, {r.right, r.top}),
                 transform_point(m, {r.left, r.bottom}), transform_point(m, {r.right, r.bottom})};
    RectF out{p[0].x, p[0].y, p[0].x, p[0].y};
    for (auto& q : p) {
        out.left = std::min(out.left, q.x);
        out.top = std::min(out.top, q.y);
        out.right = std::max(out.right, q.x);
        out.bottom = std::max(out.bottom, q.y);
    }
    return out;
}

RectI outer_pixels(const RectF& r) {
    if (r.empty()) return {};
    // Clamping keeps the cast within int32_t range.
    auto clampi = [](float v) { return static_cast<int32_t>(std::clamp(v, -1e9f, 1e9f)); };
    return {clampi(std::floor(r.left)), clampi(std::floor(r.top)), clampi(std::ceil(r.right)), clampi(std::ceil(r.bottom))};
}

}  // namespace vm::comp
