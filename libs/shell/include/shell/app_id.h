#pragma once
// App id rules shared by the window tracker and the taskbar pins (no windows.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

inline constexpr std::string_view kAppsFolderPrefix = "shell:AppsFolder\\";

bool is_apps_folder_id(std::string_view id);

// An executable's id: its full path lower-cased as a whole; an AppsFolder id stays as it is.
std::string app_id_from_path(std::string_view path);

// File Explorer's id, the one text the dock and the settings program both list it under: the
// WINDIR folder followed by "\explorer.exe", made an id as a path is. A folder that is not valid
// text (a lone surrogate) counts as none: it has no UTF-8 form another id could equal.
std::string explorer_id_for(const std::optional<std::wstring>& windir);
// The same from this process's WINDIR.
std::string explorer_id();

// The style rule of a window a taskbar would show: never a tool window; an app window, or an
// unowned window that can be activated.
bool is_taskbar_style(uint32_t ex_style, bool has_owner);

}  // namespace vm
