#pragma once
// The applications pinned to the Windows taskbar, in its order.
#include <optional>
#include <string>
#include <vector>

namespace vm {

// App ids of the Windows taskbar pins: lower-cased executable paths and "shell:AppsFolder\" ids.
// None when the Taskband "Favorites" value cannot be read or APPDATA is missing. COM must be
// initialised on the calling thread.
std::optional<std::vector<std::string>> read_taskbar_pins();

}  // namespace vm
