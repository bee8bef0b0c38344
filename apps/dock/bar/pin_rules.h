#pragma once
// Which pins the dock drops because their target has gone. A pin goes only when its target
// is plainly missing (file or path not found); a target that cannot be read for another
// reason (access denied, a locked or absent drive) keeps its pin. Pure; no windows.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

enum class PinTarget : std::uint8_t { Present, Missing, Unknown };

// Win32 error or HRESULT of a failed look-up of a pin's target.
PinTarget pin_target_from_error(std::uint32_t error);

// The pins to remove, in their order.
std::vector<std::string> pins_to_prune(const std::vector<std::string>& pinned,
                                       const std::function<PinTarget(const std::string&)>& check);

// Whether an id names a file-system path the dock can look at ("c:\..." or "\\server\...").
bool is_path_pin(const std::string& id);

// The check on the real file system (pin_rules_win.cpp).
PinTarget check_pin_target(const std::string& id);

}  // namespace vm
