/*
 * Builds the bar from left to right out of the model and the inputs: start, apps, recents,
 * minimised windows, tray. Tray slots carry their status inside the id text, so a changed volume
 * or network makes a different slot and thereby a different LayoutKey. A separate step carries
 * taskbar pin changes into the model before slots are composed from it.
 */
#include "bar/dock_slots.h"

#include <algorithm>

namespace vm {

std::vector<std::uint8_t> slot_shapes(const std::vector<DockSlot>& slots) {
    std::vector<std::uint8_t> out;
    out.reserve(slots.size());
    for (const auto& s : slots) out.push_back(s.shape);
    return out;
}

std::string window_slot_id(std::int64_t handle) {
    return std::string(kWindowIdPrefix) + std::to_string(handle);
}

std::string tray_network_text(const TrayStatus& s) {
    if (s.network_kind == 2) {
        // A level of 0 still gives "net:wifi1", and anything above 4 gives "net:wifi4".
        const int level = std::clamp<int>(s.wifi_level, 1, 4);
        return "net:wifi" + std::to_string(level);
    }
    return s.network_kind == 1 ? "net:eth" : "net:off";
}

std::string tray_volume_text(const TrayStatus& s) {
    if (s.volume_state == 2) return "vol:none";
    const std::uint32_t pct = std::min<std::uint32_t>(s.volume_percent, 100);
    // 33 percent is level 1, 34 is level 2 and 67 is level 3; muted at 50 percent reads
    // "vol:2:m:50".
    const int level = pct == 0 ? 0 : pct < 34 ? 1 : pct < 67 ? 2 : 3;
    return "vol:" + std::to_string(level) + (s.volume_state == 1 ? ":m:" : ":u:") +
           std::to_string(pct);
}

bool arrived_recently(std::uint64_t secs, std::uint32_t nanos) {
    return secs == 0 || (secs == 1 && nanos < 400'000'000u);
}

namespace {

// Separators have no id, so code that looks slots up by id must allow for an empty one.
DockSlot separator() { return DockSlot{std::nullopt, 1, 0, 0, DockSlotKind::Separator}; }

DockSlot tray_slot(std::string text, std::uint8_t pulse = 0) {
    return DockSlot{std::string(kTrayIdPrefix) + text, 0, 0, pulse, DockSlotKind::TrayButton};
}

}  // namespace

std::vector<DockSlot> compose_slots(const DockModel& model, const SlotInputs& in) {
    std::vector<DockSlot> slots;
    for (const auto& app : model.visible_apps()) {
        // The side dock shows pins only, running or not, and returns before any other group is
        // added.
        if (in.side_dock && !contains_id(model.pinned, app.id)) continue;
        slots.push_back(DockSlot{app.id, 0, static_cast<std::uint8_t>(app.running ? 1 : 0), 0,
                                 DockSlotKind::Application});
    }
    if (in.side_dock) return slots;

    if (in.show_start)
        slots.insert(slots.begin(), DockSlot{std::string(kStartId), 0, 0, 0, DockSlotKind::Start});

    // Each later group brings its own separator and is skipped whole when empty, so no separator
    // is left without slots after it.
    if (in.show_recents && !model.recent.empty()) {
        slots.push_back(separator());
        for (const auto& id : model.recent)
            slots.push_back(DockSlot{id, 0, 0, 0, DockSlotKind::Application});
    }
    if (in.show_minimized && !in.minimized_windows.empty()) {
        slots.push_back(separator());
        for (std::int64_t h : in.minimized_windows)
            slots.push_back(DockSlot{window_slot_id(h), 0, 0, 0, DockSlotKind::MinimizedWindow});
    }
    if (in.tray.any()) {
        slots.push_back(separator());
        if (in.tray.overflow) slots.push_back(tray_slot("overflow"));
        if (in.tray.network) slots.push_back(tray_slot(tray_network_text(in.tray_status)));
        if (in.tray.volume) slots.push_back(tray_slot(tray_volume_text(in.tray_status)));
        if (in.tray.notifications)
            slots.push_back(tray_slot(in.tray_status.notifications_waiting ? "notif:1" : "notif:0",
                                      in.notification_pulse ? 1 : 0));
        if (in.tray.quick_settings) slots.push_back(tray_slot("quick"));
    }
    return slots;
}

bool mirror_taskbar_pins(DockModel& model, const std::optional<std::vector<std::string>>& recorded,
                         const std::vector<std::string>& read) {
    // Without a recorded list there is nothing to compare against, so the model stays as it is.
    if (!recorded || *recorded == read) return false;
    // Only differences between the two readings count: recorded a, b and read b, c pins c and
    // unpins a. Since b is in both, it stays unpinned if it was removed from the dock by hand.
    for (const auto& id : read)
        if (!contains_id(*recorded, id)) model.pin(id);
    for (const auto& id : *recorded)
        if (!contains_id(read, id)) model.unpin(id);
    return true;
}

}  // namespace vm
