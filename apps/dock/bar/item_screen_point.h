#pragma once
// The screen rectangle a window animation flies into for an app: its slot's base rectangle,
// shaped to the window's aspect ratio. Pure, no windows.h.
#include <optional>
#include <string_view>
#include <vector>

#include "bar/dock_slots.h"
#include "bar/layout.h"

namespace vm {

// None without a layout, without a slot of the id (separators skipped, the first match counts)
// or when the slot lies beyond the base layout. aspect = width / height.
std::optional<ScreenRect> item_screen_point(const DockGeometry& geometry, const std::vector<DockSlot>& slots,
                                            bool laid_out, std::string_view app_id, float aspect);

}  // namespace vm
