// The drawn pictures of dock items, read back offscreen: status glyphs, the default Start glyph
// and the tray glyphs in both colours.
#include <gtest/gtest.h>

#include "bar/item_cache.h"
#include "bar/item_rules.h"
#include "dock/comp/gfx.h"
#include "panel/status_glyph.h"

namespace vm {
namespace {

using comp_test::alpha;
using comp_test::blue;
using comp_test::gfx;
using comp_test::green;
using comp_test::red;

comp::Pixels render_brush(std::shared_ptr<comp::Brush> brush, std::uint32_t size) {
    auto& g = gfx();
    auto root = g.comp->create_container_visual();
    auto sprite = g.comp->create_sprite_visual();
    sprite->set_size({static_cast<float>(size), static_cast<float>(size)});
    sprite->set_brush(std::move(brush));
    EXPECT_TRUE(root->children().insert_at_top(sprite).ok());
    auto px = g.comp->render_to_pixels(root, size, size);
    EXPECT_TRUE(px.ok());
    return px.ok() ? std::move(px.value()) : comp::Pixels{};
}

// A status glyph in white on a 48 x 48 transparent surface.
comp::Pixels glyph_pixels(std::uint16_t code) {
    auto& g = gfx();
    auto surface = g.device->create_drawing_surface(48, 48);
    EXPECT_TRUE(surface.ok());
    {
        auto drawing = surface.value()->begin_draw();
        EXPECT_TRUE(drawing.ok());
        drawing->context()->Clear(D2D1::ColorF(0, 0, 0, 0));
        draw_status_glyph(drawing->context(), code, 0, 0, 48, {1, 1, 1, 1});
        EXPECT_TRUE(drawing->end_draw().ok());
    }
    return render_brush(g.comp->create_surface_brush(surface.value()), 48);
}

// Units of the 24-unit box to pixels of the 48-pixel surface.
std::uint32_t at(const comp::Pixels& p, float ux, float uy) {
    return p.at(static_cast<std::uint32_t>(ux * 2), static_cast<std::uint32_t>(uy * 2));
}

TEST(StatusGlyphs, LevelsAndBadges) {
    if (!gfx().device) GTEST_SKIP() << "no graphics device";
    // Speaker: the outer wave (radius 10.2, at 3 o'clock) is bright at level 3, dim at 0.
    const comp::Pixels loud = glyph_pixels(0x0300), quiet = glyph_pixels(0x0000);
    EXPECT_GT(alpha(at(loud, 21.2f, 12)), 200u);
    EXPECT_LT(alpha(at(quiet, 21.2f, 12)), 100u);
    EXPECT_GT(alpha(at(quiet, 21.2f, 12)), 20u);
    EXPECT_GT(alpha(at(quiet, 8, 12)), 200u);  // the filled speaker body
    // Kind 6 is drawn exactly as kind 0.
    EXPECT_EQ(glyph_pixels(0x0006).bgra, quiet.bgra);
    // Wi-Fi level 1 is the dot alone; level 0 is taken as 1.
    const comp::Pixels one = glyph_pixels(0x0103), two = glyph_pixels(0x0203);
    EXPECT_EQ(glyph_pixels(0x0003).bgra, one.bgra);
    EXPECT_GT(alpha(at(one, 12, 19)), 200u);
    EXPECT_LT(alpha(at(one, 12, 14)), 110u);
    EXPECT_GT(alpha(at(two, 12, 14)), 200u);
    // Wi-Fi off: a dim dot under a full slash.
    const comp::Pixels off = glyph_pixels(0x0004);
    EXPECT_LT(alpha(at(off, 12, 19)), 110u);
    EXPECT_GT(alpha(at(off, 12, 12)), 200u);
    // The bell's unread badge is red whatever the glyph colour.
    const comp::Pixels badge = glyph_pixels(0x0108), plain = glyph_pixels(0x0008);
    const std::uint32_t b = at(badge, 18.5f, 5.5f);
    EXPECT_GT(red(b), 200u);
    EXPECT_LT(green(b), 100u);
    EXPECT_LT(blue(b), 100u);
    const std::uint32_t w = at(plain, 18.5f, 5.5f);
    EXPECT_EQ(red(w), green(w));
    // Kinds above 8 draw nothing.
    for (std::uint32_t px : glyph_pixels(0x0009).bgra) ASSERT_EQ(px, 0u);
}

TEST(StartGlyph, PanesAndTile) {
    auto& g = gfx();
    if (!g.device) GTEST_SKIP() << "no graphics device";
    for (std::uint32_t s : {48u, 77u, 128u}) {
        SCOPED_TRACE(s);
        auto brush = make_start_glyph(*g.comp, *g.device, s);
        ASSERT_TRUE(brush.ok()) << brush.error().full();
        const comp::Pixels p = render_brush(brush.value(), s);
        const StartGlyphGeometry geo = start_glyph_geometry(s);
        const auto pane_centre = static_cast<std::uint32_t>(geo.offset + geo.pane / 2);
        const auto second = static_cast<std::uint32_t>(geo.offset + geo.pane + geo.gap + geo.pane / 2);
        for (std::uint32_t y : {pane_centre, second})
            for (std::uint32_t x : {pane_centre, second}) {
                const std::uint32_t px = p.at(x, y);
                EXPECT_GT(alpha(px), 250u);
                EXPECT_GT(red(px), 235u);
                EXPECT_GT(green(px), 235u);
            }
        // Between the panes the blue tile shows; outside the margin nothing.
        const std::uint32_t gap = p.at(static_cast<std::uint32_t>(geo.offset + geo.pane) , pane_centre);
        EXPECT_GT(blue(gap), 200u);
        EXPECT_LT(red(gap), 120u);
        EXPECT_EQ(alpha(p.at(0, 0)), 0u);
        EXPECT_EQ(alpha(p.at(s / 2, 0)), 0u);
        // The gradient runs from light at the top to deep blue at the bottom.
        const auto m = static_cast<std::uint32_t>(geo.margin) + 2;
        EXPECT_GT(green(p.at(s / 2, m)), green(p.at(s / 2, s - m)));
    }
}

TEST(TrayGlyphs, ColourFollowsTheDock) {
    auto& g = gfx();
    if (!g.device) GTEST_SKIP() << "no graphics device";
    // The chevron in the middle of a 100-pixel icon: its box is 54 pixels from 23.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        auto brush = make_tray_glyph(*g.comp, *g.device, 0x0002, 100, dark);
        ASSERT_TRUE(brush.ok());
        const comp::Pixels p = render_brush(brush.value(), 100);
        // The middle of the chevron's left stroke, (9.25, 12.25) in units of 2.25 pixels.
        const std::uint32_t px = p.at(23 + 21, 23 + 28);
        if (dark) {
            EXPECT_NEAR(static_cast<int>(alpha(px)), 219, 12);
            EXPECT_LT(red(px), 10u);
        } else {
            EXPECT_NEAR(static_cast<int>(alpha(px)), 240, 12);
            EXPECT_GT(red(px), 225u);
        }
        EXPECT_EQ(alpha(p.at(5, 5)), 0u);
    }
}

}  // namespace
}  // namespace vm
