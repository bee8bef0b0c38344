/*
 * Checks the dock's arithmetic from slot sizes to screen rectangles. Metrics and a list of slot
 * shapes give a base layout; fitting shrinks the metrics for a small monitor, magnification moves
 * and enlarges the slots around the pointer, and the geometry places the result at one of four
 * screen edges. Layout and magnification work in bar coordinates, and only the geometry knows the
 * monitor. The tests share no state: two helpers build fresh default input, and most expected
 * values are worked out from it by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "bar/layout.h"

namespace vm {
namespace {

// Icon 48, gap 12 and padding 9 before scaling. Many expected numbers below are built from these
// three, so changing one here breaks them.
DockMetrics defaults(float scale = 1.0f) { return requested_metrics(48, 12, 9, scale); }

TEST(Layout, BaseLayoutTable) {
    struct Case {
        const char* name;
        // 0 is an icon and 1 a separator.
        std::vector<std::uint8_t> shapes;
        // The length is both paddings, the slots, and a gap between neighbours. A separator slot
        // is 1 + 2 * 7 = 15 wide. The thickness is 48 + 2 * 9 = 66 even without slots.
        float length, thickness;
    };
    // S 48, G 12, P 9, T 1, M 7.
    const Case cases[] = {
        {"no slot", {}, 18, 66},
        {"one icon", {0}, 66, 66},
        {"separator", {1}, 2 * 9 + 15, 66},
        {"icon separator icon", {0, 1, 0}, 9 + 48 + 12 + 15 + 12 + 48 + 9, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout l = make_dock_layout(c.shapes, defaults());
        EXPECT_FLOAT_EQ(l.length, c.length);
        EXPECT_FLOAT_EQ(l.thickness, c.thickness);
        ASSERT_EQ(l.items.size(), c.shapes.size());
    }
    DockLayout l = make_dock_layout({0, 1, 0}, defaults());
    EXPECT_EQ(l.items[0], (ItemRect{9, 9, 48, 48, 0}));
    // The separator line: after its margin, 0.1 S below the icons' top, 0.8 S high.
    EXPECT_FLOAT_EQ(l.items[1].x, 9 + 48 + 12 + 7);
    EXPECT_FLOAT_EQ(l.items[1].y, 9 + 4.8f);
    EXPECT_FLOAT_EQ(l.items[1].width, 1);
    EXPECT_FLOAT_EQ(l.items[1].height, 38.4f);
    // The next icon starts after the separator's full slot, not after its line: 69 + 15 + 12 = 96.
    EXPECT_FLOAT_EQ(l.items[2].x, 9 + 48 + 12 + 15 + 12);
}

TEST(Layout, LengthsRoundHalfAwayFromZero) {
    // Scale 1.25: S 60, P 11.25 -> thickness 82.5 rounds to 83; length 2P = 22.5 -> 23.
    DockLayout l = make_dock_layout({}, defaults(1.25f));
    EXPECT_FLOAT_EQ(l.thickness, 83);
    EXPECT_FLOAT_EQ(l.length, 23);
    // Tells this rounding from floor(x + 0.5) and from rounding halves to even, which both give
    // -2.
    EXPECT_FLOAT_EQ(round_px(-2.5f), -3);
}

// One icon needs far less than the 1896 pixels available along the edge, and 77 + 18 + 48 + 64 =
// 207 of the 1056 across it. The factor is therefore capped at 1 and the metrics come back
// unchanged.
TEST(Layout, FitKeepsMetricsThatFit) {
    const float k = 77.0f / 48.0f;
    DockMetrics m = fit_dock_metrics({0}, defaults(), k, 1920, 1080, 1);
    EXPECT_EQ(m, defaults());
}

// One pass is not enough because the fixed 88 pixels in the needed length do not shrink with the
// metrics. Sixty icons give a first factor of about 0.48 and a second of about 0.98, which still
// asks for a third.
TEST(Layout, FitShrinksLongListsAtMostThreeTimes) {
    const float k = 77.0f / 48.0f;
    std::vector<std::uint8_t> many(60, 0);
    const DockMetrics want = defaults();
    DockMetrics m = fit_dock_metrics(many, want, k, 1920, 1080, 1);
    EXPECT_LT(m.icon, want.icon);
    // The ratios of the metrics stay those of the request; the separator line never thins below 1.
    EXPECT_NEAR(m.gap / m.icon, 12.0f / 48.0f, 1e-5);
    EXPECT_NEAR(m.padding / m.icon, 9.0f / 48.0f, 1e-5);
    EXPECT_GE(m.sep_width, 1.0f);

    // Replays the passes by hand: the result equals the third scaling, checked or not.
    DockMetrics r = want;
    int scalings = 0;
    for (int pass = 0; pass < 3; ++pass) {
        const float len = base_layout(many, r).raw_length;
        // The needed length includes the growth under the pointer, taken as six icon-and-gap
        // steps: 6 * 60 * 29 / 48 = 217.5 at the default size.
        const float need = len + r.padding + 6.0f * (r.icon + r.gap) * (k - 1.0f) + 88.0f;
        // The tighter of the two directions decides, and the cap of 1 means that fitting never
        // enlarges.
        const float f = std::min({(1920.0f - 24.0f) / need,
                                  (1080.0f - 24.0f) / (k * r.icon + 2 * r.padding + r.icon + 64),
                                  1.0f});
        // A factor this close to 1 counts as fitting and ends the passes without another scaling.
        if (f >= 0.999f) break;
        r.icon *= f; r.gap *= f; r.padding *= f; r.sep_margin *= f;
        r.sep_width = std::max(r.sep_width * f, 1.0f);
        ++scalings;
    }
    // The comparison is exact, so the replay has to do the same float operations in the same order
    // as the function.
    EXPECT_EQ(m, r);
    // Without one real scaling the comparison above would prove nothing.
    EXPECT_GE(scalings, 1);

    // A tiny monitor: three scalings and no further check, so the bar may still overflow.
    // Separator lines never thin below one pixel, so many of them still overflow.
    std::vector<std::uint8_t> huge(300, 1);
    // 300 lines of at least one pixel are already longer than the 176 pixels available, however
    // small the other metrics become.
    DockMetrics t = fit_dock_metrics(huge, want, k, 200, 1080, 1);
    EXPECT_GT(base_layout(huge, t).raw_length, 200.0f - 24.0f);
    // Room below one pixel is one pixel, never zero or negative.
    DockMetrics z = fit_dock_metrics({0}, want, 1, 0, 0, 1);
    // A monitor of size 0 less the 24 pixels held back would otherwise give a negative factor.
    EXPECT_TRUE(std::isfinite(z.icon));
    EXPECT_GT(z.icon, 0.0f);
}

// The first flag turns magnification on and the second overrides it. A factor of 1 means that
// nothing grows.
TEST(Layout, MagnificationFactor) {
    EXPECT_FLOAT_EQ(magnification_factor(true, false, 48, 77), 77.0f / 48.0f);
    EXPECT_FLOAT_EQ(magnification_factor(false, false, 48, 77), 1);
    EXPECT_FLOAT_EQ(magnification_factor(true, true, 48, 77), 1);
}

TEST(Magnify, NoMagnificationGivesBaseLayout) {
    DockLayout l = make_dock_layout({0, 0, 1, 0}, defaults());
    const float k = 77.0f / 48.0f;
    struct Case { const char* name; float amount, k, cursor; };
    // Three separate ways to switch the effect off, each of which has to give back the base
    // layout.
    const Case cases[] = {
        {"amount 0", 0, k, 100}, {"K 1", 1, 1, 100}, {"pointer far beyond the end", 1, k, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MagnifiedLayout m = magnify_layout(l, c.cursor, c.amount, 3 * 60.0f, c.k);
        ASSERT_EQ(m.rects.size(), l.items.size());
        for (std::size_t i = 0; i < l.items.size(); ++i) {
            EXPECT_FLOAT_EQ(m.rects[i].x, l.items[i].x);
            EXPECT_FLOAT_EQ(m.rects[i].y, l.items[i].y);
            EXPECT_FLOAT_EQ(m.rects[i].width, l.items[i].width);
        }
        EXPECT_FLOAT_EQ(m.start, 0);
        EXPECT_FLOAT_EQ(m.end, l.length);
    }
}

TEST(Magnify, PointerOnAnIconCentre) {
    DockLayout l = make_dock_layout({0, 0, 0, 0, 0}, defaults());
    const float k = 77.0f / 48.0f, range = 180.0f;
    // 9 + 2 * 60 + 24 = 153, half of the length of 306.
    const float c = l.items[2].x + 24;  // centre of the middle icon, also the bar's middle
    MagnifiedLayout m = magnify_layout(l, c, 1, range, k);
    EXPECT_FLOAT_EQ(m.rects[2].width, 48 * k);
    EXPECT_FLOAT_EQ(m.rects[2].x + m.rects[2].width / 2, c);  // no push
    // Grows from the base line.
    EXPECT_FLOAT_EQ(m.rects[2].y + m.rects[2].height, 9 + 48);
    // Neighbours pushed away symmetrically, with equal sizes.
    EXPECT_FLOAT_EQ(m.rects[1].width, m.rects[3].width);
    EXPECT_NEAR(c - (m.rects[1].x + m.rects[1].width / 2),
                (m.rects[3].x + m.rects[3].width / 2) - c, 1e-3);
    // The neighbours' centres move outwards, which makes room for the wider middle icon.
    EXPECT_LT(m.rects[1].x + m.rects[1].width / 2, l.items[1].x + 24);
    // Symmetric about the pointer in the middle of the bar.
    EXPECT_LT(m.start, 0);
    EXPECT_NEAR(-m.start, m.end - l.length, 1e-3);

    // A bar longer than 2R: with the pointer in the middle it grows by v, v / 2 at each end.
    DockLayout wide = make_dock_layout(std::vector<std::uint8_t>(9, 0), defaults());
    MagnifiedLayout w = magnify_layout(wide, wide.length / 2, 1, range, k);
    // 29 / 48 * 180 = 108.75, so each end moves by 54.375. The five-icon bar above is 306 long,
    // shorter than 2R = 360, so only its symmetry is checked.
    const float v = (k - 1) * range;
    EXPECT_NEAR(w.start, -v / 2, 1e-3);
    EXPECT_NEAR(w.end, wide.length + v / 2, 1e-3);
}

// The separator keeps its size but has to shift, because the icon before it grows.
TEST(Magnify, SeparatorIsMovedNotMagnified) {
    DockLayout l = make_dock_layout({0, 1, 0}, defaults());
    MagnifiedLayout m = magnify_layout(l, l.items[0].x + 24, 1, 180, 77.0f / 48.0f);
    EXPECT_FLOAT_EQ(m.rects[1].width, l.items[1].width);
    EXPECT_FLOAT_EQ(m.rects[1].height, l.items[1].height);
    EXPECT_NE(m.rects[1].x, l.items[1].x);
}

// The pointer is on the first icon and the range is 0; dividing a distance by that range would
// spread NaN or infinity into the rectangles.
TEST(Magnify, TinyRangeStaysFinite) {
    DockLayout l = make_dock_layout({0, 0}, defaults());
    MagnifiedLayout m = magnify_layout(l, 30, 1, 0, 2);
    for (const auto& r : m.rects) EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.width));
}

// The bend is complete at half time and stays at 1, while the shift has not begun at 0.15 and ends
// at 1.
TEST(Layout, GenieEases) {
    EXPECT_FLOAT_EQ(genie_bend_ease(0), 0);
    EXPECT_FLOAT_EQ(genie_bend_ease(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(genie_bend_ease(0.5f), 1);
    EXPECT_FLOAT_EQ(genie_bend_ease(0.9f), 1);
    EXPECT_FLOAT_EQ(genie_shift_ease(0.15f), 0);
    EXPECT_FLOAT_EQ(genie_shift_ease(1), 1);
}

// Tests change single fields of the returned copy before they compute the geometry.
GeometryInput bottom_default(DockEdge edge = DockEdge::Bottom) {
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.scale = 1;
    in.edge = edge;
    in.k = 77.0f / 48.0f;
    in.metrics = defaults();
    return in;
}

TEST(Geometry, PerEdgePlacement) {
    // Start, separator and five tray items, as the default dock shows them.
    const std::vector<std::uint8_t> shapes = {0, 1, 0, 0, 0, 0, 0};
    const float len = 9 + 48 + 12 + 15 + 12 + 5 * 48 + 4 * 12 + 9;  // 393
    // The visual window keeps room at both ends for the growth: 44 + ceil(54.375) = 99. Rounding
    // up keeps a partly covered pixel inside.
    const std::int32_t along = 44 + static_cast<std::int32_t>(std::ceil(180 * (77.0f / 48 - 1) / 2));
    const std::int32_t across = static_cast<std::int32_t>(std::ceil(48 * (77.0f / 48 - 1)));
    struct Case {
        DockEdge edge;
        std::uint32_t gap;
        ScreenPoint origin;
        // Only the visual window is cut at the monitor; the input rectangle reaches 5 pixels past
        // the bar, even to 1085 on a screen of 1080. The strip is 2 pixels deep along the whole
        // edge.
        ScreenRect visual, input, strip;
    };
    const std::int32_t x0 = 764;  // round((1920 - 393) / 2) = round(763.5)
    // The monitor cuts the visual window's outer side.
    const Case cases[] = {
        {DockEdge::Bottom, 0, {x0, 1014},
         {x0 - along, 1014 - 60 - across, x0 + 393 + along, 1080},
         {x0 - 5, 1009, x0 + 398, 1085}, {0, 1078, 1920, 1080}},
        {DockEdge::Top, 10, {x0, 10},
         {x0 - along, 0, x0 + 393 + along, 76 + 60 + across},
         {x0 - 5, 5, x0 + 398, 81}, {0, 0, 1920, 2}},
        {DockEdge::Left, 0, {0, 344},
         {0, 344 - along, 66 + 260 + across, 344 + 393 + along},
         {-5, 339, 71, 742}, {0, 0, 2, 1080}},
        {DockEdge::Right, 0, {1854, 344},
         {1854 - 260 - across, 344 - along, 1920, 344 + 393 + along},
         {1849, 339, 1925, 742}, {1918, 0, 1920, 1080}},
    };
    // Makes sure that the hand-made length matches the real layout before the table relies on it.
    ASSERT_FLOAT_EQ(make_dock_layout(shapes, defaults()).length, len);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        GeometryInput in = bottom_default(c.edge);
        in.edge_gap = c.gap;
        DockGeometry g = compute_geometry(shapes, in);
        EXPECT_EQ(g.bar_origin, c.origin);
        EXPECT_EQ(g.visual_window_rect, c.visual);
        EXPECT_EQ(g.input_rect, c.input);
        EXPECT_EQ(g.reveal_strip, c.strip);
        // The offset is the bar's place inside the visual window: at the bottom edge 764 - 665 =
        // 99.
        EXPECT_FLOAT_EQ(g.bar_offset.x,
                        static_cast<float>(g.bar_origin.x - g.visual_window_rect.left));
        EXPECT_FLOAT_EQ(g.bar_offset.y,
                        static_cast<float>(g.bar_origin.y - g.visual_window_rect.top));
        EXPECT_EQ(g.appbar_thickness, static_cast<std::int32_t>(c.gap) + 66);
        // The bar travels farther than the space it reserves, so with a gap of 10 it moves 120
        // pixels.
        EXPECT_FLOAT_EQ(g.hide_distance, static_cast<float>(c.gap) + 66 + 44);
    }
}

TEST(Geometry, MonitorCutsVisualWindowAtEveryEdge) {
    // A long bar on a small monitor away from the origin: its ends reach past the monitor too.
    const std::vector<std::uint8_t> shapes(12, 0);
    for (DockEdge edge : {DockEdge::Bottom, DockEdge::Top, DockEdge::Left, DockEdge::Right}) {
        SCOPED_TRACE(static_cast<int>(edge));
        GeometryInput in = bottom_default(edge);
        // Twelve icons are 726 long, and with 99 more at each end they need 924 of the 800
        // available. The offset origin shows up any code that takes the monitor to start at 0.
        in.monitor = {1920, -200, 1920 + 800, -200 + 800};
        const DockGeometry g = compute_geometry(shapes, in);
        const ScreenRect& v = g.visual_window_rect;
        const ScreenRect& m = in.monitor;
        const bool vertical = is_vertical(edge);
        EXPECT_EQ(vertical ? std::pair(v.top, v.bottom) : std::pair(v.left, v.right),
                  vertical ? std::pair(m.top, m.bottom) : std::pair(m.left, m.right));
        // Each line compares two conditions: the window touches the dock's own edge and stops
        // short of the opposite one. At the left and right edges it spans the full height, so the
        // vertical conditions are false there.
        EXPECT_EQ(edge == DockEdge::Bottom, v.bottom == m.bottom && v.top > m.top);
        EXPECT_EQ(edge == DockEdge::Top, v.top == m.top && v.bottom < m.bottom);
        EXPECT_EQ(edge == DockEdge::Left, v.left == m.left && v.right < m.right);
        EXPECT_EQ(edge == DockEdge::Right, v.right == m.right && v.left > m.left);
        EXPECT_EQ(g.bar_offset, (FloatPoint{static_cast<float>(g.bar_origin.x - v.left),
                                            static_cast<float>(g.bar_origin.y - v.top)}));
    }
}

// Even an empty bar has its two paddings, so it is centred at (1920 - 18) / 2 = 951. With
// auto-hide the reserved thickness is 0, which leaves the space to other windows.
TEST(Geometry, NoSlotIsStillPlacedAndAutoHideReservesNothing) {
    GeometryInput in = bottom_default();
    in.auto_hide = true;
    in.k = 1;
    DockGeometry g = compute_geometry({}, in);
    EXPECT_FLOAT_EQ(g.layout.length, 18);
    EXPECT_EQ(g.bar_origin, (ScreenPoint{951, 1014}));
    EXPECT_EQ(g.appbar_thickness, 0);
    // Without magnification there are no margins: the active input rectangle is the bar + 15.
    EXPECT_EQ(g.input_rect_active, (ScreenRect{936, 999, 984, 1095}));
}

// Bar coordinates measure depth from the side facing the screen's centre. Top and left therefore
// flip it, 200 + 66 - 5 = 261 for the top, and the side edges also swap the axes.
TEST(Geometry, ScreenMappingPerEdge) {
    const ScreenPoint o{100, 200};
    struct Case { DockEdge edge; ScreenPoint want; };
    // Point (10, 5) in bar coordinates with thickness 66.
    const Case cases[] = {{DockEdge::Bottom, {110, 205}},
                          {DockEdge::Top, {110, 261}},
                          {DockEdge::Left, {161, 210}},
                          {DockEdge::Right, {105, 210}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        EXPECT_EQ(bar_to_screen_rounded(c.edge, o, 66, {10, 5}), c.want);
    }
    // Rectangles are rounded outward.
    EXPECT_EQ(bar_rect_to_screen(DockEdge::Bottom, o, 66, 0.5f, 0.5f, 1.5f, 1.5f),
              (ScreenRect{100, 200, 102, 202}));
}

}  // namespace
}  // namespace vm
