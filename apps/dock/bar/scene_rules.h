#pragma once
// Sizes of the scene's fixed parts that follow from the layout and the style alone: corner
// radius, shadow mask, border stroke and the running indicator's shape. Pure; no windows.h.
#include <cstdint>

#include "bar/dock_theme.h"
#include "bar/layout.h"

namespace vm {

float corner_radius(std::uint32_t roundness, float thickness);

struct ShadowMask {
    std::uint32_t size = 2;  // n x n pixels
    float insets = 1;        // nine-grid insets on every side
};
ShadowMask shadow_mask(float radius);

float border_stroke(ThemeBorder border, std::uint32_t border_width, float scale);

struct IndicatorShape {
    float length = 0, thickness = 0;  // already swapped for the left and right edges
};
IndicatorShape indicator_shape(ThemeIndicator style, const DockLayout& layout, float scale,
                               DockEdge edge);

}  // namespace vm
