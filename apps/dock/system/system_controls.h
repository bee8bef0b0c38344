#pragma once
// The system calls behind the quick-settings status, as one interface: the real Windows one
// (system_controls_win.cpp) and a scripted fake in tests. Every call blocks its thread and runs
// on a worker that joined the multithreaded apartment, never on the UI thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/audio.h"
#include "shell/network_state.h"
#include "system/system_rules.h"

namespace vm {

// What a radio answered to a change.
enum class RadioAnswer : std::uint8_t { Allowed, Refused, Failed };

struct DdcReading {
    std::uint32_t minimum = 0, current = 0, maximum = 0;
};

// One audio endpoint with the kernel-streaming filter it belongs to.
struct EndpointFilter {
    std::wstring filter_id;     // as reported
    std::string endpoint_name;  // friendly name, empty when unreadable
};

class SystemControls {
public:
    virtual ~SystemControls() = default;

    // Radios (Windows.Devices.Radios): empty when the class or a call fails.
    virtual std::vector<RadioReading> list_radios() = 0;
    // One answer per radio touched; with only_kind, radios of other or unreadable kinds are skipped.
    virtual std::vector<RadioAnswer> set_radios(bool only_kind, int kind, bool on) = 0;

    // Native Wi-Fi on the first interface: none without the service or an interface.
    virtual std::optional<WlanReading> read_wlan() = 0;
    virtual void wlan_scan() = 0;
    virtual void wlan_connect(const std::wstring& profile) = 0;
    virtual NetworkState network_connection_state() = 0;

    // Brightness: WMI's current percentage, the first physical monitor whose DDC/CI reading
    // has minimum < maximum, and the two ways of setting it.
    virtual std::optional<std::uint32_t> wmi_brightness() = 0;
    virtual std::optional<DdcReading> ddc_brightness() = 0;
    virtual bool set_brightness_wmi(float level) = 0;
    virtual void set_monitor_brightness_ddc(float level) = 0;

    // The night-light registry value; none when it cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> night_light_value() = 0;
    virtual std::optional<PowerReading> power_status() = 0;

    // Focus: 2 when unsupported or unreadable; the toggle answers whether Windows took it.
    virtual TriState focus_session_active() = 0;
    virtual bool toggle_focus(bool end_session) = 0;

    // Audio: the outputs, the master volume, and making an endpoint the default (silent).
    virtual std::vector<AudioOutput> audio_output_devices() = 0;
    virtual std::optional<MasterVolume> master_volume_state() = 0;
    virtual void set_default_output(const std::wstring& endpoint_id) = 0;

    // Bluetooth: paired classic and Low Energy devices, the audio endpoints with their filters
    // (none when the enumerator or the list fails), and the one-shot request to a filter
    // (false when it could not be sent).
    virtual std::vector<BluetoothReading> classic_bluetooth_devices() = 0;
    virtual std::vector<BluetoothReading> low_energy_bluetooth_devices() = 0;
    virtual std::optional<std::vector<EndpointFilter>> audio_endpoint_filters() = 0;
    virtual bool send_bluetooth_audio_request(const std::wstring& filter_id, bool disconnect) = 0;
};

// The worker threads' waits, so tests can see them without waiting.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds delay) = 0;
};

SystemControls& windows_system_controls();
Sleeper& thread_sleeper();

}  // namespace vm
