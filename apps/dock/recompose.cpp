// FIXME: stand-ins for the dock picture; its own modules replace this file. They keep the item
// model's rules and record a layout key, so the runtime around them behaves as it will.
#include "recompose.h"

#include <algorithm>

#include "app.h"
#include "dock_messages.h"
#include "events.h"

namespace vm {

DockModel DockModel::create(std::vector<std::string> pinned, std::vector<std::string> recent) {
    DockModel m;
    m.pinned = std::move(pinned);
    m.recent = std::move(recent);
    return m;
}

bool contains_id(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void pin(DockModel& model, const std::string& id) {
    if (contains_id(model.pinned, id)) return;
    model.pinned.push_back(id);
    std::erase(model.unpinned_running, id);
    std::erase(model.recent, id);
}

void unpin(DockModel& model, const std::string& id) {
    std::erase(model.pinned, id);
    if (contains_id(model.running, id) && !contains_id(model.unpinned_running, id))
        model.unpinned_running.push_back(id);
}

void pin_before(DockModel& model, const std::string& id, const std::optional<std::string>& target) {
    std::erase(model.pinned, id);
    std::erase(model.unpinned_running, id);
    std::erase(model.recent, id);
    auto at = target ? std::find(model.pinned.begin(), model.pinned.end(), *target) : model.pinned.end();
    model.pinned.insert(at, id);
}

MagnifiedLayout magnify_layout(const DockLayout& layout, float, float, float, float) {
    MagnifiedLayout m;
    m.rects = layout.items;
    m.end = layout.length;
    return m;
}

Status recompose_dock(App& app) {
    std::vector<DockSlot> slots;
    for (const auto& id : app.model.pinned) slots.push_back({id, 0, std::uint8_t(contains_id(app.model.running, id)), 0, SlotKind::Application});
    for (const auto& id : app.model.unpinned_running) slots.push_back({id, 0, 1, 0, SlotKind::Application});
    app.slots = std::move(slots);
    if (!app.layout_key) {
        auto monitor = primary_monitor_info();
        app.layout_key = LayoutKey{monitor ? monitor->monitor : RectI{}};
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
