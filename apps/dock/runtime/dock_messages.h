#pragma once
// The dock's private window messages and timers. Pure, no windows.h.
#include <cstdint>

namespace vm {

inline constexpr unsigned kWmApp = 0x8000;
inline constexpr unsigned WM_APPBAR_CALLBACK = kWmApp + 1;
inline constexpr unsigned WM_TASKBAR_HIDDEN = kWmApp + 2;
inline constexpr unsigned WM_SHELL_CHANGED = kWmApp + 3;
inline constexpr unsigned WM_RECYCLE_BIN_CHANGED = kWmApp + 4;
inline constexpr unsigned WM_DRAG_ENDED = kWmApp + 5;
inline constexpr unsigned WM_DROP_DONE = kWmApp + 6;
inline constexpr unsigned WM_TASKBAR_PINS_CHANGED = kWmApp + 7;
inline constexpr unsigned WM_NETWORK_CHANGED = kWmApp + 8;
inline constexpr unsigned WM_AUDIO_CHANGED = kWmApp + 9;
inline constexpr unsigned WM_PREVIEWS_REPLY = kWmApp + 10;
// From the window poll's thread: the windows changed, read them in full.
inline constexpr unsigned WM_WINDOWS_POLLED = kWmApp + 11;
// From the re-hide worker: the taskbar is hidden again; wParam 1 when the AppBar registration
// was renewed, 0 when Windows refused it.
inline constexpr unsigned WM_TASKBAR_REHIDDEN = kWmApp + 12;
// To the panel window: the quick-settings status changed, rebuild the rows.
inline constexpr unsigned WM_QUICK_STATUS_CHANGED = kWmApp + 31;
// To the panel window from its low-level hooks: close (unless just opened), and a wheel delta.
inline constexpr unsigned WM_PANEL_CLOSE_REQUEST = kWmApp + 32;
inline constexpr unsigned WM_PANEL_SCROLL = kWmApp + 33;
inline constexpr unsigned WM_NOTIFICATIONS_CHANGED = kWmApp + 40;

enum TimerId : unsigned {
    TIMER_RECOMPOSE = 1,
    TIMER_READ_WINDOWS = 2,
    TIMER_HIDE_TASKBAR = 3,
    TIMER_TRIM_MEMORY = 4,
    TIMER_RECYCLE_BIN = 5,
    TIMER_HIDING = 6,
    TIMER_TASKBAR_PINS = 7,
    TIMER_APPBAR = 8,
    TIMER_WINDOW_POLL = 9,
    TIMER_DODGE = 21,
    TIMER_SNAPSHOT = 22,
    TIMER_SNAPSHOT_SOON = 23,
    TIMER_OPENING = 24,
    TIMER_OPENING_TIMEOUT = 25,
};

// Period in milliseconds of a dock timer; 0 for an id that is not one.
inline constexpr unsigned timer_period(unsigned id) {
    switch (id) {
        case TIMER_RECOMPOSE: return 120;
        case TIMER_READ_WINDOWS: return 40;
        case TIMER_HIDE_TASKBAR: return 600;
        case TIMER_TRIM_MEMORY: return 3000;
        case TIMER_RECYCLE_BIN: return 300;
        case TIMER_HIDING: return 300;
        case TIMER_TASKBAR_PINS: return 400;
        case TIMER_APPBAR: return 500;
        case TIMER_WINDOW_POLL: return 1000;
        case TIMER_DODGE: return 120;
        case TIMER_SNAPSHOT: return 2000;
        case TIMER_SNAPSHOT_SOON: return 450;
        case TIMER_OPENING: return 160;
        case TIMER_OPENING_TIMEOUT: return 2500;
        default: return 0;
    }
}

// Without a shell hook the windows are re-read on this slow poll instead.
inline constexpr unsigned kWindowPollPeriod = timer_period(TIMER_WINDOW_POLL);

}  // namespace vm
