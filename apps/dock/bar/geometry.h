#pragma once
// Screen geometry values the dock's runtime shares with the picture. Pure, no windows.h.
#include <cstdint>

#include "bar/layout.h"

namespace vm {

using RectI = ScreenRect;
using PointI = ScreenPoint;
using PointF = FloatPoint;

inline RectI intersect(const RectI& a, const RectI& b) {
    return RectI{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                 a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The primary monitor: its rectangle, its work area and DPI / 96.
struct MonitorInfo {
    RectI monitor;
    RectI work;
    float scale = 1;
    bool operator==(const MonitorInfo&) const = default;
};

}  // namespace vm
