/*
 * Copies a rectangle of the screen into a pixel vector once, at construction, so lookups by screen
 * coordinates then read one frozen picture without GDI; screen_pixel asks the live screen instead.
 */
#include "support/screen.h"

#include <windows.h>

#include <cstdlib>

#include "base/win.h"

namespace vm::test {

Screenshot::Screenshot() : Screenshot(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) {}

Screenshot::Screenshot(int left, int top, int right, int bottom)
    : left_(left), top_(top), width_(right > left ? right - left : 0), height_(bottom > top ? bottom - top : 0) {
    if (width_ == 0 || height_ == 0) return;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP dib = vm::create_top_down_dib(screen, width_, height_, &bits);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width_, height_, screen, left_, top_, SRCCOPY);
    // GDI may batch the copy, so it has to finish before the bits are read directly.
    GdiFlush();
    if (bits)
        pixels_.assign(static_cast<std::uint32_t*>(bits), static_cast<std::uint32_t*>(bits) + size_t(width_) * height_);
    // A bitmap still selected into a device context can't be deleted.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

Rgb Screenshot::at(int x, int y) const {
    x -= left_;
    y -= top_;
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return {};
    // A pixel of 0x00102030 gives red 16, green 32, blue 48.
    std::uint32_t p = pixels_[size_t(y) * width_ + x];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

std::uint32_t screen_pixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    // A COLORREF holds red in its low byte, the reverse of the order in pixels_.
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

bool near_colour(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace vm::test
