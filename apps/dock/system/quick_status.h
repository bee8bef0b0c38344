#pragma once
// The one record of system state the dock's panel shows, behind one lock. Workers store into it
// and post; the panel copies it whole. No system call is ever made while the lock is held.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/audio.h"

namespace vm {

// 0 off, 1 on, 2 undetermined (unreadable, or no such device).
using TriState = std::uint8_t;
inline constexpr TriState kTriOff = 0, kTriOn = 1, kTriUnknown = 2;

struct WifiNetwork {
    std::string ssid;
    std::optional<std::string> profile;  // the saved profile name
    std::uint32_t signal = 0;            // 0..100
    bool secure = false;
    bool connected = false;
    bool operator==(const WifiNetwork&) const = default;
};

struct BluetoothDeviceEntry {
    std::string name;
    std::uint64_t address = 0;  // 48-bit, never 0 in the list
    bool connected = false;
    bool audio_device = false;  // classic, major class audio/video: the panel can connect it
    bool low_energy = false;
    bool operator==(const BluetoothDeviceEntry&) const = default;
};

// The panel's other names for these fields: copy_quick_status = read_quick_status,
// refresh_radios_and_networks = refresh_wifi_status, start_network_list_worker =
// start_network_status_worker, remembered_airplane_mode = airplane_requested, the busy device =
// pending_bluetooth_device, "has button" = audio_device, "connects when used" = low_energy,
// "brightness settable" = brightness present, "radios read" = wifi_loaded; the Wi-Fi-list worker
// is network_status_worker.
struct QuickStatus {
    std::optional<std::uint64_t> pending_bluetooth_device;
    std::vector<AudioOutput> audio_outputs;
    std::vector<BluetoothDeviceEntry> bluetooth_devices;
    std::optional<std::vector<WifiNetwork>> wifi_networks;  // absent: not read, or no WLAN interface
    std::optional<float> brightness;                        // 0..1
    float volume = 0;
    bool wifi_loaded = false;
    std::uint8_t airplane_mode = 0;
    TriState wifi_radio = kTriUnknown;
    TriState bluetooth_radio = kTriUnknown;
    bool wired_connected = false;
    bool audio_loaded = false;
    bool muted = false;
    bool display_loaded = false;
    bool devices_loaded = false;
    TriState focus = kTriUnknown;
    TriState night_light = kTriUnknown;
    std::uint8_t power_source = 2;  // 0 on battery, 1 on mains, 2 no battery information
    bool battery_saver = false;
    std::uint8_t battery_percent = 0;
};

// A full copy taken under the lock.
QuickStatus read_quick_status();
// One store: the change runs under the lock and must only assign values.
void store_quick_status(const std::function<void(QuickStatus&)>& change);

// Setters of the panel and the Bluetooth worker, one store each.
void mark_focus_toggled(TriState current);
void set_pending_bluetooth_device(std::uint64_t address);
void store_bluetooth_devices(std::vector<BluetoothDeviceEntry> list);

// The airplane state the user last asked for from the panel; cleared by a read that finds a
// radio on. A plain flag: a lost update only changes the next inference.
std::atomic<bool>& airplane_requested();

// Brightness: which interface answered the last read, and the slider's request slot.
enum class BrightnessBackend : std::uint8_t { Wmi = 0, Ddc = 1, Unknown = 2 };
BrightnessBackend brightness_backend();
void set_brightness_backend(BrightnessBackend backend);

struct BrightnessRequest {
    bool pending = false;
    float level = 0;
};
// Puts a level into the slot; true when the caller must start the worker (it turned
// brightness_worker_running from clear to set).
bool request_brightness(float level);
// Takes the pending level and clears it; none when nothing was pending.
std::optional<float> take_brightness_request();
bool brightness_request_pending();
std::atomic<bool>& brightness_worker_running();

// Tests only: the initial record, and the process-wide slots cleared.
void reset_quick_status_for_tests();

}  // namespace vm
