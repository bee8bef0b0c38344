#pragma once
// What the dock's runtime calls of the dock picture: the recomposition pipeline, placement, the
// item visuals, pin pruning and the Windows taskbar pins, back bars, bounces and anchors.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bar/back_bars.h"
#include "base/result.h"
#include "runtime/dock_messages.h"
#include "bar/dock_model.h"
#include "runtime/dock_services.h"
#include "bar/dock_slots.h"
#include "bar/geometry.h"
#include "bar/layout.h"
#include "bar/placement.h"
#include "bar/scene.h"

namespace vm {

struct App;

// A slot's name bubble and picture, made once per slot id (item_cache.h).
struct ItemVisuals {
    std::optional<LabelSurface> label;
    std::shared_ptr<comp::SurfaceBrush> icon;
    // The name whose bubble is made after the first frame; its failure is printed when told.
    std::optional<std::string> pending_label;
    bool report_label = false;
};

// The full pipeline; recomposes only when an input of the picture changed.
Status recompose_dock(App& app);
// Forgets the layout key with its scene and geometry, so the next recomposition rebuilds all.
void clear_layout(App& app);
Status place_dock_window(App& app);
// The bar's blur window and the name bubble's window after the visual window moved, was shown
// or hidden.
void sync_backdrop(App& app);
// The bar's blur window and the name bubble's window after a frame (none: the scene is gone)
// was built; they move once the frame is on the screen.
void backdrop_frame_built(App& app, const ItemFrame* frame);
Status update_item_visuals(App& app);
// True when pins whose target is gone were removed.
bool prune_missing_pins(App& app);
Status sync_taskbar_pins(App& app);
void sync_transitions_disabled(App& app);
void start_attention_bounce(App& app, const std::string& app_id, bool attention = true);

struct ItemAnchor {
    PointI point;
    std::uint8_t edge = 0;
    RectI button;  // where a click takes the slot
};
std::optional<ItemAnchor> item_anchor(const App& app, std::size_t slot);
void note_launch(App& app, const std::string& id);
void remember_window_rect(App& app, HWND window);

// What the window-previews popup receives.
struct PreviewRequest {
    std::vector<HWND> windows;
    std::int32_t anchor_x = 0, anchor_y = 0;
    RECT dock_rect{};
    HWND owner = nullptr;
    std::uint32_t reply_message = WM_PREVIEWS_REPLY;
    std::uint8_t light = 0;
    std::uint8_t edge = 0;
};
std::optional<PreviewRequest> preview_request_for_item(const App& app, const std::string& app_id);

// The slot that stands for a window, as a screen rectangle of the given width / height.
struct SlotPoint {
    enum class Kind { Found, NoSlot, NoLayout };
    Kind kind = Kind::NoLayout;
    RectI rect;
};
SlotPoint window_slot_point(const App& app, HWND window, float aspect);

// The genie restore of windows the dock minimised (none: a flight brings them back), else the
// plain activation.
std::optional<DockAction> activation_action(App& app, const std::vector<HWND>& windows);
std::optional<DockAction> activation_action_for_window(App& app, HWND window);
// Opens a path, or (with_app) the app with that one path.
DockAction open_item_action(bool with_app, const std::string& app_id, const std::string& path);

}  // namespace vm
