#pragma once
// Decisions behind the system flags, apart from where their inputs come from (no windows.h).
#include <cstdint>
#include <optional>
#include <string_view>

namespace vm {

// Windows 11 shell: build 22000 or later, and whenever the build text is missing or is not an
// unsigned decimal number (an optional leading "+" allowed).
bool is_new_shell_build(std::optional<std::string_view> build_text);

// Transparency: never before Windows 11 or in battery saver; otherwise off only when the
// user's "EnableTransparency" reads 0.
bool transparency_allowed(bool new_shell, bool battery_saver, std::optional<uint32_t> enable_transparency);

// Tray level of a Wi-Fi connection (1..4) from its signal bars; unreadable bars count as 5.
uint8_t wifi_level_from_bars(std::optional<uint8_t> bars);

// Master volume after a wheel step, within 0..1.
float stepped_volume_level(float level, float step);

}  // namespace vm
