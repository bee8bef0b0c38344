/*
 * Decides what files dropped at a point of the bar would do. The pointer is first matched against
 * the drawn items: a slot under it settles the answer, which is to open with its app or nothing.
 * Only a pointer outside the slots reaches the pin rule, which takes a single program or shortcut
 * and looks for the pin it should stand before. The result maps to an OLE effect, which is then
 * checked against those the drag source allows.
 */
#include "actions/drop_rules.h"

#include <algorithm>

#include "runtime/app_rules.h"
#include "shell/lower_case.h"

namespace vm {

std::uint32_t drop_effect(const DropTarget& target) {
    if (std::holds_alternative<DropOpenWith>(target)) return kDropEffectCopy;
    if (std::holds_alternative<DropPinAt>(target)) return kDropEffectLink;
    return kDropEffectNone;
}

DropTarget allowed_drop_target(DropTarget target, std::uint32_t source_allows, bool has_files) {
    // A pin has effect 4; a source that allows copy and move (1 + 2 = 3) shares no bit with it, so
    // the result is nothing.
    if ((drop_effect(target) & source_allows) == 0) return DropNothing{};
    if (std::holds_alternative<DropOpenWith>(target) && !has_files) return DropNothing{};
    return target;
}

std::optional<std::string> keep_if_app_id(std::optional<std::string> id,
                                          const std::function<bool(std::string_view)>& is_app_id) {
    if (id && is_app_id(*id)) return id;
    return std::nullopt;
}

DropTarget prefer_open_with(std::optional<std::string> app_id, DropTarget other) {
    if (app_id) return DropOpenWith{std::move(*app_id)};
    return other;
}

namespace {

DropTarget slot_target(const DropInput& in, const DockSlot& slot) {
    if (!slot.id) return DropNothing{};
    if (!in.paths || in.paths->empty()) return DropNothing{};
    switch (slot.kind) {
        case DockSlotKind::Application:
            if (in.is_app_id(*slot.id)) return DropOpenWith{*slot.id};
            return DropNothing{};
        // The slot's id carries a window handle; the files go to the app that owns that window, if
        // it is still tracked and its id names an app.
        case DockSlotKind::MinimizedWindow: {
            std::optional<std::string> app;
            if (auto handle = window_slot_handle(*slot.id)) app = in.window_app_id(*handle);
            return prefer_open_with(keep_if_app_id(std::move(app), in.is_app_id), DropNothing{});
        }
        default: return DropNothing{};
    }
}

}  // namespace

DropTarget resolve_drop_target(const DropInput& in) {
    static const std::vector<DockSlot> no_slots;
    const std::vector<DockSlot>& slots = in.slots ? *in.slots : no_slots;
    const std::size_t n = std::min(in.rects.size(), in.layout_items.size());
    // Half a gap on each side makes neighbours meet. With a gap of 8, an item at 100 of width 48
    // takes 96 up to but not including 152, where the item at 156 begins.
    const float g = in.gap_px * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        // Items of this shape take no files; the pointer over one can still reach the pin rule
        // below.
        if (in.layout_items[i].shape == 1) continue;
        const ItemRect& r = in.rects[i];
        if (!(r.x - g <= in.cursor_along && in.cursor_along < r.x + r.width + g)) continue;
        if (i >= slots.size()) break;  // past the slots: as outside the items
        return slot_target(in, slots[i]);
    }
    // Several files at once cannot be pinned.
    if (!in.paths || in.paths->size() != 1) return DropNothing{};
    const std::string& path = in.paths->front();
    std::string target = path;
    if (unicode_lower(path).ends_with(".lnk")) {
        auto resolved = in.resolve_shortcut ? in.resolve_shortcut(path) : std::nullopt;
        // A shortcut that leads nowhere, or no resolver, gives nothing.
        if (!resolved) return DropNothing{};
        target = std::move(*resolved);
    }
    constexpr std::string_view kPackaged = "shell:AppsFolder\\";
    // Packaged ids keep their case; other paths are lowered, because they are compared exactly
    // with the slots' ids below.
    std::string candidate =
        target.size() > 16 && std::string_view(target).starts_with(kPackaged) ? target : unicode_lower(target);
    if (!candidate.ends_with(".exe")) return DropNothing{};
    std::optional<std::string> before;
    const std::size_t m = std::min(slots.size(), in.rects.size());
    for (std::size_t i = 0; i < m; ++i) {
        const DockSlot& s = slots[i];
        // The program itself is passed over, so an existing pin is not asked to stand before
        // itself.
        if (s.kind != DockSlotKind::Application || !s.id || *s.id == in.explorer_id || *s.id == candidate) continue;
        if (!in.pinned || std::find(in.pinned->begin(), in.pinned->end(), *s.id) == in.pinned->end()) continue;
        const ItemRect& r = in.rects[i];
        // The first pin whose middle lies past the pointer. With middles at 124 and 180, a pointer
        // at 150 goes before the second; past 180 `before` stays empty.
        if (in.cursor_along < r.x + r.width * 0.5f) {
            before = *s.id;
            break;
        }
    }
    return DropPinAt{std::move(candidate), std::move(before)};
}

}  // namespace vm
