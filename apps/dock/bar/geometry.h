#pragma once
// Screen geometry values the dock's runtime shares with the picture. Pure, no windows.h.
#include <cstdint>

#include "bar/layout.h"
#include "shell/monitor.h"

namespace vm {

using RectI = ScreenRect;
using PointI = ScreenPoint;
using PointF = FloatPoint;

inline RectI intersect(const RectI& a, const RectI& b) {
    return RectI{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                 a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

}  // namespace vm
