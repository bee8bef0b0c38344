/*
 * Turns the look settings into final colours in layers. The palette first picks a light or dark
 * branch with its defaults, then a fixed palette colour and after it a valid tint may replace the
 * base. Foreground contrast is worked out again from the replaced base, and the indicator comes
 * last because its default depends on that result.
 */
#include "bar/dock_theme.h"

#include <algorithm>
#include <cmath>

namespace vm {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Rgb { std::uint8_t r, g, b; };

// Base colours of the palettes that replace the branch's base colour.
std::optional<Rgb> palette_base(ThemePalette p) {
    // System, Light and Dark have no fixed colour and keep the base of their branch.
    switch (p) {
    case ThemePalette::Midnight: return Rgb{0x12, 0x1B, 0x30};
    case ThemePalette::Obsidian: return Rgb{0x08, 0x08, 0x0A};
    case ThemePalette::Graphite: return Rgb{0x1C, 0x1C, 0x1E};
    case ThemePalette::Slate: return Rgb{0x11, 0x17, 0x21};
    case ThemePalette::Nord: return Rgb{0x2E, 0x34, 0x40};
    case ThemePalette::Evergreen: return Rgb{0x0C, 0x15, 0x12};
    case ThemePalette::Espresso: return Rgb{0x1A, 0x15, 0x12};
    case ThemePalette::Plum: return Rgb{0x16, 0x11, 0x1C};
    case ThemePalette::Porcelain: return Rgb{0xF5, 0xF6, 0xF8};
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<Argb> parse_colour(std::string_view t) {
    if ((t.size() != 7 && t.size() != 9) || t[0] != '#') return std::nullopt;
    std::uint8_t v[4] = {0, 0, 0, 255};
    // Each round reads one pair of digits after the "#": i = 0, 2, 4 fill red, green and blue, and
    // i = 6 fills alpha in the long form. "#FFFFFF40" gives alpha 64 and white.
    for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
        const int hi = hex_digit(t[i + 1]);
        const int lo = i + 2 < t.size() ? hex_digit(t[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Argb{v[3], v[0], v[1], v[2]};
}

DockTheme resolve_theme(const PictureAppearance& ap, const PictureStyle& st, bool system_light,
                        bool transparency_allowed) {
    DockTheme th;
    th.transparent = transparency_allowed && ap.transparency;

    bool light = false;
    switch (ap.palette) {
    case ThemePalette::System: light = system_light; break;
    case ThemePalette::Light:
    case ThemePalette::Porcelain: light = true; break;
    default: light = false; break;
    }

    Rgb base{};
    std::uint8_t shadow_alpha = 0;
    if (light) {
        base = th.transparent ? Rgb{0xFF, 0xFF, 0xFF} : Rgb{0xE2, 0xE2, 0xE4};
        shadow_alpha = 56;
        th.hairline = {56, 0, 0, 0};
        th.light_palette = th.dark_foreground = true;
    } else {
        base = th.transparent ? Rgb{0x1C, 0x1C, 0x1E} : Rgb{0x2C, 0x2C, 0x2E};
        shadow_alpha = 96;
        th.hairline = {64, 255, 255, 255};
        th.light_palette = th.dark_foreground = false;
    }
    const std::optional<Rgb> fixed = palette_base(ap.palette);
    if (fixed) base = *fixed;

    std::optional<Argb> tint;
    if (st.tint_color) tint = parse_colour(*st.tint_color);
    // The tint wins over the palette, but its own alpha is dropped; text that doesn't parse counts
    // as no tint.
    if (tint) base = {tint->r, tint->g, tint->b};

    if (fixed || tint) {
        // Weighted brightness from 0 to 255. Nord comes to about 52 and gets a light foreground,
        // Porcelain to about 246 and gets a dark one. light_palette and the shadow strength still
        // follow the branch, even under a tint of opposite brightness.
        const float lum = 0.2126f * base.r + 0.7152f * base.g + 0.0722f * base.b;
        th.dark_foreground = lum > 150.0f;
        th.hairline = th.dark_foreground ? Argb{56, 0, 0, 0} : Argb{64, 255, 255, 255};
    }

    std::uint8_t bg_alpha = 255;
    if (th.transparent) {
        // Capped at 100 so the result fits a byte; the default 32 gives 8160 / 100 = 81. Without
        // transparency the background stays opaque whatever the opacity says.
        const std::uint32_t op = std::min<std::uint32_t>(ap.opacity, 100);
        bg_alpha = static_cast<std::uint8_t>(op * 255 / 100);
    }
    th.background = {bg_alpha, base.r, base.g, base.b};
    th.shadow = ap.shadow ? Argb{shadow_alpha, 0, 0, 0} : Argb{0, 0, 0, 0};
    th.border = parse_colour(st.border_color).value_or(Argb{64, 255, 255, 255});

    // The floor of 10 keeps the indicator from vanishing; 50 gives 127.5, rounded to 128.
    const float op = std::clamp(static_cast<float>(st.indicator_opacity), 10.0f, 100.0f);
    const auto ind_alpha = static_cast<std::uint8_t>(std::lround(op / 100.0f * 255.0f));
    std::optional<Argb> ind;
    if (st.indicator_color) ind = parse_colour(*st.indicator_color);
    // A custom colour supplies only red, green and blue, as alpha comes from the opacity setting.
    // With none, or one that doesn't parse, the indicator contrasts with the background.
    if (ind) th.indicator = {ind_alpha, ind->r, ind->g, ind->b};
    else if (th.dark_foreground) th.indicator = {ind_alpha, 0x2C, 0x2C, 0x30};
    else th.indicator = {ind_alpha, 0xEC, 0xEC, 0xF0};
    return th;
}

}  // namespace vm
