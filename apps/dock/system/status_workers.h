#pragma once
// The quick-settings workers: each runs on a detached thread, does its system calls without the
// QuickStatus lock, stores what it read, and posts WM_QUICK_STATUS_CHANGED to the panel window
// it was started with. The starters answer false when no worker started (no panel window yet,
// or the thread could not be created), so the panel can undo its optimistic store.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/quick_status.h"
#include "system/system_controls.h"

namespace vm {

// What the workers run against: the system, their waits, the panel window to post to, and how a
// worker's thread is started (none: a detached std::thread; false when it could not start).
struct StatusEnvironment {
    SystemControls* controls = nullptr;
    Sleeper* sleeper = nullptr;
    std::function<HWND()> panel_window;
    std::function<bool(std::function<void()>)> start_thread{};
};
// The Windows controls, real sleeps and the dock's panel window.
StatusEnvironment windows_status_environment();
StatusEnvironment current_status_environment();
// Replaces the environment (tests); answers the former one.
StatusEnvironment use_status_environment(StatusEnvironment environment);

// --- Reads and changes shared by the workers ---
RadioStates radio_states();
void set_radio_state(bool only_kind, int kind, bool on);
std::optional<std::vector<WifiNetwork>> wlan_networks();
void wlan_scan();
// WMI first, else DDC/CI; records the backend that answered.
std::optional<float> read_brightness();
std::vector<BluetoothDeviceEntry> query_bluetooth_devices();

// --- Status access of the panel ---
void refresh_wifi_status(bool scan);
void refresh_bluetooth_devices();
void refresh_panel_audio();
bool start_display_status_worker();
bool start_network_status_worker(bool scan);
// The brightness slider: stores the level, puts it into the request slot and starts the one
// brightness worker when none runs.
bool request_panel_brightness(float level);

// --- Spawners and starters of the panel's commands ---
bool spawn_focus_worker(TriState current);
bool spawn_wifi_connect_worker(std::string profile);
bool spawn_bluetooth_device_worker(std::string name, std::uint64_t address, bool connected);
bool start_bluetooth_radio_worker(bool on);
bool start_airplane_mode_worker(bool radios_on);
bool start_wifi_radio_worker(bool on);
bool start_audio_output_worker(std::string endpoint_id);
bool start_bluetooth_devices_worker();

// --- The workers' bodies (each joins the multithreaded apartment) ---
void focus_worker(HWND panel, TriState current);
void bluetooth_radio_worker(HWND panel, bool on);
void airplane_mode_worker(HWND panel, bool radios_on);
void wifi_radio_worker(HWND panel, bool on);
void wifi_connect_worker(HWND panel, std::string profile);
void bluetooth_device_worker(HWND panel, std::string name, std::uint64_t address, bool connected);
void audio_output_worker(HWND panel, std::string endpoint_id);
void bluetooth_devices_worker(HWND panel);
void read_display_status(HWND panel);
void network_status_worker(HWND panel, bool scan);
void brightness_worker();

}  // namespace vm
