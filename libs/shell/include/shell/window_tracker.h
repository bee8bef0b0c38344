#pragma once
// Which top-level windows are application windows, and which app each belongs to.
#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace vm {

struct TrackedWindow {
    std::string app_id;  // executable path lower-cased, or "shell:AppsFolder\" + AUMID
    HWND hwnd = nullptr;
    bool minimized = false;
};

// Window handle -> app id. Owned by the caller; after a listing it holds exactly the listed windows.
using WindowIdCache = std::unordered_map<HWND, std::string>;

// Application windows in Z order (topmost first). Never fails: a window without an id is left out.
std::vector<TrackedWindow> tracked_windows(WindowIdCache& cache);

// A window's title as the dock keeps it: what fits in 255 units, cut as every text from outside
// (base/text_cut.h), so that no title of any length or stack of marks reaches a painter.
std::string window_title(HWND window);

}  // namespace vm
