#pragma once
// The content rule of the taskbar-original file (no windows.h).
#include <string_view>

namespace vm {

inline constexpr char kTaskbarOriginalFile[] = "taskbar-original";

// The taskbar was on auto-hide exactly when the trimmed text is "1".
bool taskbar_original_auto_hide(std::string_view text);

}  // namespace vm
