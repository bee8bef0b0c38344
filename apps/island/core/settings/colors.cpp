/*
 * Turns colour texts into IslandColor values, picks between a user's colour and a preset's, and
 * adjusts an accent until it stands out from its background. ParseColorHex is the base of the
 * theme half, where ResolveThemeColor uses it for the key and for the defaults it compares with.
 * The accent half works in hue, saturation and lightness and measures each try by relative
 * luminance. Nothing here keeps state.
 */
#include "settings/colors.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace {

// The position in this table is the theme's number: BuildIslandSettings stores it as
// "ColorThemeV2" and ThemePresetIndex returns fixed positions for some names. Reordering the rows
// would therefore change the theme of existing users.
constexpr ThemePreset kPresets[kThemePresetCount] = {
    {L"obsidian", L"Obsidian (Default)", L"#08080A", L"#FFFFFF", L"#9B9BA5", L"#1E1E22"},
    {L"graphite", L"Graphite", L"#1C1C1E", L"#FFFFFF", L"#A8A8AE", L"#323236"},
    {L"slate", L"Slate", L"#111721", L"#E9EEF6", L"#92A2B8", L"#232C3A"},
    {L"nord", L"Nord", L"#2E3440", L"#ECEFF4", L"#A7B0C0", L"#3B4252"},
    {L"evergreen", L"Evergreen", L"#0C1512", L"#E4F1EA", L"#8CAE9D", L"#1A2A23"},
    {L"espresso", L"Espresso", L"#1A1512", L"#F6EEE7", L"#B7A395", L"#2E2420"},
    {L"plum", L"Plum", L"#16111C", L"#F1EAF6", L"#AC9BB9", L"#281F33"},
    {L"porcelain", L"Porcelain (Light)", L"#F5F6F8", L"#14161A", L"#5B6270", L"#D8DBE1"},
};

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

// Undoes the sRGB transfer curve, since luminance has to be summed from linear light.
double Linear(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The WCAG contrast ratio, from 1 for equal luminances to 21 for black and white; the order of the
// arguments does not matter.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

const ThemePreset& ThemePresetAt(int index) { return kPresets[std::clamp(index, 0, kThemePresetCount - 1)]; }

// Takes 3, 4, 6 or 8 hex digits with an optional '#', alpha last and opaque when absent. Any other
// length, a bad digit or blank text gives `fallback` whole, never a partly read colour.
IslandColor ParseColorHex(std::wstring text, IslandColor fallback) {
    const std::wstring_view blanks = L" \t\r\n";
    size_t b = text.find_first_not_of(blanks);
    if (b == std::wstring::npos) return fallback;
    size_t e = text.find_last_not_of(blanks);
    std::wstring_view t = std::wstring_view(text).substr(b, e - b + 1);
    if (!t.empty() && t[0] == L'#') t.remove_prefix(1);
    if (t.size() != 3 && t.size() != 4 && t.size() != 6 && t.size() != 8) return fallback;
    int v[8];
    for (size_t i = 0; i < t.size(); ++i) {
        v[i] = HexDigit(t[i]);
        if (v[i] < 0) return fallback;
    }
    int ch[4] = {0, 0, 0, 255};
    if (t.size() >= 6) {
        for (size_t i = 0; i < t.size() / 2; ++i) ch[i] = v[2 * i] * 16 + v[2 * i + 1];
    } else {
        // Times 17 doubles the digit: 8 becomes 136, which is 0x88, and F becomes 255.
        for (size_t i = 0; i < t.size(); ++i) ch[i] = v[i] * 17;
    }
    return {ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, ch[3] / 255.0f};
}

// Returns 0 to 7 for a preset, kCustomThemeIndex for "custom" and -1 for an unknown or empty name,
// so callers must check the range before they use it as a table index.
int ThemePresetIndex(std::wstring_view name) {
    for (int i = 0; i < kThemePresetCount; ++i) {
        if (SameText(name, kPresets[i].key)) return i;
    }
    if (SameText(name, L"custom")) return kCustomThemeIndex;
    if (SameText(name, L"oled-black")) return 0;
    if (SameText(name, L"fluent") || SameText(name, L"mica") || SameText(name, L"dark-gray")) return 1;
    if (SameText(name, L"midnight-blue")) return 2;
    if (SameText(name, L"deep-purple")) return 6;
    return -1;
}

IslandColor ResolveThemeColor(std::wstring_view keyText, std::initializer_list<std::wstring_view> knownDefaults,
                              IslandColor presetColour) {
    if (keyText.empty()) return presetColour;
    const IslandColor none{};
    IslandColor c = ParseColorHex(std::wstring(keyText), none);
    // The all-zero colour stands for "no colour", so a key of #00000000 gives the preset's colour
    // just as unreadable text does.
    if (c == none) return presetColour;
    for (std::wstring_view d : knownDefaults) {
        // Compares parsed colours, not texts, so "#fff" matches the default "#FFFFFF".
        if (ParseColorHex(std::wstring(d), none) == c) return presetColour;
    }
    return c;
}

IslandColor HslToRgb(double hue, double s, double l, float alpha) {
    double h = std::fmod(hue, 360.0);
    // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330.
    if (h < 0) h += 360.0;
    h /= 360.0;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    if (s <= 0.00001) return {float(l), float(l), float(l), alpha};
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    auto channel = [&](double t) {
        // The callers pass the hue shifted by a third of a turn either way, so one wrap is enough
        // to bring it back to 0..1.
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        double v;
        if (t < 1.0 / 6) v = p + (q - p) * 6 * t;
        else if (t < 0.5) v = q;
        else if (t < 2.0 / 3) v = p + (q - p) * (2.0 / 3 - t) * 6;
        else v = p;
        return float(std::clamp(v, 0.0, 1.0));
    };
    return {channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3), alpha};
}

double RelativeLuminance(IslandColor c) {
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

// Keeps the hue and alpha and moves the lightness in steps of 0.02, up on a dark background and
// down on a light one, until the contrast reaches 3. It also stops at a lightness limit, so a
// ratio of 3 is not guaranteed. Black on #08080A climbs from 0 to 0.38.
IslandColor EnsureAccentContrast(IslandColor accent, IslandColor background) {
    double r = std::clamp<double>(accent.r, 0, 1), g = std::clamp<double>(accent.g, 0, 1),
           b = std::clamp<double>(accent.b, 0, 1);
    double M = std::max({r, g, b}), m = std::min({r, g, b});
    double L = (M + m) / 2, d = M - m, hue = 0, sat = 0;
    if (d > 0.00001) {
        double sector;
        if (r == M) sector = (g - b) / d + (g < b ? 6 : 0);
        else if (g == M) sector = (b - r) / d + 2;
        else sector = (r - g) / d + 4;
        hue = sector * 60;
        if (hue < 0) hue += 360;
        if (hue >= 360) hue -= 360;
        sat = L > 0.5 ? d / (2 - M - m) : d / (M + m);
    }
    const double B = RelativeLuminance(background);
    const bool dark = B < 0.45;
    // The start is bounded even when the contrast already suffices: a white accent on a dark
    // background comes out at lightness 0.85.
    double l = dark ? std::min(L, 0.85) : std::max(L, 0.15);
    const double step = dark ? 0.02 : -0.02;
    const double limit = dark ? 0.95 : 0.06;
    // Weak tints are raised to 0.35 so that they still read as a colour, while near greys stay
    // grey.
    double s = (sat > 0.01 && sat < 0.35) ? 0.35 : sat;
    IslandColor result = HslToRgb(hue, s, l, accent.a);
    while (Contrast(RelativeLuminance(result), B) < 3 && (dark ? l < limit : l > limit)) {
        l += step;
        result = HslToRgb(hue, s, l, accent.a);
    }
    return result;
}
