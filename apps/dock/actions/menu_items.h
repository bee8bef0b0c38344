#pragma once
// The entries of the dock's context menus and where a menu opens. Pure: the caller reads the
// windows, documents and names beforehand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bar/dock_slots.h"
#include "bar/layout.h"
#include "runtime/dock_services.h"

namespace vm {

// Command ids of the menu entries.
namespace menu_command {
inline constexpr std::uint32_t kHeading = 0, kOpen = 1, kPin = 2, kShowInExplorer = 3, kCloseWindows = 4,
                               kQuit = 6, kToggleHiding = 7, kCloseMinimized = 8, kSettings = 9,
                               kAddTaskbarPins = 10, kRunAsAdministrator = 11, kShowDesktop = 12,
                               kMoveToOtherDock = 13, kEndTask = 14, kWebsite = 15, kFeedback = 16,
                               kFirstWindow = 100, kFirstDocument = 200;
inline constexpr std::size_t kMaxWindows = 12;
}  // namespace menu_command

// Every "&" doubled, so names and titles show it instead of making an accelerator.
std::string escape_menu_text(std::string_view text);

// An id that is a file-system path: neither "shell:" nor "::" in front (shorter than two bytes
// counts as a path).
bool is_path_id(std::string_view id);

struct ItemMenuInput {
    DockSlotKind kind = DockSlotKind::Application;
    std::string id;
    std::vector<std::string> window_titles;  // one per window, in order; empty = no entry
    std::vector<std::pair<std::string, std::string>> recent;  // name, path
    std::string display_name;                // trimmed by the builder
    bool pinned = false;                     // the id is in the model's pins, byte for byte
    bool is_explorer = false;
    bool side_dock = false;
    bool second_dock_enabled = false;
    bool endable = false;  // some window's process may be ended
};

std::vector<MenuItem> item_menu_items(const ItemMenuInput& in);
std::vector<MenuItem> dock_menu_items(bool auto_hide);

// The menu's anchor on the screen: the menu's bottom centre. item: the magnified rectangle of
// the item, none for the dock's own menu.
ScreenPoint menu_anchor(DockEdge edge, const std::optional<ItemRect>& item, float thickness, float gap_px,
                        float cursor_along, ScreenPoint bar_origin);

}  // namespace vm
