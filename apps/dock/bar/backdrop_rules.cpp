#include "bar/backdrop_rules.h"

#include <algorithm>

#include "bar/geometry.h"

namespace vm {

std::optional<BackdropPlacement> backdrop_placement(const BackdropFrame& f) {
    // The blur cannot fade: it leaves as soon as the bar starts fading and returns once the bar
    // is whole again.
    if (!f.blur || !f.visual_shown || f.opacity < 1.0f) return std::nullopt;
    const float x = static_cast<float>(f.visual_window.left) + f.background.x + f.slide.x;
    const float y = static_cast<float>(f.visual_window.top) + f.background.y + f.slide.y;
    const ScreenRect bar{round_to_int(x), round_to_int(y), round_to_int(x + f.background.width),
                         round_to_int(y + f.background.height)};
    if (bar.empty()) return std::nullopt;
    // Nothing of the bar is drawn outside the visual window.
    const ScreenRect shown = intersect(bar, f.visual_window);
    if (shown.empty()) return std::nullopt;
    BackdropPlacement p;
    p.window = shown;
    p.clip = {bar.left - shown.left, bar.top - shown.top, bar.right - shown.left, bar.bottom - shown.top};
    const std::int32_t most = std::min(bar.width(), bar.height()) / 2;
    p.radius = std::clamp(round_to_int(f.corner_radius), 0, most);
    return p;
}

}  // namespace vm
