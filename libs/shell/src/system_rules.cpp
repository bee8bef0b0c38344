/*
 * Pure rules over values the caller has already read, where missing or unreadable build text
 * counts as the new shell.
 */
#include "shell/system_rules.h"

#include <algorithm>

namespace vm {

bool is_new_shell_build(std::optional<std::string_view> build_text) {
    if (!build_text) return true;
    std::string_view s = *build_text;
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return true;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return true;
        n = n * 10 + static_cast<uint64_t>(c - '0');
        // Tested at each digit, so a long number can't wrap n around.
        if (n > UINT32_MAX) return true;
    }
    return n >= 22000;
}

bool transparency_allowed(bool new_shell, bool battery_saver, std::optional<uint32_t> enable_transparency) {
    if (!new_shell || battery_saver) return false;
    return !(enable_transparency && *enable_transparency == 0);
}

uint8_t wifi_level_from_bars(std::optional<uint8_t> bars) {
    unsigned b = std::min<unsigned>(bars.value_or(5), 5);
    // Bars 0 to 5 give levels 1, 1, 2, 3, 4, 4: for 3, (12 + 4) / 5 = 3. Missing bars count as 5.
    unsigned level = (4 * b + 4) / 5;  // ceil(4b / 5)
    return static_cast<uint8_t>(std::max(1u, level));
}

float stepped_volume_level(float level, float step) { return std::clamp(level + step, 0.0f, 1.0f); }

}  // namespace vm
