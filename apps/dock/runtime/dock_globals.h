#pragma once
// Process-wide values of the dock, set by run_dock, read by callbacks that have no App.
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace vm {

struct DockGlobals {
    std::atomic<HWND> dock_window{nullptr};
    std::atomic<HWND> drop_window{nullptr};
    // Registered message ids, set once; 0 never matches.
    std::atomic<UINT> msg_config_changed{0};
    std::atomic<UINT> msg_notification_open{0};
    std::atomic<UINT> msg_taskbar_created{0};
    std::atomic<UINT> msg_shellhook{0};
    std::atomic<UINT> msg_test_frames{0};  // registered only for the benchmark's switch
    std::atomic<std::uint8_t> ui_language{0};  // 0 not chosen yet, 1 Spanish, 2 English
    std::atomic<std::uint32_t> animation_speed{100};
    std::atomic<bool> shell_hook_registered{false};
    HWINEVENTHOOK hooks[4] = {nullptr, nullptr, nullptr, nullptr};
};

DockGlobals& dock_globals();

// Sets a registered-message cell once; later calls keep the first value.
void set_once(std::atomic<UINT>& cell, UINT value);

}  // namespace vm
