/*
 * Turns raw readings of radios, networks, power, brightness and Bluetooth into plain values,
 * keeping nothing between calls. Readings that are missing or out of range become unknown, empty,
 * default or clamped results rather than errors. Network names pass through decode_ssid before
 * anything compares them, so duplicates and the connected network are matched on the decoded text.
 * bluetooth_address_text produces lower-case digits, the form endpoint_belongs needs when it looks
 * for an address inside a lower-cased filter id.
 */
#include "system/system_rules.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/text_cut.h"
#include "shell/lower_case.h"

namespace vm {

RadioStates infer_radio_states(const std::vector<RadioReading>& radios, bool& requested) {
    RadioStates out;
    for (const auto& r : radios) {
        // An unreadable state counts as not on, so a radio of known kind reads as off. Unknown is
        // left for a kind that has no radio in the list.
        bool on = r.state && *r.state == kRadioStateOn;
        if (!r.kind) continue;
        if (*r.kind == kRadioKindBluetooth) out.bluetooth = on ? kTriOn : kTriOff;
        if (*r.kind == kRadioKindWifi) out.wifi = on ? kTriOn : kTriOff;
    }
    if (out.wifi == kTriOn || out.bluetooth == kTriOn) {
        // Written back to the caller, so the request does not outlive a radio coming on: if a lone
        // Wi-Fi radio is switched off later, airplane mode stays 0.
        requested = false;
        out.airplane_mode = 0;
    } else {
        // The conditional binds last, so the whole || expression picks 1 or 0. With Wi-Fi off and
        // no Bluetooth radio, the request alone decides.
        out.airplane_mode = requested || (out.wifi == kTriOff && out.bluetooth == kTriOff) ? 1 : 0;
    }
    return out;
}

std::string decode_ssid(std::string_view bytes) {
    // The cap counts raw bytes, so a character straddling byte 32 is split and its remainder is
    // handled as an invalid sequence.
    return cut_for_line_utf8(wide_to_utf8(utf8_to_wide(bytes.substr(0, std::min<std::size_t>(bytes.size(), 32)))));
}

void order_wifi_networks(std::vector<WifiNetwork>& list) {
    // A connected network at signal 20 still precedes an unconnected one at 90. The name breaks
    // ties, so equal signals do not swap places between readings.
    std::stable_sort(list.begin(), list.end(), [](const WifiNetwork& a, const WifiNetwork& b) {
        if (a.connected != b.connected) return a.connected;
        if (a.signal != b.signal) return a.signal > b.signal;
        return a.ssid < b.ssid;
    });
}

std::vector<WifiNetwork> build_wifi_list(const WlanReading& reading) {
    std::vector<WifiNetwork> out;
    // A failed read gives the same empty list as a read that found nothing; list_read is what
    // tells them apart.
    if (!reading.list_read) return out;
    std::optional<std::string> current;
    // Decoded exactly like the entries below, so that a capped or repaired name still compares
    // equal.
    if (reading.current_ssid) current = decode_ssid(*reading.current_ssid);
    for (const auto& e : reading.entries) {
        WifiNetwork n;
        n.ssid = decode_ssid(e.ssid);
        if (n.ssid.empty()) continue;
        std::wstring_view profile = e.profile;
        profile = profile.substr(0, std::min<std::size_t>(profile.size(), 256));
        // The string may carry padding after its NUL. If nothing precedes the NUL, the profile
        // stays unset and a duplicate entry can still supply it.
        if (auto nul = profile.find(L'\0'); nul != std::wstring_view::npos) profile = profile.substr(0, nul);
        if (!profile.empty()) n.profile = wide_to_utf8(profile);
        n.connected = current && *current == n.ssid;
        n.signal = std::min<std::uint32_t>(e.signal, 100);
        n.secure = e.secure;
        auto same = std::find_if(out.begin(), out.end(), [&](const WifiNetwork& w) { return w.ssid == n.ssid; });
        if (same == out.end()) {
            out.push_back(std::move(n));
            continue;
        }
        // Merges into the row already listed: entries of one name with signals 40 and 70 become a
        // single row at 70, connected if either was, with the first profile found.
        same->signal = std::max(same->signal, n.signal);
        same->connected = same->connected || n.connected;
        if (!same->profile) same->profile = n.profile;
    }
    order_wifi_networks(out);
    return out;
}

TriState night_light_from_value(const std::optional<std::vector<std::uint8_t>>& value) {
    // The length test must come first, since it also keeps the read of index 18 within bounds.
    if (!value || value->size() < 24) return kTriUnknown;
    switch ((*value)[18]) {
        case 0x15: return kTriOn;
        case 0x13: return kTriOff;
        default: return kTriUnknown;
    }
}

PowerStatus power_from_reading(const std::optional<PowerReading>& reading) {
    PowerStatus out;
    // Windows reports 128 for no battery and 255 for an unknown status; both have the top bit set,
    // so one test covers them. The defaults returned here have power_source 2.
    if (!reading || (reading->battery_flag & 0x80) || reading->percent > 100) return out;
    out.power_source = reading->ac_line == 1 ? 1 : 0;
    out.battery_saver = reading->system_status == 1;
    out.battery_percent = reading->percent;
    return out;
}

float wmi_level(std::uint32_t value) { return float(std::min<std::uint32_t>(value, 100)) / 100.0f; }

std::optional<float> ddc_level(std::uint32_t minimum, std::uint32_t current, std::uint32_t maximum) {
    // Rejects an empty range, which would divide by zero, and a reversed one, whose unsigned
    // difference would wrap.
    if (minimum >= maximum) return std::nullopt;
    // Compared before subtracting because the values are unsigned: a reading below the minimum
    // would wrap to a huge level. For 10, 35, 60 the result is 25 / 50 = 0.5.
    float above = current < minimum ? 0.0f : float(current - minimum);
    return std::clamp(above / float(maximum - minimum), 0.0f, 1.0f);
}

std::uint32_t ddc_value(std::uint32_t minimum, std::uint32_t maximum, float level) {
    level = std::clamp(level, 0.0f, 1.0f);
    // Inverse of ddc_level, rounded to the nearest step: 10, 60 and 0.5 give 35. The caller must
    // pass minimum <= maximum, as the difference is unsigned.
    return minimum + std::uint32_t(std::lround(double(maximum - minimum) * level));
}

std::vector<BluetoothDeviceEntry> build_bluetooth_list(const std::vector<BluetoothReading>& classic,
                                                       const std::vector<BluetoothReading>& low_energy) {
    std::vector<BluetoothDeviceEntry> out;
    for (const auto& r : classic) {
        if (r.address == 0 || r.name.empty()) continue;
        // An empty major_class compares unequal to the constant, so an unreadable class is not
        // taken for audio.
        out.push_back({cut_for_line_utf8(r.name), r.address, r.connected, r.major_class == kMajorClassAudioVideo, false});
    }
    for (const auto& r : low_energy) {
        if (r.address == 0 || r.name.empty()) continue;
        // Searches the growing output, so it also catches an address repeated within the Low
        // Energy list.
        bool known = std::any_of(out.begin(), out.end(), [&](const BluetoothDeviceEntry& e) { return e.address == r.address; });
        if (!known) out.push_back({cut_for_line_utf8(r.name), r.address, r.connected, false, true});
    }
    std::vector<std::pair<std::string, BluetoothDeviceEntry>> keyed;
    keyed.reserve(out.size());
    // Lower-cases each name once instead of at every comparison. std::move is only a cast here, so
    // the name is read before the entry is moved from.
    for (auto& e : out) keyed.emplace_back(unicode_lower(e.name), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.connected != b.second.connected) return a.second.connected;
        return a.first < b.first;
    });
    out.clear();
    for (auto& [key, e] : keyed) out.push_back(std::move(e));
    return out;
}

std::string bluetooth_address_text(std::uint64_t address) {
    static constexpr char digits[] = "0123456789abcdef";
    // Filled from the right, lowest four bits first; the preset zeros and fixed length keep 0x1f
    // as 00000000001f. Bits above the low 48 are ignored.
    std::string out(12, '0');
    for (int i = 11; i >= 0; --i) {
        out[std::size_t(i)] = digits[address & 0xF];
        address >>= 4;
    }
    return out;
}

bool endpoint_belongs(std::string_view filter_id_lower, std::string_view address_text, std::string_view name_lower,
                      std::string_view endpoint_name_lower) {
    // Such a filter is decided by the address alone, with no fallback to the name. The hands-free
    // marker tested below does not contain this text, so it never enters this branch.
    if (filter_id_lower.find("bthenum") != std::string_view::npos)
        return filter_id_lower.find(address_text) != std::string_view::npos;
    // The list keeps a device's name cut: a cut name matches by the part it kept.
    constexpr std::string_view kCutSign = "\xE2\x80\xA6";
    if (name_lower.ends_with(kCutSign)) name_lower.remove_suffix(kCutSign.size());
    // The empty check matters because an empty string is found in every string, so a nameless
    // device would match every hands-free endpoint.
    return filter_id_lower.find("bthhfenum") != std::string_view::npos && !name_lower.empty() &&
           endpoint_name_lower.find(name_lower) != std::string_view::npos;
}

}  // namespace vm
