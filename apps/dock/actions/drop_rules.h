#pragma once
// What a drop at the pointer would do: open the files with an app, pin one program between the
// pins, or nothing. Pure: the caller gives the magnified rectangles and the shell's answers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bar/dock_slots.h"
#include "bar/layout.h"

namespace vm {

struct DropNothing {
    bool operator==(const DropNothing&) const = default;
};
struct DropOpenWith {
    std::string app_id;
    bool operator==(const DropOpenWith&) const = default;
};
struct DropPinAt {
    std::string app_id;
    std::optional<std::string> before;
    bool operator==(const DropPinAt&) const = default;
};
using DropTarget = std::variant<DropNothing, DropOpenWith, DropPinAt>;

inline constexpr std::uint32_t kDropEffectNone = 0, kDropEffectCopy = 1, kDropEffectMove = 2,
                               kDropEffectLink = 4;
std::uint32_t drop_effect(const DropTarget& target);
// The target when its effect is one the drag source allows, else nothing: a drop acts only where
// both meet. Opening needs files too.
DropTarget allowed_drop_target(DropTarget target, std::uint32_t source_allows, bool has_files);

struct DropInput {
    std::vector<ItemRect> layout_items;  // the base layout (shapes)
    std::vector<ItemRect> rects;         // magnified, as drawn
    const std::vector<DockSlot>* slots = nullptr;
    float cursor_along = 0;
    float gap_px = 0;
    const std::vector<std::string>* paths = nullptr;
    const std::vector<std::string>* pinned = nullptr;
    std::string explorer_id;
    // The app id of a tracked window, by handle.
    std::function<std::optional<std::string>(std::int64_t)> window_app_id;
    std::function<bool(std::string_view)> is_app_id;
    std::function<std::optional<std::string>(std::string_view)> resolve_shortcut;
};

// The text when it names an app, else none.
std::optional<std::string> keep_if_app_id(std::optional<std::string> id,
                                          const std::function<bool(std::string_view)>& is_app_id);
// Opening with the app when there is one, else the other target.
DropTarget prefer_open_with(std::optional<std::string> app_id, DropTarget other);

DropTarget resolve_drop_target(const DropInput& in);

}  // namespace vm
