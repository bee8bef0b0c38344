// FIXME: stand-ins for the picture's runtime half (slots, geometry, scene, placement); its own
// module replaces this file. They compose the slots and record a layout key, so the runtime
// around them behaves as it will.
#include "recompose.h"

#include "app.h"
#include "dock_messages.h"
#include "events.h"

namespace vm {

Status recompose_dock(App& app) {
    SlotInputs in;
    in.side_dock = false;
    in.show_start = app.config.showStart;
    in.show_recents = app.config.showRecents;
    in.show_minimized = app.config.showMinimized;
    app.slots = compose_slots(app.model, in);
    if (!app.layout_key) {
        auto monitor = primary_monitor_info();
        LayoutKey key;
        key.monitor = monitor ? monitor->monitor : RectI{};
        app.layout_key = key;
    }
    arm_timer(app.input_window, TIMER_TRIM_MEMORY);
    return Ok{};
}

void clear_layout(App& app) {
    app.layout_key.reset();
    app.scene = DockScene{};
    static_cast<DockGeometry&>(app) = DockGeometry{};
}

Status place_dock_window(App&) { return Ok{}; }
Status update_item_visuals(App&) { return Ok{}; }
bool prune_missing_pins(App&) { return false; }
Status sync_taskbar_pins(App&) { return Ok{}; }
std::optional<BackBar> create_back_bar() { return std::nullopt; }
void sync_transitions_disabled(App&) {}
void start_attention_bounce(App&, const std::string&) {}
std::optional<ItemAnchor> item_anchor(const App&, std::size_t) { return std::nullopt; }
void note_launch(App&, const std::string&) {}

}  // namespace vm
