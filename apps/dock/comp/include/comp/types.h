#pragma once
// Plain values of the composition layer: colours, vectors, transforms, times (no windows.h).
#include <chrono>
#include <cstdint>

namespace vm::comp {

// A, R, G, B bytes, straight (not premultiplied) alpha.
struct Color {
    uint8_t a = 0, r = 0, g = 0, b = 0;
    static constexpr Color argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return {a, r, g, b}; }
    friend bool operator==(const Color&, const Color&) = default;
};

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// Row-vector affine transform as Direct2D and the system's composition use it:
// x' = x*m11 + y*m21 + m31, y' = x*m12 + y*m22 + m32.
struct Matrix3x2 {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0;
    static constexpr Matrix3x2 translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Matrix3x2 scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    friend bool operator==(const Matrix3x2&, const Matrix3x2&) = default;
};

// this, then o.
Matrix3x2 multiply(const Matrix3x2& a, const Matrix3x2& b);
Vec2 transform_point(const Matrix3x2& m, Vec2 p);
bool invert(const Matrix3x2& m, Matrix3x2& out);

struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool empty() const { return !(right > left && bottom > top); }
    friend bool operator==(const RectF&, const RectF&) = default;
};

RectF intersect(const RectF& a, const RectF& b);
// Union that ignores empty rectangles.
RectF unite(const RectF& a, const RectF& b);
// Axis-aligned bounds of a transformed rectangle.
RectF transform_bounds(const Matrix3x2& m, const RectF& r);

struct RectI {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const RectI&, const RectI&) = default;
};

// Smallest whole-pixel rectangle holding r.
RectI outer_pixels(const RectF& r);
// Union that ignores empty rectangles.
RectI unite_pixels(const RectI& a, const RectI& b);

// Times of animations in 100 ns units, as the system's composition engine counts them.
using Duration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

inline double to_seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
inline Duration from_seconds(double s) { return Duration(static_cast<int64_t>(s * 1e7 + (s >= 0 ? 0.5 : -0.5))); }

}  // namespace vm::comp
