#pragma once
// Screen rectangles and points in physical pixels, shared by the shell library and the dock.
// Pure, no windows.h.
#include <cstdint>

namespace vm {

struct ScreenRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

}  // namespace vm
