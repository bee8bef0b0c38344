#pragma once
// The pure rules behind the system controls: what the radios, WLAN lists, night-light bytes,
// power status, monitor levels and Bluetooth lists read as. No windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/quick_status.h"

namespace vm {

// Radio kinds and states as Windows numbers them.
inline constexpr int kRadioKindWifi = 1, kRadioKindBluetooth = 3;
inline constexpr int kRadioStateOn = 1, kRadioStateOff = 2;

struct RadioReading {
    std::optional<int> kind;   // none when unreadable
    std::optional<int> state;  // none when unreadable
};

struct RadioStates {
    std::uint8_t airplane_mode = 0;
    TriState wifi = kTriUnknown;
    TriState bluetooth = kTriUnknown;
    bool operator==(const RadioStates&) const = default;
};

// The last radio of a kind decides; a radio found on clears the request. Airplane mode is
// inferred when requested or when Wi-Fi and Bluetooth both exist and are off.
RadioStates infer_radio_states(const std::vector<RadioReading>& radios, bool& airplane_requested);

// One entry of the WLAN available-network list as Windows gives it.
struct WlanEntry {
    std::string ssid;      // raw bytes, at most 32 used
    std::wstring profile;  // up to its NUL, at most 256 units used
    std::uint32_t signal = 0;
    bool secure = false;
};

struct WlanReading {
    std::optional<std::string> current_ssid;  // raw bytes of the connected network
    bool list_read = true;                    // false: the available list could not be read
    std::vector<WlanEntry> entries;
};

// SSID bytes (capped at 32) as UTF-8 text, invalid sequences as U+FFFD.
std::string decode_ssid(std::string_view bytes);
// Hidden networks dropped, duplicates merged, then ordered.
std::vector<WifiNetwork> build_wifi_list(const WlanReading& reading);
// Connected first, then stronger, then by SSID bytes.
void order_wifi_networks(std::vector<WifiNetwork>& list);

// The night-light registry value: on, off or unknown from its length and byte 18.
TriState night_light_from_value(const std::optional<std::vector<std::uint8_t>>& value);

struct PowerReading {
    std::uint8_t ac_line = 255;
    std::uint8_t battery_flag = 128;
    std::uint8_t percent = 255;
    std::uint8_t system_status = 0;
};

struct PowerStatus {
    std::uint8_t power_source = 2;
    bool battery_saver = false;
    std::uint8_t battery_percent = 0;
    bool operator==(const PowerStatus&) const = default;
};

PowerStatus power_from_reading(const std::optional<PowerReading>& reading);

// Brightness levels: a WMI percentage, a DDC/CI reading, and the DDC/CI value for a level.
float wmi_level(std::uint32_t value);
std::optional<float> ddc_level(std::uint32_t minimum, std::uint32_t current, std::uint32_t maximum);
std::uint32_t ddc_value(std::uint32_t minimum, std::uint32_t maximum, float level);

// One paired device as the runtime classes read it.
struct BluetoothReading {
    std::string name;
    std::uint64_t address = 0;
    bool connected = false;
    std::optional<std::uint32_t> major_class;  // classic only; none when unreadable
};

inline constexpr std::uint32_t kMajorClassAudioVideo = 4;

// Classic devices, then Low Energy ones not already listed; nameless and zero-address devices
// dropped; connected first, then by lower-cased name.
std::vector<BluetoothDeviceEntry> build_bluetooth_list(const std::vector<BluetoothReading>& classic,
                                                       const std::vector<BluetoothReading>& low_energy);

// Exactly 12 lower-case hexadecimal digits.
std::string bluetooth_address_text(std::uint64_t address);

// Whether an audio endpoint belongs to the device: its kernel-streaming filter id (lower-cased)
// names the address (stereo profile) or, for a hands-free filter, its friendly name holds the
// device's name (the part a cut name kept).
bool endpoint_belongs(std::string_view filter_id_lower, std::string_view address_text,
                      std::string_view name_lower, std::string_view endpoint_name_lower);

}  // namespace vm
