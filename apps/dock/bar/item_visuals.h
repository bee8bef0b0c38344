#pragma once
// Where every visual of the scene goes on one frame: the magnified layout under the pointer,
// the hovered slot, bounces, a dragged item, the auto-hide slide and the one label shown.
// Pure; the composition side (item_visuals_comp.cpp) only copies these values.
#include <cstdint>
#include <optional>
#include <vector>

#include "bar/layout.h"

namespace vm {

struct VisualDrag {
    std::size_t slot = 0;
    ScreenPoint point;  // screen
    bool remove_on_drop = false;
};

struct VisualInputs {
    float cursor_along = 0;
    float magnify = 0;       // magnify_spring value
    bool pointer_inside = false;
    float hide = 0;          // hide_spring value
    bool hide_at_rest = true;
    float reveal = 1;        // reveal_spring value
    bool side_dock = false;
    bool bounces_empty = true;
    std::vector<float> lifts;  // per slot, toward the middle of the screen
    std::optional<VisualDrag> drag;
    std::optional<std::size_t> label_hidden_slot;
    bool previews_target = false;  // the pointer rests on an item whose previews were asked for
    bool previews_shown = false;   // the window-previews popup is on screen
    // What the scene holds, per slot (false where it has none).
    std::vector<bool> has_label;
    std::vector<float> label_width, label_height;
    float remove_label_width = 0, remove_label_height = 0;
    float indicator_length = 0, indicator_thickness = 0;  // as the scene drew them
    float border_stroke = 0;
};

struct VisualBox {
    float x = 0, y = 0, width = 0, height = 0;
};

struct SlotFrame {
    VisualBox slot;
    float opacity = 1;
    VisualBox glow;
    bool glow_visible = true;
    VisualBox badge;
    FloatPoint indicator;
    bool indicator_visible = true;
    bool label_visible = false;
    FloatPoint label;
};

struct ItemFrame {
    std::optional<std::size_t> hovered;
    FloatPoint root_offset;
    float root_opacity = 1;
    VisualBox background;  // shadow, background and border
    FloatPoint border_size;
    std::vector<SlotFrame> slots;
    bool remove_label_visible = false;
    FloatPoint remove_label;
};

// Hovered slot: the first icon whose rectangle, widened by half a gap, holds the cursor.
std::optional<std::size_t> hovered_slot(const MagnifiedLayout& m, float cursor, float gap);

// A label bubble next to a slot (c = x + w / 2), in the items container's frame.
FloatPoint label_position(DockEdge edge, float thickness, float scale, float x, float top, float w,
                      float lw, float lh);

ItemFrame compute_item_frame(const DockGeometry& g, const VisualInputs& in);

// --- Pictures of minimised windows (they live in the visual window, outside the tree) ---

// A slot's magnified rectangle (no lift) in visual-window coordinates, with the auto-hide slide.
VisualBox thumbnail_box(const DockGeometry& g, const ItemRect& r, FloatPoint slide);
// Width / height of the source, 1 when unknown or not positive.
float thumbnail_aspect(std::int32_t width, std::int32_t height);
// The picture fitted in the box, leaving room for the app's badge when it has one.
ScreenRect thumbnail_destination(const VisualBox& box, bool badge_room, float aspect);
// The fade-in during the last fifth of a minimise flight (reversed for a restore flight).
std::uint8_t thumbnail_flight_opacity(float seconds, std::uint32_t animation_speed, bool linger);

}  // namespace vm
