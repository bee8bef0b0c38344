#pragma once
// The state-dependent vector icons of the tray buttons and the panel: speaker and volume
// waves, Wi-Fi level, wired network, quick settings, the bell and the overflow chevron.
#include <d2d1.h>

#include <cstdint>

namespace vm {

struct GlyphColour {
    float r = 1, g = 1, b = 1, a = 1;
};

// Draws the glyph code (kind in the low byte, level or flags in the high byte) into the box
// (x, y, x + size, y + size). An invalid kind draws nothing.
void draw_status_glyph(ID2D1RenderTarget* target, std::uint16_t code, float x, float y, float size,
                       GlyphColour colour);

}  // namespace vm
