/*
 * Reduces the pointer's state to an application id and turns a change of that id into at most one
 * action on the popup's port. The caller keeps `last` between calls, which makes repeated moves
 * over one item cost nothing.
 */
#include "previews/preview_schedule.h"

namespace vm {

std::optional<std::string> hovered_preview_id(bool pointer_inside, bool dragging,
                                              std::optional<std::size_t> hovered_slot,
                                              const std::vector<DockSlot>& slots) {
    if (!pointer_inside || dragging || !hovered_slot || *hovered_slot >= slots.size()) return std::nullopt;
    const DockSlot& slot = slots[*hovered_slot];
    if (slot.kind != DockSlotKind::Application || !slot.id) return std::nullopt;
    return slot.id;
}

void schedule_previews(const std::optional<std::string>& hovered, bool enabled, std::optional<std::string>& last,
                       PreviewsPort& port) {
    if (!enabled) {
        if (hovered == last) return;
        if (last) {
            last.reset();
            port.cancel();
        }
        return;
    }
    if (hovered && last && *hovered == *last) return;
    // Stored before the request is made, so an item without windows is not asked again while the
    // pointer stays on it.
    last = hovered;
    if (!hovered) {
        port.cancel();
        return;
    }
    auto request = port.request_for(*hovered);
    if (!request || request->windows.empty()) {
        port.cancel();
        return;
    }
    if (!port.ready()) return;
    if (auto shown = port.showing()) {
        // The pointer left and came back to the same application: its popup stays as it is.
        if (*shown == request->windows) port.keep_open();
        else port.show_now(*request);
        return;
    }
    port.open_later(std::move(*request));
}

}  // namespace vm
