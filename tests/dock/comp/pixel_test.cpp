// Offscreen pixel tests: small trees drawn into a Direct2D bitmap and read back.
#include <d2d1_1.h>

#include <cmath>

#include "gfx.h"

using namespace vm::comp;
using namespace comp_test;

namespace {

// Draws small trees of visuals offscreen and checks chosen pixels against values worked out from
// the geometry and colours. A test builds its tree with the compositor taken in SetUp, passes the
// root and a target size to render(), and reads the result as premultiplied 0xAARRGGBB values.
// Many tests then change a brush, size, clip or opacity on the same tree and render again, so they
// also check that a second drawing picks up the change. The animation tests set gfx().clock before
// they start an animation or render, since the values drawn follow that clock.
class CompPixel : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so the tests can use c without
        // checking it for null.
        ASSERT_TRUE(gfx().comp && gfx().device) << "no graphics device";
        // A borrowed pointer: gfx() keeps the ownership.
        c = gfx().comp.get();
    }
    // Uses EXPECT because googletest's ASSERT cannot be used in a function that returns a value. A
    // failed render is therefore recorded and the test carries on.
    Pixels render(const std::shared_ptr<Visual>& root, uint32_t w, uint32_t h) {
        auto r = c->render_to_pixels(root, w, h);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().full());
        // On failure the caller still gets w * h pixels, so later reads with at() stay in range.
        // The filler differs from the exact colours the tests look for.
        return r.ok() ? r.value() : Pixels{w, h, std::vector<uint32_t>(w * h, 0xDEADBEEF)};
    }
    // The size may be left at {} when the caller sets a relative size afterwards. The sprite has
    // no parent until the caller inserts it.
    std::shared_ptr<SpriteVisual> sprite(Color col, Vec2 size, Vec3 offset = {}) {
        auto s = c->create_sprite_visual();
        s->set_brush(c->create_color_brush(col));
        s->set_size(size);
        s->set_offset(offset);
        return s;
    }
    // A surface holding a white rounded rectangle filling it.
    std::shared_ptr<DrawingSurface> rounded_mask(uint32_t n, float r) {
        auto s = gfx().device->create_drawing_surface(n, n);
        EXPECT_TRUE(s.ok());
        auto d = s.value()->begin_draw();
        EXPECT_TRUE(d.ok());
        ComPtr<ID2D1SolidColorBrush> white;
        d->context()->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), white.GetAddressOf());
        // A radius of 0 gives a plain square, which the two pixel mask test relies on. Whatever
        // the corners leave uncovered stays transparent.
        d->context()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(0, 0, n, n), r, r), white.Get());
        // The drawing is closed before the surface is handed out, because callers use it straight
        // away as the source of a brush.
        EXPECT_TRUE(d->end_draw().ok());
        return s.value();
    }
    // A sprite casting the bar's shadow: blur 22 through a nine grid of a rounded mask of radius r.
    std::shared_ptr<SpriteVisual> shadowed(float r, Color colour, Vec2 size, Vec3 offset, Vec3 shadow_offset = {}) {
        // Room for both corner arcs and one more pixel on each side. With r = 12 this gives n =
        // 26.
        const uint32_t n = static_cast<uint32_t>(std::ceil(2 * r)) + 2;
        auto ng = c->create_nine_grid_brush();
        ng->set_source(c->create_surface_brush(rounded_mask(n, r)));
        // Each inset takes in a whole corner arc and one pixel of straight edge. With r = 12 it is
        // 13, so the insets from opposite sides meet in the middle of the 26 pixel mask and the
        // corners are not stretched when the sprite grows.
        ng->set_insets(std::ceil(r) + 1);
        auto shadow = c->create_drop_shadow();
        shadow->set_blur_radius(22);
        shadow->set_offset(shadow_offset);
        shadow->set_color(colour);
        shadow->set_mask(ng);
        // No brush is set, so the alpha the tests read comes from the shadow alone.
        auto s = c->create_sprite_visual();
        s->set_size(size);
        s->set_offset(offset);
        s->set_shadow(shadow);
        return s;
    }
    Compositor* c = nullptr;
};

}  // namespace

TEST_F(CompPixel, ColourSpriteAndRelativeSize) {
    auto root = c->create_container_visual();
    // The root takes the size of the target, 40 x 20 here. Without it the relative size set below
    // would have nothing to be a share of.
    root->set_relative_size({1, 1});
    ASSERT_TRUE(root->children().insert_at_top(sprite(Color::argb(255, 200, 0, 0), {10, 10}, {5, 5, 0})).ok());
    // Half-transparent blue filling the right half of the root by relative size.
    auto half = sprite(Color::argb(128, 0, 0, 255), {0, 0}, {20, 0, 0});
    // Half of 40 is 20, so together with the offset of 20 the sprite covers columns 20 to 39 over
    // the full height.
    half->set_relative_size({0.5f, 1});
    ASSERT_TRUE(root->children().insert_at_top(half).ok());
    auto px = render(root, 40, 20);
    // The red sprite covers 5 to 14 in both directions. Columns 4 and 15 are its nearest
    // neighbours outside, so an edge that is off by one pixel shows up below.
    EXPECT_EQ(px.at(10, 10), 0xFFC80000u);
    EXPECT_EQ(px.at(2, 2), 0u);
    EXPECT_EQ(px.at(4, 10), 0u);
    EXPECT_EQ(px.at(15, 10), 0u);
    uint32_t h = px.at(30, 10);  // premultiplied
    // Premultiplied blue equals the alpha: 255 * 128 / 255 = 128.
    EXPECT_NEAR(alpha(h), 128, 1);
    EXPECT_NEAR(blue(h), 128, 1);
    EXPECT_EQ(red(h), 0u);
    // Hidden visuals draw nothing; inserting a visual that already has a parent is refused.
    half->set_is_visible(false);
    EXPECT_EQ(render(root, 40, 20).at(30, 10), 0u);
    auto other = c->create_container_visual();
    EXPECT_FALSE(other->children().insert_at_top(half).ok());
    // This refusal has another ground than the one above: root has no parent, but it is an
    // ancestor of half, and accepting it would close the tree into a loop.
    EXPECT_FALSE(half->children().insert_at_top(root).ok());
}

TEST_F(CompPixel, RoundedGeometricClip) {
    auto root = c->create_container_visual();
    auto bg = c->create_container_visual();
    bg->set_size({40, 40});
    bg->set_offset({4, 4, 0});
    auto g = c->create_rounded_rectangle_geometry();
    // In the coordinates of bg, whose offset of 4 puts the clip on pixels 4 to 43 of the target.
    g->set_size({40, 40});
    g->set_corner_radius({12, 12});
    bg->set_clip(c->create_geometric_clip(g));
    // Takes its size from bg, so it would fill the whole square if the clip did not cut the
    // corners.
    auto fill = sprite(Color::argb(255, 255, 0, 0), {});
    fill->set_relative_size({1, 1});
    ASSERT_TRUE(bg->children().insert_at_top(fill).ok());
    ASSERT_TRUE(root->children().insert_at_top(bg).ok());
    auto px = render(root, 48, 48);
    struct P { int x, y; };
    // The corner arc of radius 12 is centred on (16, 16). The centre of pixel (5, 5) lies about
    // 14.8 from there, so it is clear of the arc and not merely blended.
    for (P p : {P{4, 4}, P{43, 4}, P{4, 43}, P{43, 43}, P{5, 5}, P{42, 42}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(alpha(px.at(p.x, p.y)), 0u);
    }
    // The middles of the four edges lie on whole pixels and must have full colour. The centre of
    // (10, 10) is about 7.8 from the arc's centre, so it is inside.
    for (P p : {P{24, 24}, P{24, 4}, P{4, 24}, P{43, 24}, P{24, 43}, P{10, 10}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(px.at(p.x, p.y), 0xFFFF0000u);
    }
    // Resized every frame: the clip follows its geometry.
    g->set_size({20, 40});
    // Neither the clip object nor bg is touched. The clip now ends after column 23, which leaves
    // pixel 30 out and pixel 14 in.
    px = render(root, 48, 48);
    EXPECT_EQ(alpha(px.at(30, 24)), 0u);
    EXPECT_EQ(px.at(14, 24), 0xFFFF0000u);
}

TEST_F(CompPixel, LinearGradientAtItsStops) {
    auto root = c->create_container_visual();
    auto s = c->create_sprite_visual();
    // An odd width puts the centre of pixel 50 exactly half way: 50.5 / 101 = 0.5.
    s->set_size({101, 20});
    auto lg = c->create_linear_gradient_brush();
    // Start and end points are shares of the sprite's size, not pixels.
    lg->set_start_point({0, 0});
    lg->set_end_point({1, 0});
    lg->append_color_stop(0, Color::argb(255, 255, 0, 0));
    lg->append_color_stop(1, Color::argb(255, 0, 0, 255));
    s->set_brush(lg);
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    // The sheen: translucent white fading out at 0.55 from top to bottom.
    auto sheen = c->create_sprite_visual();
    sheen->set_size({20, 100});
    sheen->set_offset({0, 30, 0});
    auto sg = c->create_linear_gradient_brush();
    sg->set_start_point({0, 0});
    sg->set_end_point({0, 1});
    sg->append_color_stop(0, Color::argb(38, 255, 255, 255));
    sg->append_color_stop(0.55f, Color::argb(0, 255, 255, 255));
    sheen->set_brush(sg);
    ASSERT_TRUE(root->children().insert_at_top(sheen).ok());
    auto px = render(root, 101, 130);
    // The end pixels are sampled at their centres, 0.5 / 101 in from the edge, so they come close
    // to the stop colours without quite reaching them. Hence the limits of 250 and 5.
    uint32_t l = px.at(0, 10), r = px.at(100, 10), m = px.at(50, 10);
    EXPECT_GE(red(l), 250u);
    EXPECT_LE(blue(l), 5u);
    EXPECT_GE(blue(r), 250u);
    EXPECT_LE(red(r), 5u);
    EXPECT_NEAR(red(m), 128, 8);
    EXPECT_NEAR(blue(m), 128, 8);
    EXPECT_EQ(alpha(m), 255u);
    EXPECT_NEAR(alpha(px.at(10, 30)), 38, 3);
    // Row 57 is 27.5 of 100 down the sheen, half way to the stop at 0.55, so half of 38 is left.
    EXPECT_NEAR(alpha(px.at(10, 57)), 19, 4);
    // Row 90 lies past the last stop, at 0.605. The colour of that stop carries on, and it is
    // fully transparent.
    EXPECT_EQ(alpha(px.at(10, 90)), 0u);
    // Linear-light blending brightens the middle of a black-to-white ramp.
    auto bw = c->create_linear_gradient_brush();
    bw->append_color_stop(0, Color::argb(255, 0, 0, 0));
    bw->append_color_stop(1, Color::argb(255, 255, 255, 255));
    bw->set_interpolation_space(ColorSpace::LinearRgb);
    s->set_brush(bw);
    px = render(root, 101, 130);
    // Half of full light is about 0.735 when encoded as sRGB, and 0.735 * 255 is about 188.
    // Blending the encoded values directly would give about 128.
    EXPECT_NEAR(green(px.at(50, 10)), 188, 8);
}

TEST_F(CompPixel, StrokedRoundedRectangle) {
    auto root = c->create_container_visual();
    auto shape = c->create_shape_visual();
    shape->set_size({40, 40});
    auto g = c->create_rounded_rectangle_geometry();
    g->set_offset({1, 1});
    g->set_size({38, 38});
    g->set_corner_radius({10, 10});
    auto sp = c->create_sprite_shape(g);
    sp->set_stroke_brush(c->create_color_brush(Color::argb(255, 255, 255, 255)));
    // The stroke is centred on the outline, one pixel to each side. With the outline at 1 and 38
    // long it covers exactly pixels 0 and 1 at one side and 38 and 39 at the other, so the edge
    // pixels have full colour.
    sp->set_stroke_thickness(2);
    shape->append_shape(sp);
    ASSERT_TRUE(root->children().insert_at_top(shape).ok());
    auto px = render(root, 40, 40);
    EXPECT_EQ(px.at(20, 0), 0xFFFFFFFFu);   // top edge of the stroke
    EXPECT_EQ(px.at(0, 20), 0xFFFFFFFFu);
    EXPECT_EQ(px.at(39, 20), 0xFFFFFFFFu);
    EXPECT_EQ(alpha(px.at(20, 20)), 0u);    // hollow inside
    EXPECT_EQ(alpha(px.at(0, 0)), 0u);      // rounded corner
    // The outer edge of the stroke has radius 11 around (11, 11). This pixel's centre is about 12
    // away, just beyond it, while (7, 7) is about 5 away, inside the inner radius of 9.
    EXPECT_EQ(alpha(px.at(2, 2)), 0u);
    EXPECT_EQ(alpha(px.at(7, 7)), 0u);
    // A filled indicator shape.
    sp->set_fill_brush(c->create_color_brush(Color::argb(255, 0, 255, 0)));
    px = render(root, 40, 40);
    // The fill is added to the shape already in the tree, so this also checks that a changed shape
    // is drawn anew.
    EXPECT_EQ(px.at(20, 20), 0xFF00FF00u);
}

// The glass border: a diagonal gradient stroked round a bar, at fractional places and scales.
// A stroke works out only the part of the gradient's picture near its edges; it must show what
// the whole picture gives (here worked out whole for a fill of the same brush and size first).
TEST_F(CompPixel, GradientStrokeShowsWhatTheWholeGradientGives) {
    // Sizes, offsets and strokes are given before scaling; scale is applied by the visual.
    struct Case {
        Vec2 size, offset;
        float radius, stroke, scale;
    };
    // The cases mix wide and tall bars, fractional offsets and scales on both sides of 1. In the
    // last one the radius of 22 is half the height of 44, so the ends are half circles and have no
    // straight part.
    for (const Case& k : {Case{{300.5f, 70}, {4.25f, 3.5f}, 16, 1.5f, 1}, Case{{70, 260}, {3, 2.75f}, 20, 1, 1},
                          Case{{200, 60}, {6.5f, 5}, 12, 2, 0.75f}, Case{{120, 44}, {2, 2}, 22, 1, 1.5f}}) {
        SCOPED_TRACE(k.size.x);
        // Each case gets its own brush, shared by the stroke and the fill, so nothing from an
        // earlier case can stand in for the picture under test.
        auto glass = c->create_linear_gradient_brush();
        glass->set_start_point({0, 0});
        glass->set_end_point({1, 1});
        glass->set_interpolation_space(ColorSpace::LinearRgb);
        glass->append_color_stop(0.0f, Color::argb(150, 255, 255, 255));
        glass->append_color_stop(0.35f, Color::argb(40, 255, 255, 255));
        glass->append_color_stop(0.65f, Color::argb(30, 255, 255, 255));
        glass->append_color_stop(1.0f, Color::argb(105, 255, 255, 255));
        // Builds the same outline either filled or stroked with the shared brush. The position is
        // in the parent's units, so the scale does not change it.
        auto shape_of = [&](bool fill, Vec3 at) {
            auto v = c->create_shape_visual();
            v->set_size({k.size.x + 8, k.size.y + 8});
            v->set_offset(at);
            v->set_scale({k.scale, k.scale, 1});
            auto g = c->create_rounded_rectangle_geometry();
            g->set_offset({k.offset.x, k.offset.y});
            g->set_size(k.size);
            g->set_corner_radius({k.radius, k.radius});
            auto sp = c->create_sprite_shape(g);
            if (fill) sp->set_fill_brush(glass);
            else {
                sp->set_stroke_brush(glass);
                sp->set_stroke_thickness(k.stroke);
            }
            v->append_shape(sp);
            return v;
        };
        // Leaves a margin round the scaled shape. For the third case (200 + 10) * 0.75 = 157.5,
        // cut to 157, and 2 more make 159.
        const uint32_t w = static_cast<uint32_t>((k.size.x + 10) * k.scale) + 2;
        const uint32_t h = static_cast<uint32_t>((k.size.y + 10) * k.scale) + 2;
        auto alone = c->create_container_visual();
        ASSERT_TRUE(alone->children().insert_at_top(shape_of(false, {})).ok());
        // Must be rendered before the tree with the fill: at this point the stroke is the first
        // user of the brush, so no whole picture exists that it could borrow.
        const Pixels ring = render(alone, w, h);
        auto beside = c->create_container_visual();
        // The fill goes in first, under the stroke in order, and 2 pixels below the first h rows.
        // It gets the brush used for a whole shape yet puts nothing into the rows compared.
        ASSERT_TRUE(beside->children().insert_at_top(shape_of(true, {0, static_cast<float>(h) + 2, 0})).ok());
        ASSERT_TRUE(beside->children().insert_at_top(shape_of(false, {})).ok());
        const Pixels whole = render(beside, w, 2 * h + 4);
        int drawn = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Exact equality, with no tolerance: a stroke drawn from part of the picture must
                // not differ by even one level.
                ASSERT_EQ(ring.at(x, y), whole.at(x, y)) << x << "," << y;
                drawn += ring.at(x, y) != 0;
            }
        // Two blank pictures would be equal too, so this makes sure that the stroke was really
        // drawn.
        EXPECT_GT(drawn, 200);
    }
}

// A gradient drawn again (a new size, new stops) shows what a brush made afresh shows: nothing
// of its earlier pictures or colours is left in it.
TEST_F(CompPixel, GradientDrawnAgainShowsWhatAFreshBrushShows) {
    const std::vector<GradientStop> first{{0, Color::argb(150, 255, 255, 255)}, {1, Color::argb(105, 40, 90, 200)}};
    // Ends at 0.5 instead of 1, so the second half of the gradient holds the last colour. A
    // leftover from the first set would show there.
    const std::vector<GradientStop> second{{0, Color::argb(255, 200, 30, 30)}, {0.5f, Color::argb(60, 0, 0, 0)}};
    auto brush = [&](const std::vector<GradientStop>& stops) {
        auto g = c->create_linear_gradient_brush();
        g->set_start_point({0, 0});
        g->set_end_point({1, 1});
        g->set_interpolation_space(ColorSpace::LinearRgb);
        g->set_color_stops(stops);
        return g;
    };
    // The bar's border: a stroke, so only the part of the picture near the edges is worked out.
    auto stroked = [&](const std::shared_ptr<LinearGradientBrush>& g, Vec2 size) {
        auto v = c->create_shape_visual();
        v->set_size({size.x + 8, size.y + 8});
        auto geometry = c->create_rounded_rectangle_geometry();
        geometry->set_offset({2.5f, 2.5f});
        geometry->set_size(size);
        geometry->set_corner_radius({16, 16});
        auto sp = c->create_sprite_shape(geometry);
        sp->set_stroke_brush(g);
        sp->set_stroke_thickness(1.5f);
        v->append_shape(sp);
        return v;
    };
    auto kept = brush(first);
    // Remembers by address which list the brush holds. Both lists outlive the loop, so the pointer
    // stays valid.
    const std::vector<GradientStop>* kept_stops = &first;
    struct Step {
        Vec2 size;
        const std::vector<GradientStop>* stops;
    };
    // Each step after the first changes one thing: the size, then the stops, then the size again.
    // A failure therefore tells which kind of change left something behind.
    for (const Step& k : {Step{{300, 70}, &first}, Step{{180, 60}, &first}, Step{{180, 60}, &second},
                          Step{{260, 70}, &second}}) {
        SCOPED_TRACE(k.size.x);
        // The stops are set when the list differs and otherwise left alone, so the steps that
        // change the size reuse the brush exactly as the last drawing left it.
        if (kept_stops != k.stops) kept->set_color_stops(*(kept_stops = k.stops));
        // The target holds the largest bar: 2.5 + 300 and half a stroke come to 303.25 across, and
        // 73.25 down.
        const Pixels again = render(stroked(kept, k.size), 320, 90);
        const Pixels fresh = render(stroked(brush(*k.stops), k.size), 320, 90);
        int drawn = 0;
        for (uint32_t y = 0; y < 90; ++y)
            for (uint32_t x = 0; x < 320; ++x) {
                ASSERT_EQ(again.at(x, y), fresh.at(x, y)) << x << "," << y;
                drawn += again.at(x, y) != 0;
            }
        EXPECT_GT(drawn, 200);
    }
}

TEST_F(CompPixel, NineGridShadowRadius22FallsOffSymmetrically) {
    auto root = c->create_container_visual();
    // The sprite covers 60 to 259 across and 60 to 119 down. The shadow has no offset, so opposite
    // sides should match.
    auto s = shadowed(12, Color::argb(255, 0, 0, 0), {200, 60}, {60, 60, 0});
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    auto px = render(root, 320, 180);
    const int cy = 90, cx = 160;
    EXPECT_GT(alpha(px.at(cx, cy)), 200u);  // under the middle the shadow is nearly solid
    // Above the highest alpha, so the first comparison in the loop cannot fail.
    int prev = 256;
    for (int d = 0; d <= 36; ++d) {
        SCOPED_TRACE(d);
        // Steps outwards from the four edges at once. At d = 0 these are columns 59 and 260 and
        // rows 59 and 120, the first pixels outside the sprite; at d = 36 they are still within
        // the target.
        int left = static_cast<int>(alpha(px.at(60 - 1 - d, cy)));
        int right = static_cast<int>(alpha(px.at(260 + d, cy)));
        int top = static_cast<int>(alpha(px.at(cx, 60 - 1 - d)));
        int bottom = static_cast<int>(alpha(px.at(cx, 120 + d)));
        EXPECT_NEAR(left, right, 2);
        EXPECT_NEAR(top, bottom, 2);
        EXPECT_NEAR(left, top, 3);
        EXPECT_LE(left, prev);
        prev = left;
        // The blur must have died out completely by here, not just become faint.
        if (d >= 34) {
            EXPECT_EQ(left, 0);
        }
    }
    // At the mask's edge the shadow is about half as dark as inside.
    EXPECT_NEAR(static_cast<int>(alpha(px.at(60, cy))), 128, 24);
    // A wider sprite reuses the same blurred picture; the fall-off is unchanged.
    s->set_size({240, 60});
    auto wide = render(root, 320, 180);
    // The right edge has moved from 260 to 300, so both reads are 10 pixels beyond their own edge.
    EXPECT_NEAR(static_cast<int>(alpha(wide.at(300 + 10, cy))), static_cast<int>(alpha(px.at(260 + 10, cy))), 2);
}

// A shadow clipped outside the bar's outline: nothing inside it, the shadow as drawn unclipped
// everywhere a pixel clear of the outline, a share of it across the edge.
TEST_F(CompPixel, ShadowClippedOutsideTheOutlineKeepsItAllAround) {
    const float r = 12;
    auto root = c->create_container_visual();
    // The fractional offset and width put both upright edges between pixels, at 60.25 and 260.75.
    // The shadow lies 8 lower than the sprite, so it is uneven around the outline.
    auto s = shadowed(r, Color::argb(160, 0, 0, 0), {200.5f, 60}, {60.25f, 50, 0}, {0, 8, 0});
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    const Pixels whole = render(root, 320, 180);
    auto outline = c->create_rounded_rectangle_geometry();
    // Same size and radius as the sprite and its mask, in the sprite's own coordinates. The clip
    // thus follows the sprite, not the shifted shadow.
    outline->set_size({200.5f, 60});
    outline->set_corner_radius({r, r});
    auto clip = c->create_geometric_clip(outline);
    clip->set_outside(true);
    s->set_clip(clip);
    const Pixels cut = render(root, 320, 180);
    int inside = 0, outside = 0, edge = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Distance of the pixel's centre outside the outline (negative inside).
            const float qx = std::fabs(x + 0.5f - (60.25f + 100.25f)) - (100.25f - r);
            // The outline runs from 50 to 110, so its middle is 80 and half its height 30. Taking
            // r off leaves the inner box from which the rounding is measured.
            const float qy = std::fabs(y + 0.5f - 80) - (30 - r);
            // The first part counts beyond the inner box, the second within it. For pixel (160,
            // 80), qx = -88.25 and qy = -17.5, so d = 0 - 17.5 - 12 = -29.5, the distance up to
            // the nearest edge at 110.
            const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
            // Pixels within 1.5 of the outline may be partly covered, so they are kept out of the
            // two exact comparisons and get the looser one below.
            if (d < -1.5f) {
                ++inside;
                ASSERT_EQ(cut.at(x, y), 0u) << x << "," << y;
            } else if (d > 1.5f) {
                ++outside;
                ASSERT_EQ(cut.at(x, y), whole.at(x, y)) << x << "," << y;
            } else {
                ++edge;
                ASSERT_LE(alpha(cut.at(x, y)), alpha(whole.at(x, y))) << x << "," << y;
            }
        }
    }
    // Guards against a wrong distance that would leave a group nearly empty. By area, about 11000
    // of the 57600 pixels are inside, 45000 outside and 1500 at the edge.
    EXPECT_GT(inside, 8000);
    EXPECT_GT(outside, 30000);
    EXPECT_GT(edge, 500);
}

TEST_F(CompPixel, SquareShadowMaskOfTwoPixels) {
    // Roundness 0: a 2 x 2 mask with insets 1, whose middle is the seam between its halves.
    auto mask_src = c->create_surface_brush(rounded_mask(2, 0));
    auto ng = c->create_nine_grid_brush();
    ng->set_source(mask_src);
    // Both insets together use up the 2 pixels, so there is no middle part of its own to stretch
    // over the sprite.
    ng->set_insets(1);
    auto shadow = c->create_drop_shadow();
    shadow->set_blur_radius(22);
    shadow->set_mask(ng);
    auto root = c->create_container_visual();
    auto s = c->create_sprite_visual();
    s->set_size({200, 60});
    s->set_offset({60, 60, 0});
    s->set_shadow(shadow);
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    auto px = render(root, 320, 180);
    EXPECT_GT(alpha(px.at(160, 90)), 200u);
    // Pixels 60 and 259 are the outermost columns of the sprite, and 60 and 119 its outermost
    // rows. The later checks compare these mirrored places.
    int edge = static_cast<int>(alpha(px.at(60, 90)));
    int corner = static_cast<int>(alpha(px.at(60, 60)));
    EXPECT_NEAR(edge, 128, 24);
    // A square corner: a quarter of the solid inside, as a rounded one would not reach.
    EXPECT_NEAR(corner, 64, 16);
    EXPECT_NEAR(static_cast<int>(alpha(px.at(259, 90))), edge, 2);
    EXPECT_NEAR(static_cast<int>(alpha(px.at(259, 119))), corner, 2);
}

TEST_F(CompPixel, ContainerOpacityAppliesToChildrenAsAGroup) {
    auto root = c->create_container_visual();
    auto group = c->create_container_visual();
    group->set_opacity(0.5f);
    ASSERT_TRUE(group->children().insert_at_top(sprite(Color::argb(255, 255, 0, 0), {20, 20})).ok());
    ASSERT_TRUE(group->children().insert_at_top(sprite(Color::argb(255, 0, 0, 255), {20, 20}, {10, 0, 0})).ok());
    ASSERT_TRUE(root->children().insert_at_top(group).ok());
    auto px = render(root, 40, 20);
    // Red covers columns 0 to 19 and blue 10 to 29, so these three columns fall on red alone,
    // both, and blue alone.
    uint32_t red_only = px.at(5, 10), overlap = px.at(15, 10), blue_only = px.at(25, 10);
    EXPECT_NEAR(alpha(red_only), 128, 2);
    EXPECT_NEAR(red(red_only), 128, 2);
    // The group fades as one picture: no red shows through the blue.
    EXPECT_NEAR(alpha(overlap), 128, 2);
    // If each sprite faded by itself, about 64 of red would show through the blue and the alpha
    // would be about 191 instead of 128.
    EXPECT_LE(red(overlap), 2u);
    EXPECT_NEAR(blue(overlap), 128, 2);
    EXPECT_NEAR(blue(blue_only), 128, 2);
    // Opacities multiply down the tree.
    root->set_opacity(0.5f);
    px = render(root, 40, 20);
    // 0.5 * 0.5 * 255 is about 64.
    EXPECT_NEAR(alpha(px.at(15, 10)), 64, 2);
}

TEST_F(CompPixel, SurfaceBrushStripAndInsetClip) {
    // A picture 20 x 30: green rows 0..14, blue rows 15..29.
    auto surf = gfx().device->create_drawing_surface(20, 30);
    ASSERT_TRUE(surf.ok());
    {
        // end_draw is not called on d, so the block matters: the drawing has to be over, by d
        // going out of scope, before the surface serves as a brush below.
        auto d = surf.value()->begin_draw();
        ASSERT_TRUE(d.ok());
        ComPtr<ID2D1SolidColorBrush> b;
        d->context()->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0, 1), b.GetAddressOf());
        d->context()->FillRectangle(D2D1::RectF(0, 0, 20, 15), b.Get());
        // The same brush serves both halves. The green fill already issued keeps its colour.
        b->SetColor(D2D1::ColorF(0, 0, 1, 1));
        d->context()->FillRectangle(D2D1::RectF(0, 15, 20, 30), b.Get());
        EXPECT_FALSE(surf.value()->begin_draw().ok());  // one drawing of a surface at a time
        // Another surface may be drawn meanwhile (on a context of its own).
        auto other = gfx().device->create_drawing_surface(2, 2);
        ASSERT_TRUE(other.ok());
        auto od = other.value()->begin_draw();
        ASSERT_TRUE(od.ok());
        od->context()->Clear(D2D1::ColorF(1, 0, 0, 1));
        EXPECT_TRUE(od->end_draw().ok());
    }
    // A flight strip: the picture shifted up by its first row, no stretch, top-left aligned.
    auto brush = c->create_surface_brush(surf.value());
    brush->set_stretch(Stretch::None);
    brush->set_horizontal_alignment_ratio(0);
    brush->set_vertical_alignment_ratio(0);
    // Row 15 of the picture lands on row 0 of the sprite, so the 10 rows of the strip show picture
    // rows 15 to 24, all of them blue.
    brush->set_transform_matrix(Matrix3x2::translation(0, -15));
    // Takes pixels as they are, so no green from row 14 is mixed into the first blue row and the
    // exact comparison holds.
    brush->set_interpolation(BitmapInterpolation::NearestNeighbor);
    auto strip = c->create_sprite_visual();
    strip->set_brush(brush);
    strip->set_size({20, 10});
    auto root = c->create_container_visual();
    ASSERT_TRUE(root->children().insert_at_top(strip).ok());
    auto px = render(root, 40, 40);
    EXPECT_EQ(px.at(10, 0), 0xFF0000FFu);
    EXPECT_EQ(px.at(10, 9), 0xFF0000FFu);
    EXPECT_EQ(px.at(10, 12), 0u);  // the sprite ends at 10 rows
    // Scaled by 2 horizontally through the visual.
    strip->set_scale({2, 1, 1});
    px = render(root, 40, 40);
    // The strip is now 40 wide, so column 35 was outside it before the scaling.
    EXPECT_EQ(px.at(35, 5), 0xFF0000FFu);
    // An inset clip cuts the bottom (the restore flight's clip below the dock item).
    strip->set_scale({1, 1, 1});
    brush->set_transform_matrix({});
    strip->set_size({20, 30});
    // The last number is the bottom inset: 20 of the 30 rows go, and rows 0 to 9 remain.
    strip->set_clip(c->create_inset_clip(0, 0, 0, 20));
    px = render(root, 40, 40);
    EXPECT_EQ(px.at(10, 5), 0xFF00FF00u);
    // Row 12 would be green and row 20 blue without the clip, so both halves of the picture are
    // checked for being cut.
    EXPECT_EQ(px.at(10, 12), 0u);
    EXPECT_EQ(px.at(10, 20), 0u);
}

TEST_F(CompPixel, NewSurfaceDoesNotEndADrawingInProgress) {
    // A label drawn while another picture's drawing is still open: making the second surface
    // must not take the first one's context away in the middle.
    auto first = gfx().device->create_drawing_surface(20, 10);
    ASSERT_TRUE(first.ok());
    // Declared outside the block because the second surface is drawn from further down.
    std::shared_ptr<DrawingSurface> second;
    {
        auto d = first.value()->begin_draw();
        ASSERT_TRUE(d.ok());
        ComPtr<ID2D1SolidColorBrush> b;
        d->context()->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 1), b.GetAddressOf());
        // Half the picture is filled before the second surface is made and the other half after
        // it, with the same context and brush. A lost context would leave one of them missing.
        d->context()->FillRectangle(D2D1::RectF(0, 0, 10, 10), b.Get());
        auto made = gfx().device->create_drawing_surface(4, 4);
        ASSERT_TRUE(made.ok());
        second = made.value();
        d->context()->FillRectangle(D2D1::RectF(10, 0, 20, 10), b.Get());
        // Direct2D reports errors from earlier drawing calls when the drawing ends, so this also
        // covers the two fills.
        EXPECT_TRUE(d->end_draw().ok());
    }
    auto root = c->create_container_visual();
    auto s = c->create_sprite_visual();
    s->set_brush(c->create_surface_brush(first.value()));
    s->set_size({20, 10});
    auto t = c->create_sprite_visual();
    t->set_brush(c->create_surface_brush(second));
    t->set_size({4, 4});
    // Below the 10 rows of the first sprite, so the root's empty background is what lies under it.
    t->set_offset({0, 12, 0});
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    ASSERT_TRUE(root->children().insert_at_top(t).ok());
    auto px = render(root, 20, 16);
    EXPECT_EQ(px.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(px.at(15, 5), 0xFFFF0000u);
    EXPECT_EQ(px.at(2, 14), 0u);  // the new surface starts transparent
}

TEST_F(CompPixel, RadialGradientAndStretchedIcon) {
    auto root = c->create_container_visual();
    auto glow = c->create_sprite_visual();
    glow->set_size({40, 40});
    auto rg = c->create_radial_gradient_brush();
    rg->append_color_stop(0, Color::argb(150, 0x6E, 0xA5, 0xFF));
    rg->append_color_stop(1, Color::argb(0, 0x6E, 0xA5, 0xFF));
    // Centre and radii keep their defaults. The values checked below fit a circle in the middle of
    // the sprite that reaches its edges.
    glow->set_brush(rg);
    ASSERT_TRUE(root->children().insert_at_top(glow).ok());
    // An icon surface of 4 x 4 stretched (Fill) onto 16 x 16.
    auto surf = gfx().device->create_drawing_surface(4, 4);
    ASSERT_TRUE(surf.ok());
    {
        auto d = surf.value()->begin_draw();
        ASSERT_TRUE(d.ok());
        d->context()->Clear(D2D1::ColorF(1, 1, 0, 1));
    }
    auto icon = c->create_sprite_visual();
    icon->set_brush(c->create_surface_brush(surf.value()));
    icon->set_size({16, 16});
    icon->set_offset({50, 0, 0});
    ASSERT_TRUE(root->children().insert_at_top(icon).ok());
    auto px = render(root, 70, 40);
    EXPECT_NEAR(alpha(px.at(20, 20)), 150, 8);
    // 15.5 of the 20 from the centre to the edge leaves 0.225 of 150, about 34. The corner pixel
    // (1, 1) is about 26 from the centre, past the last stop.
    EXPECT_LT(alpha(px.at(20, 35)), 40u);
    EXPECT_EQ(alpha(px.at(1, 1)), 0u);
    EXPECT_EQ(px.at(58, 8), 0xFFFFFF00u);
    // The icon covers columns 50 to 65. Its last column must be full yellow, so the stretching may
    // not fade the picture towards its border.
    EXPECT_EQ(px.at(65, 8), 0xFFFFFF00u);
    EXPECT_EQ(px.at(67, 8), 0u);
}

TEST_F(CompPixel, PulseGlowAnimatesOpacityOnTheClock) {
    auto root = c->create_container_visual();
    auto glow = sprite(Color::argb(255, 255, 255, 255), {10, 10});
    glow->set_opacity(0);
    ASSERT_TRUE(root->children().insert_at_top(glow).ok());
    auto a = c->create_scalar_key_frame_animation();
    Easing ease = Easing::cubic_bezier({0.42f, 0}, {0.58f, 1});
    // One round rises to 0.8 at half time and falls back to 0. Two rounds of 0.7 seconds end at
    // 1.4.
    a->insert_key_frame(0, 0, ease);
    a->insert_key_frame(0.5f, 0.8f, ease);
    a->insert_key_frame(1, 0, ease);
    a->set_duration(from_seconds(0.7));
    a->set_iteration_count(2);
    // Set before the start, since the times below count from this value.
    gfx().clock = 10;
    // An unknown property name is refused, and the valid start after it must still work.
    EXPECT_FALSE(glow->start_animation("Bogus", a).ok());
    ASSERT_TRUE(glow->start_animation("Opacity", a).ok());
    // Edits after the start do not reach the running copy.
    a->insert_key_frame(0.5f, 0.1f, ease);
    EXPECT_TRUE(c->animating());
    struct Case { double t; float want; };
    // These times fall on key frames or after the end, so the easing curve does not affect the
    // result. For example 1.05 is 0.35 into the second round, its peak.
    for (Case k : {Case{0, 0}, Case{0.35, 0.8f}, Case{0.7, 0}, Case{1.05, 0.8f}, Case{1.4, 0}, Case{3, 0}}) {
        SCOPED_TRACE(k.t);
        gfx().clock = 10 + k.t;
        auto px = render(root, 10, 10);
        // Read after the render, which brings the property up to the clock. The pixel must agree
        // with it: 0.8 * 255 = 204.
        EXPECT_NEAR(glow->opacity(), k.want, 1e-3);
        EXPECT_NEAR(static_cast<float>(alpha(px.at(5, 5))), k.want * 255, 2);
    }
    // The last render was at 3 seconds, well past the end at 1.4, so nothing may still be running.
    EXPECT_FALSE(c->animating());
    EXPECT_FALSE(glow->is_animating());
}

TEST_F(CompPixel, GenieStripFollowsBendAndShift) {
    auto d = c->create_property_set();
    d->insert_scalar("bend", 0);
    d->insert_scalar("shift", 0);
    auto strip = sprite(Color::argb(255, 255, 0, 0), {100, 4});
    GenieStripParams p;
    p.rects = {{10, 10, 110, 110}, {60, 150, 80, 170}};
    p.picture_width = 100;
    p.y0 = 10;
    p.y1 = 13;
    p.rows = 3;
    // From here the strip's offset and scale come from bend and shift in the property set, not
    // from values set on the strip.
    strip->bind_genie(d, p);
    auto root = c->create_container_visual();
    ASSERT_TRUE(root->children().insert_at_top(strip).ok());
    auto px = render(root, 200, 200);
    // With bend and shift both 0 the strip sits at the top left of the first rectangle.
    EXPECT_EQ(strip->offset(), (Vec3{10, 10, 0}));
    EXPECT_EQ(px.at(50, 11), 0xFFFF0000u);
    // Animated bend and shift move the strip as the formulas say.
    auto a = c->create_scalar_key_frame_animation();
    a->insert_key_frame(0, 0);
    a->insert_key_frame(1, 100);
    a->set_duration(from_seconds(1));
    // The animation counts from here, so 50.5 below is half of its one second and shift is 50.
    gfx().clock = 50;
    ASSERT_TRUE(d->start_animation("shift", a).ok());
    // Set directly while shift is animated, so the strip has to combine a plain value with a
    // running one.
    d->insert_scalar("bend", 1);
    gfx().clock = 50.5;
    px = render(root, 200, 200);
    // x and scale are compared with the formula itself, which checks that the binding feeds it the
    // right values. The y check is independent: 10 + 50 = 60.
    auto want = genie_strip_transform(p, 1, 50);
    EXPECT_NEAR(strip->offset().x, want.offset.x, 1e-3);
    EXPECT_NEAR(strip->offset().y, 60, 1e-3);
    EXPECT_NEAR(strip->scale().x, want.scale.x, 1e-4);
    strip->bind_genie(nullptr, p);
    // Past the end at 51. The next render has to let the animation finish even though no strip is
    // bound to the set any more.
    gfx().clock = 52;
    (void)render(root, 10, 10);
    EXPECT_FALSE(c->animating());
}

TEST_F(CompPixel, TranslucentGradientInsideRoundedClip) {
    // The dock's background: colour and sheen inside the rounded clip.
    auto root = c->create_container_visual();
    auto bg = c->create_container_visual();
    bg->set_size({100, 70});
    auto g = c->create_rounded_rectangle_geometry();
    g->set_size({100, 70});
    g->set_corner_radius({20, 20});
    bg->set_clip(c->create_geometric_clip(g));
    auto fill = sprite(Color::argb(255, 0x2C, 0x2C, 0x2E), {});
    fill->set_relative_size({1, 1});
    auto sheen = c->create_sprite_visual();
    sheen->set_relative_size({1, 1});
    auto sg = c->create_linear_gradient_brush();
    sg->set_start_point({0, 0});
    sg->set_end_point({0, 1});
    sg->append_color_stop(0, Color::argb(38, 255, 255, 255));
    sg->append_color_stop(0.55f, Color::argb(0, 255, 255, 255));
    sheen->set_brush(sg);
    // The fill goes in first so that the sheen lies over it; the other way round the opaque fill
    // would hide the sheen.
    ASSERT_TRUE(bg->children().insert_at_top(fill).ok());
    ASSERT_TRUE(bg->children().insert_at_top(sheen).ok());
    ASSERT_TRUE(root->children().insert_at_top(bg).ok());
    auto px = render(root, 100, 70);
    // Row 60 is about 0.86 of the way down, past the stop at 0.55, so the sheen adds nothing and
    // the fill colour is exact.
    EXPECT_EQ(px.at(50, 60), 0xFF2C2C2Eu);
    uint32_t top = px.at(50, 1);
    EXPECT_EQ(alpha(top), 255u);
    // White at alpha 38 over 0x2C: 44 + 211 * 38 / 255 = 75. Row 1 is slightly below the first
    // stop, which the tolerance of 4 allows for.
    EXPECT_NEAR(red(top), 0x2C + (255 - 0x2C) * 38 / 255, 4);
}

TEST_F(CompPixel, UnsizedRootFillsTargetForItsClip) {
    // A flight's root: no size, clipped below the dock item.
    auto root = c->create_container_visual();
    // The bottom inset counts from the target's height of 100 and keeps rows 0 to 69. Measured
    // from a root of size zero, the clip would leave nothing to draw.
    root->set_clip(c->create_inset_clip(0, 0, 0, 30));
    ASSERT_TRUE(root->children().insert_at_top(sprite(Color::argb(255, 0, 0, 255), {100, 100})).ok());
    auto px = render(root, 100, 100);
    EXPECT_EQ(px.at(50, 10), 0xFF0000FFu);
    EXPECT_EQ(px.at(50, 69), 0xFF0000FFu);
    EXPECT_EQ(px.at(50, 71), 0u);
}
