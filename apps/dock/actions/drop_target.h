#pragma once
// Files dragged over the dock: what a drop would do at the pointer, the hover that follows the
// drag, and the OLE drop target that turns the drag's calls into the dock's events.
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actions/drop_rules.h"
#include "base/result.h"
#include "bar/geometry.h"

namespace vm {

struct App;

DropTarget resolve_drop_target(const App& app);
// Moves the hover with the pointer (screen point) and answers the drop effect.
Result<std::uint32_t> drag_over(App& app, PointI point);

// The file paths of a data object's file list; empty without one.
std::vector<std::string> read_dropped_paths(IDataObject* data);

}  // namespace vm
