#pragma once
// Small screen geometry values shared by the dock's modules. Pure, no windows.h.
#include <cstdint>

namespace vm {

struct RectI {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const RectI&) const = default;
};

struct PointI {
    std::int32_t x = 0, y = 0;
    bool operator==(const PointI&) const = default;
};

struct PointF {
    float x = 0, y = 0;
};

inline RectI intersect(const RectI& a, const RectI& b) {
    RectI r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r;
}

// The primary monitor: its rectangle, its work area and DPI / 96.
struct MonitorInfo {
    RectI monitor;
    RectI work;
    float scale = 1;
    bool operator==(const MonitorInfo&) const = default;
};

}  // namespace vm
