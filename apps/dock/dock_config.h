/*
 * Gives the dock its settings record, either by pulling in the configuration library's header when
 * the include path has it or by declaring the same names here. Config holds the main dock's
 * settings and nests the look, the second dock and the tray. Member initializers carry the
 * defaults, and defaulted equality lets two whole records be compared. A record is read from a
 * path, tidied in place and written back through the functions at the end.
 */
#pragma once
// The configuration record as the dock uses it.
#if __has_include("config/config.h")
#include "config/config.h"
#else
// FIXME: stand-in until the configuration library lands; same names as the library's record.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace vm {

enum class DockPosition { Bottom, Top, Left, Right };
enum class Language { Auto, Es, En };
enum class DockSide { Left, Right };

struct Appearance {
    int palette = 0;
    bool transparency = true;
    std::uint32_t opacity = 32;
    std::uint32_t roundness = 36;
    bool shadow = true;
    bool operator==(const Appearance&) const = default;
};

struct DockStyle {
    std::optional<std::string> tint_color;
    bool blur = true;
    int border = 0;
    std::string border_color = "#FFFFFF40";
    std::uint32_t border_width = 1;
    bool sheen = true;
    int indicator = 0;
    std::optional<std::string> indicator_color;
    std::uint32_t indicator_opacity = 100;
    std::uint32_t icon_gap = 12;
    bool operator==(const DockStyle&) const = default;
};

struct SecondDock {
    bool enabled = false;
    DockSide side = DockSide::Left;
    std::vector<std::string> pinned;
    bool follow_main = true;
    std::string theme;
    Appearance appearance;
    DockStyle style;
    std::uint32_t icon_size = 48;
    std::uint32_t dock_padding = 9;
    bool operator==(const SecondDock&) const = default;
};

struct SystemTray {
    bool overflow = true, network = true, volume = true, quick_settings = true, notifications = true;
    bool operator==(const SystemTray&) const = default;
};

struct Config {
    DockPosition position = DockPosition::Bottom;
    Appearance appearance;
    std::uint32_t island_scale = 100;
    bool reduced_motion = false;
    std::vector<std::string> pinned;
    std::vector<std::string> recent;
    // Absent and empty are different states here, and equality keeps them apart.
    std::optional<std::vector<std::string>> taskbar_pins;
    bool auto_hide = false;
    std::uint32_t icon_size = 48;
    std::uint32_t magnified_size = 77;
    bool genie = true;
    bool show_minimized = false;
    bool menu_bar = false;
    bool show_recents = true;
    Language language = Language::En;
    std::uint32_t dock_padding = 9;
    std::string theme;
    DockStyle style;
    std::map<std::string, std::string> icon_overrides;
    bool island_enabled = true;
    SecondDock second_dock;
    SystemTray system_tray;
    bool window_previews = true;
    bool click_shows_windows = true;
    std::uint32_t animation_speed = 100;

    // All values come from the member initializers, so changing an initializer changes what a
    // fresh record holds.
    static Config defaults() { return Config{}; }
    // New members join the comparison by themselves. Lists compare in order, so moving one pinned
    // entry makes two records unequal.
    bool operator==(const Config&) const = default;
};

struct ConfigError {
    std::string text;
    std::string cause;
    std::string display() const { return text; }
};

std::filesystem::path config_path();
// Three outcomes: an error, success without a record, and success with one. Callers must test both
// layers before using the Config.
Result<std::optional<Config>, ConfigError> load_config(const std::filesystem::path& path);
BasicStatus<ConfigError> save_config(const std::filesystem::path& path, const Config& config);
void normalize_config(Config& config);

}  // namespace vm
// Defined only in this branch, so other code can test at compile time which declarations it got.
#define VM_CONFIG_STANDIN 1
#endif
