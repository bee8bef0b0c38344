#pragma once
// Hex colours, the theme presets and the accent contrast rule (pure).
#include <functional>
#include <string>
#include <string_view>

struct IslandColor {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1, alpha not premultiplied
    bool operator==(const IslandColor&) const = default;
};

struct ThemePreset {
    const wchar_t* key;
    const wchar_t* displayName;
    const wchar_t* pillBg;
    const wchar_t* textPrimary;
    const wchar_t* textSecondary;
    const wchar_t* contourBorder;
};
constexpr int kThemePresetCount = 8;
constexpr int kCustomThemeIndex = 8;
const ThemePreset& ThemePresetAt(int index);  // 0..7

IslandColor ParseColorHex(std::wstring text, IslandColor fallback);
int ThemePresetIndex(std::wstring_view name);
// A key left at one of its known defaults (or holding no colour) keeps the preset's colour.
IslandColor ResolveThemeColor(std::wstring_view keyText, std::initializer_list<std::wstring_view> knownDefaults,
                              IslandColor presetColour);
IslandColor EnsureAccentContrast(IslandColor accent, IslandColor background);
IslandColor HslToRgb(double hue, double saturation, double lightness, float alpha);
double RelativeLuminance(IslandColor c);
