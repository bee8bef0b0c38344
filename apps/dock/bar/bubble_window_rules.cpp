#include "bar/bubble_window_rules.h"

#include <algorithm>
#include <cmath>

#include "bar/geometry.h"

namespace vm {

std::optional<BubblePlacement> bubble_placement(const BubbleFrame& f) {
    if (!f.label || !f.visual_shown || !(f.opacity > 0) || !(f.width > 0) || !(f.height > 0)) return std::nullopt;
    const std::uint8_t alpha = static_cast<std::uint8_t>(std::lround(std::min(f.opacity, 1.0f) * 255.0f));
    if (alpha == 0) return std::nullopt;
    // The label's picture is whole pixels; it lands on whole pixels, as in the visual window.
    const std::int32_t x = f.visual_window.left + round_to_int(f.at.x + f.slide.x);
    const std::int32_t y = f.visual_window.top + round_to_int(f.at.y + f.slide.y);
    const ScreenRect bubble{x, y, x + static_cast<std::int32_t>(std::ceil(f.width)),
                            y + static_cast<std::int32_t>(std::ceil(f.height))};
    // Nothing of the bubble shows outside the visual window.
    const ScreenRect shown = intersect(bubble, f.visual_window);
    if (shown.empty()) return std::nullopt;
    return BubblePlacement{f.label, shown, {shown.left - x, shown.top - y}, alpha, f.scene};
}

}  // namespace vm
