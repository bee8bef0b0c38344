/*
 * Finds the screen rectangle for an app's slot from the base layout, not the magnified one. The
 * slot's index selects its layout item, the aspect ratio shapes a size inside that item, and the
 * item's centre is turned for the dock's edge and moved by the bar's origin. The corners are then
 * cut to whole pixels.
 */
#include "bar/item_screen_point.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vm {
namespace {

// Casting NaN or an out-of-range float to an integer is undefined, so those values are caught
// first.
std::int32_t truncate_to_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::optional<ScreenRect> item_screen_point(const DockGeometry& geometry, const std::vector<DockSlot>& slots,
                                            bool laid_out, std::string_view app_id, float aspect) {
    if (!laid_out) return std::nullopt;
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < slots.size() && !index; ++i)
        if (slots[i].shape != 1 && slots[i].id && *slots[i].id == app_id) index = i;
    if (!index || *index >= geometry.layout.items.size()) return std::nullopt;
    const ItemRect& item = geometry.layout.items[*index];
    float width = 0, height = 0;
    // Wide windows keep the item's width and tall ones its height: in a 48 x 48 item, aspect 2
    // gives 48 x 24 and aspect 0.5 gives 24 x 48.
    if (aspect >= 1.0f) {
        width = item.width;
        height = item.width / aspect;
    } else {
        height = item.height;
        width = aspect * item.height;
    }
    const float cx = item.x + item.width / 2, cy = item.y + item.height / 2, t = geometry.layout.thickness;
    float sx = cx, sy = cy;
    switch (geometry.edge) {
        case DockEdge::Bottom: break;
        case DockEdge::Top: sy = t - cy; break;
        case DockEdge::Left: sx = t - cy; sy = cx; break;
        case DockEdge::Right: sx = cy; sy = cx; break;
    }
    const float x = float(round_to_int(sx) + geometry.bar_origin.x);
    const float y = float(round_to_int(sy) + geometry.bar_origin.y);
    const float left = x - width / 2, top = y - height / 2;
    return ScreenRect{truncate_to_i32(left), truncate_to_i32(top), truncate_to_i32(left + width),
                      truncate_to_i32(top + height)};
}

}  // namespace vm
