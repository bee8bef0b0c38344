#pragma once
// The dock's colours from the palette, tint and style, and the system's light theme and
// transparency switch. Pure; no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

// Same order as the configuration's palettes, borders and indicator shapes.
enum class ThemePalette : std::uint8_t {
    System, Light, Dark, Midnight, Obsidian, Graphite, Slate, Nord, Evergreen, Espresso, Plum,
    Porcelain
};
enum class ThemeBorder : std::uint8_t { Glass, Solid, None };
enum class ThemeIndicator : std::uint8_t { Dot, Bar, Line };

// The look settings of one dock as the picture needs them.
struct PictureAppearance {
    ThemePalette palette = ThemePalette::System;
    bool transparency = true;
    std::uint32_t opacity = 32;
    std::uint32_t roundness = 36;
    bool shadow = true;
    bool operator==(const PictureAppearance&) const = default;
};

struct PictureStyle {
    std::optional<std::string> tint_color;
    bool blur = true;
    ThemeBorder border = ThemeBorder::Glass;
    std::string border_color = "#FFFFFF40";
    std::uint32_t border_width = 1;
    bool sheen = true;
    ThemeIndicator indicator = ThemeIndicator::Dot;
    std::optional<std::string> indicator_color;
    std::uint32_t indicator_opacity = 100;
    std::uint32_t icon_gap = 12;
    bool operator==(const PictureStyle&) const = default;
};

// Composition colour: A, R, G, B.
struct Argb {
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    bool operator==(const Argb&) const = default;
};

struct DockTheme {
    bool light_palette = false;
    bool dark_foreground = false;
    bool transparent = false;
    Argb background, hairline, shadow, border, indicator;
    bool operator==(const DockTheme&) const = default;
};

// "#RRGGBB" or "#RRGGBBAA"; alpha 255 for the short form.
std::optional<Argb> parse_colour(std::string_view text);

DockTheme resolve_theme(const PictureAppearance& appearance, const PictureStyle& style,
                        bool system_light, bool transparency_allowed);

}  // namespace vm
