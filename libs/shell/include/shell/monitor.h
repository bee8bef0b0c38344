#pragma once
// The primary monitor's geometry, as the whole dock uses it. No windows.h.
#include <optional>

#include "base/screen_rect.h"

namespace vm {

// The primary monitor: its rectangle, its work area and its effective DPI / 96.
struct MonitorInfo {
    ScreenRect monitor;
    ScreenRect work;
    float scale = 1;
    bool operator==(const MonitorInfo&) const = default;
};

// None when Windows cannot say; the scale is 1 when the DPI cannot be read.
std::optional<MonitorInfo> primary_monitor_info();

// A process whose windows see the display, DPI and work-area messages can keep the reading (three
// calls into the window system each time otherwise): once kept, primary_monitor_info answers from
// it until forget_monitor_info, which those messages call. Off by default.
void keep_monitor_info(bool keep);
void forget_monitor_info();

}  // namespace vm
