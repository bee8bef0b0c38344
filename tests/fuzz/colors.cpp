// island.ini's colours: hex texts, theme names and the accent's contrast with the pill. Every
// colour read or made stays within 0..1.
#include "settings/colors.h"
#include "fuzz_support.h"

namespace {

// A NaN fails both comparisons, so it counts as out of range and is caught too.
bool InRange(const IslandColor& c) {
    auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    return unit(c.r) && unit(c.g) && unit(c.b) && unit(c.a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::wstring accentText = ConsumeUnits(p, 32);
    const std::wstring backgroundText = ConsumeUnits(p, 32);
    const std::wstring themeName = ConsumeUnits(p, 32);
    // The fallback lies within 0..1 itself, so text that cannot be read as a colour still has to
    // pass the range checks.
    const IslandColor fallback{0.5f, 0.5f, 0.5f, 1.0f};
    const IslandColor accent = ParseColorHex(accentText, fallback);
    const IslandColor background = ParseColorHex(backgroundText, fallback);
    FUZZ_CHECK(InRange(accent) && InRange(background));
    const int preset = ThemePresetIndex(themeName);
    FUZZ_CHECK(preset >= -1 && preset <= kCustomThemeIndex);  // -1: not a theme's name
    // An unknown name uses preset 0, and the remainder keeps every other index, the custom theme's
    // included, below kThemePresetCount.
    const ThemePreset& theme = ThemePresetAt(preset < 0 ? 0 : preset % kThemePresetCount);
    const IslandColor resolved =
        ResolveThemeColor(accentText, {theme.pillBg, theme.textPrimary}, ParseColorHex(theme.pillBg, fallback));
    FUZZ_CHECK(InRange(resolved));
    // Both inputs were checked above, so a failure after this call comes from the contrast
    // adjustment itself.
    const IslandColor contrast = EnsureAccentContrast(accent, background);
    FUZZ_CHECK(InRange(contrast));
    (void)RelativeLuminance(contrast);
    return 0;
}
