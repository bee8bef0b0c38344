#pragma once
// The screen as X shows it, read through GDI (a layered window reads as its premultiplied colour
// over black under bare Xvfb).
#include <cstdint>
#include <vector>

namespace vm::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

class Screenshot {
public:
    // The whole screen.
    Screenshot();
    // Only this part of it (screen coordinates, right and bottom excluded): quick enough to
    // sample every few milliseconds.
    Screenshot(int left, int top, int right, int bottom);
    // Screen coordinates; black outside what was read.
    Rgb at(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// One pixel of the screen, as GetPixel reads it.
std::uint32_t screen_pixel(int x, int y);

bool near_colour(Rgb a, Rgb b, int tolerance = 24);

}  // namespace vm::test
