/*
 * Checks how resolve_theme turns a palette, style overrides, the system's light or dark setting
 * and the transparency switch into the final colours. The palette gives the base, a tint or a
 * style colour that parses replaces its part, and opacity then sets the alpha. Colours are
 * compared as Argb with alpha first, while style strings put alpha last.
 */
#include <gtest/gtest.h>

#include "bar/dock_theme.h"

namespace vm {
namespace {

// Only the System palette follows system_light: Dark stays dark with it set, Light stays light
// without it. Transparency changes more than alpha for some palettes: dark goes from 2C2C2E when
// opaque to 1C1C1E.
TEST(Theme, Palettes) {
    struct Case {
        ThemePalette palette;
        bool system_light, transparent;
        Argb background;
        bool light_palette, dark_foreground;
    };
    const Case cases[] = {
        {ThemePalette::System, false, true, {81, 0x1C, 0x1C, 0x1E}, false, false},
        {ThemePalette::System, true, true, {81, 0xFF, 0xFF, 0xFF}, true, true},
        {ThemePalette::Light, false, false, {255, 0xE2, 0xE2, 0xE4}, true, true},
        {ThemePalette::Dark, true, false, {255, 0x2C, 0x2C, 0x2E}, false, false},
        {ThemePalette::Nord, false, true, {81, 0x2E, 0x34, 0x40}, false, false},
        {ThemePalette::Porcelain, false, false, {255, 0xF5, 0xF6, 0xF8}, true, true},
        {ThemePalette::Midnight, true, false, {255, 0x12, 0x1B, 0x30}, false, false},
        {ThemePalette::Obsidian, false, false, {255, 0x08, 0x08, 0x0A}, false, false},
        {ThemePalette::Graphite, false, true, {81, 0x1C, 0x1C, 0x1E}, false, false},
        {ThemePalette::Slate, false, false, {255, 0x11, 0x17, 0x21}, false, false},
        {ThemePalette::Evergreen, false, false, {255, 0x0C, 0x15, 0x12}, false, false},
        {ThemePalette::Espresso, false, false, {255, 0x1A, 0x15, 0x12}, false, false},
        {ThemePalette::Plum, false, false, {255, 0x16, 0x11, 0x1C}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.palette));
        PictureAppearance ap;
        ap.palette = c.palette;
        DockTheme t = resolve_theme(ap, PictureStyle{}, c.system_light, c.transparent);
        EXPECT_EQ(t.background, c.background);  // opacity 32 -> floor(81.6)
        EXPECT_EQ(t.light_palette, c.light_palette);
        EXPECT_EQ(t.dark_foreground, c.dark_foreground);
        EXPECT_EQ(t.transparent, c.transparent);
        // The shadow's strength follows the palette's lightness, not the transparency.
        EXPECT_EQ(t.shadow.a, c.light_palette ? 56 : 96);
        EXPECT_EQ(t.border, (Argb{0x40, 255, 255, 255}));
    }
}

// st is carried from step to step, so each one starts with the overrides left by the last.
TEST(Theme, TintAndIndicator) {
    PictureAppearance ap;
    ap.palette = ThemePalette::Light;
    PictureStyle st;
    st.tint_color = "#102030";
    DockTheme t = resolve_theme(ap, st, false, true);
    // A dark tint on the light palette: light foreground, labels keep the light style.
    EXPECT_TRUE(t.light_palette);
    EXPECT_FALSE(t.dark_foreground);
    EXPECT_EQ(t.hairline, (Argb{64, 255, 255, 255}));
    EXPECT_EQ(t.indicator, (Argb{255, 0xEC, 0xEC, 0xF0}));
    EXPECT_EQ(t.background.r, 0x10);

    st.tint_color = "#12345";  // does not parse: ignored
    EXPECT_TRUE(resolve_theme(ap, st, false, true).dark_foreground);

    st.tint_color.reset();
    st.indicator_opacity = 3;  // acts as 10
    // The indicator's alpha comes from its opacity setting, and the 80 in this string is dropped:
    // 10 % of 255 is 25.5, rounded to 26, whereas the background's alpha is rounded down. The
    // border has no such setting and keeps its 44.
    st.indicator_color = "#ff000080";
    st.border_color = "#11223344";
    t = resolve_theme(ap, st, false, true);
    EXPECT_EQ(t.indicator, (Argb{26, 255, 0, 0}));
    EXPECT_EQ(t.border, (Argb{0x44, 0x11, 0x22, 0x33}));

    // Switching the shadow off clears the whole colour, not just its alpha.
    ap.shadow = false;
    EXPECT_EQ(resolve_theme(ap, st, false, true).shadow, (Argb{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vm
