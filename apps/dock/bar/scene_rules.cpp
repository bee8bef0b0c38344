/*
 * Turns style settings and the display scale into pixel sizes, each function working from its
 * arguments alone with no shared state or call order.
 */
#include "bar/scene_rules.h"

#include <algorithm>
#include <cmath>

namespace vm {

float corner_radius(std::uint32_t roundness, float thickness) {
    return static_cast<float>(roundness) / 100.0f * thickness;
}

// A radius of 10 gives a 22-pixel mask with insets of 11, so the corners meet in the middle.
ShadowMask shadow_mask(float r) {
    ShadowMask m;
    m.size = static_cast<std::uint32_t>(std::ceil(2.0f * r)) + 2;
    m.insets = std::ceil(r) + 1.0f;
    return m;
}

float border_stroke(ThemeBorder border, std::uint32_t width, float scale) {
    switch (border) {
    // Glass ignores the width and stays unrounded: scale 1.5 gives 1.5.
    case ThemeBorder::Glass: return std::max(scale, 1.0f);
    case ThemeBorder::Solid:
        // The floor keeps a solid border of width 0 at 1.
        return std::max(round_px(static_cast<float>(width) * scale), 1.0f);
    case ThemeBorder::None:
    default: return 0.0f;
    }
}

IndicatorShape indicator_shape(ThemeIndicator style, const DockLayout& layout, float scale,
                               DockEdge edge) {
    float icon = 48.0f * scale;
    // The first item of shape 0 sets the width; without one, the scaled 48 stands.
    for (const ItemRect& r : layout.items)
        if (r.shape == 0) { icon = r.width; break; }
    IndicatorShape s;
    switch (style) {
    case ThemeIndicator::Bar:
        s = {round_px(14.0f * scale), round_px(3.0f * scale)};
        break;
    case ThemeIndicator::Line:
        s = {round_px(0.7f * icon), round_px(3.0f * scale)};
        break;
    case ThemeIndicator::Dot:
    default:
        s = {round_px(4.0f * scale), round_px(4.0f * scale)};
        break;
    }
    if (is_vertical(edge)) std::swap(s.length, s.thickness);
    return s;
}

}  // namespace vm
