#pragma once
// What the dock's runtime calls of the dock picture (item model, slots, layout, scene,
// placement, back bars). FIXME: the picture's own modules replace these stand-ins
// (recompose.cpp); the types here move to their modules with the same names and fields.
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry.h"

namespace vm {

struct App;

// Item model: pinned, running but not pinned, running, recently closed app ids.
struct DockModel {
    std::vector<std::string> pinned;
    std::vector<std::string> unpinned_running;
    std::vector<std::string> running;
    std::vector<std::string> recent;

    static DockModel create(std::vector<std::string> pinned, std::vector<std::string> recent);
};

bool contains_id(const std::vector<std::string>& list, std::string_view id);
void pin(DockModel& model, const std::string& id);
void unpin(DockModel& model, const std::string& id);

enum class SlotKind : std::uint8_t { Application = 0, Start = 1, MinimizedWindow = 2, Separator = 3, TrayButton = 5 };

struct DockSlot {
    std::optional<std::string> id;
    std::uint8_t shape = 0;  // 0 icon, 1 separator
    std::uint8_t running = 0;
    std::uint8_t pulse = 0;
    SlotKind kind = SlotKind::Application;
};

struct ItemRect {
    float x = 0, y = 0, width = 0, height = 0;
    std::uint8_t shape = 0;
};

struct DockLayout {
    std::vector<ItemRect> items;
    float length = 0;
    float thickness = 0;
};

// Geometry written together by each complete recomposition.
struct DockGeometry {
    DockLayout layout;
    RectI visual_window_rect;
    float magnify_range = 0;
    float magnify_factor = 1;
    PointI bar_origin;
    PointF bar_offset;
    RectI input_rect;
    RectI input_rect_active;
    RectI reveal_strip;
    float icon_px = 0;
    float gap_px = 0;
    float scale = 1;
    float hide_distance = 0;
    std::int32_t appbar_thickness = 0;
};

// Inputs of the last complete recomposition.
struct LayoutKey {
    RectI monitor;
};

struct DockScene {};
struct ItemVisuals {};

struct BackBar {
    HWND window = nullptr;
    std::int32_t width = 0, height = 0;
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool cached = false;
    bool visible = false;
};

// The full pipeline; recomposes only when an input of the picture changed.
Status recompose_dock(App& app);
// Forgets the layout key with its scene and geometry, so the next recomposition rebuilds all.
void clear_layout(App& app);
Status place_dock_window(App& app);
Status update_item_visuals(App& app);
// True when pins whose target is gone were removed.
bool prune_missing_pins(App& app);
Status sync_taskbar_pins(App& app);
std::optional<BackBar> create_back_bar();
void sync_transitions_disabled(App& app);
void start_attention_bounce(App& app, const std::string& app_id);

}  // namespace vm

namespace vm {

struct MagnifiedLayout {
    std::vector<ItemRect> rects;
    float start = 0, end = 0;
};
MagnifiedLayout magnify_layout(const DockLayout& layout, float cursor, float amount, float range, float factor);
// Moves (or pins) id before target; at the end without a target.
void pin_before(DockModel& model, const std::string& id, const std::optional<std::string>& target);

struct ItemAnchor {
    PointI point;
    std::uint8_t edge = 0;
};
std::optional<ItemAnchor> item_anchor(const App& app, std::size_t slot);
void note_launch(App& app, const std::string& id);

}  // namespace vm
