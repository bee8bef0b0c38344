#pragma once
// What the dock's runtime calls of the dock picture: the recomposition pipeline, placement, the
// item visuals, pin pruning and the Windows taskbar pins, back bars, bounces and anchors.
// FIXME: recompose.cpp holds stand-ins until the picture's runtime half replaces it; the
// picture's pure modules (model, slots, layout, placement) are already the real ones.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "dock_model.h"
#include "dock_slots.h"
#include "geometry.h"
#include "layout.h"
#include "placement.h"

namespace vm {

struct App;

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

struct ItemAnchor {
    PointI point;
    std::uint8_t edge = 0;
};
std::optional<ItemAnchor> item_anchor(const App& app, std::size_t slot);
void note_launch(App& app, const std::string& id);

}  // namespace vm
