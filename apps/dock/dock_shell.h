#pragma once
// Shell services the dock's runtime calls: window tracking, taskbar hiding, start with Windows,
// taskbar pins, window state. FIXME: stand-ins until the shell library lands; then this header
// includes the library's own and dock_shell.cpp goes away.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry.h"

namespace vm {

struct TrackedWindow {
    HWND hwnd = nullptr;
    std::string app_id;
    std::wstring title;
    bool minimized = false;
};

struct WindowIdCache {
    std::map<HWND, std::string> ids;
};

std::vector<TrackedWindow> tracked_windows(WindowIdCache& cache);

Status hide_taskbar();
Status restore_taskbar();
std::optional<RectI> visible_window_bounds(HWND window);
bool is_window_hidden(HWND window);

Result<std::vector<std::string>> read_taskbar_pins();

// With a path: start with Windows on for that executable; without: off.
Status apply_autostart(const std::optional<std::wstring>& exe_path);
bool is_packaged_process();
// Packaged start-up task state: 2 enabled, 4 enabled by policy; none when it cannot be read.
std::optional<int> startup_task_state();
void write_autostart_flag(bool on);

bool client_area_animation_enabled();
void trim_working_set();
std::optional<std::wstring> resolve_shortcut(const std::wstring& lnk_path);
// Full Unicode lower-casing of a path.
std::string lower_path(std::string_view text);

}  // namespace vm
