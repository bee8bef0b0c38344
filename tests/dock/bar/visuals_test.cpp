/*
 * Checks the numbers behind a dock's picture: which slot is hovered, where labels, indicators and
 * background go, and how hiding, lifts and dragging alter a frame. The item tests take a geometry
 * from one helper, fill in a VisualInputs and compare the ItemFrame computed from the two.
 * Expected values are written as sums of bar measures, so a failure shows which term moved. The
 * last test checks the sizing rules alone, without a frame.
 */
#include <gtest/gtest.h>

#include "bar/item_visuals.h"
#include "bar/scene_rules.h"

namespace vm {
namespace {

// The default shapes put a separator at index 1 among three icons, which is why slot 1 gets no
// label and must not be hovered in the tests below.
DockGeometry geometry(DockEdge edge, std::vector<std::uint8_t> shapes = {0, 1, 0, 0}) {
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.edge = edge;
    in.k = 77.0f / 48.0f;
    // With these metrics icon 0 spans 9 to 57 and the bar is 66 thick (9 + 48 + 9). The tests
    // repeat these figures as literals, so they change together.
    in.metrics = requested_metrics(48, 12, 9, 1);
    return compute_geometry(shapes, in);
}

TEST(ItemVisuals, HoverBounds) {
    DockGeometry g = geometry(DockEdge::Bottom);
    MagnifiedLayout m = magnify_layout(g.layout, -1000, 0, g.magnify_range, g.magnify_factor);
    // Icon 0 spans 9..57, gap 12: hovered from 3 up to (not including) 63.
    EXPECT_EQ(hovered_slot(m, 3, 12), 0u);
    // Half of the 12 gap belongs to each neighbour, so icon 0 reaches 6 past its own sides: 9 - 6
    // = 3 and 57 + 6 = 63.
    EXPECT_EQ(hovered_slot(m, 62.9f, 12), 0u);
    EXPECT_FALSE(hovered_slot(m, 2.9f, 12).has_value());
    // The separator (index 1) is never hovered.
    const float sep_centre = g.layout.items[1].x;
    auto h = hovered_slot(m, sep_centre, 12);
    EXPECT_TRUE(!h || *h != 1u);
}

TEST(ItemVisuals, RestFrameAndLabels) {
    DockGeometry g = geometry(DockEdge::Bottom);
    VisualInputs in;
    in.pointer_inside = true;
    in.cursor_along = g.layout.items[0].x + 24;
    in.magnify = 0;
    in.has_label = {true, false, true, true};
    in.label_width = {40, 0, 40, 40};
    in.label_height = {30, 0, 30, 30};
    const IndicatorShape ind = indicator_shape(ThemeIndicator::Dot, g.layout, 1, g.edge);
    in.indicator_length = ind.length;
    in.indicator_thickness = ind.thickness;
    ItemFrame f = compute_item_frame(g, in);
    ASSERT_EQ(f.hovered, 0u);
    EXPECT_TRUE(f.slots[0].label_visible);
    // Slot 2 has a label too, but the pointer is over slot 0.
    EXPECT_FALSE(f.slots[2].label_visible);
    // Label above the icon: (c - lw / 2, top - 8 - lh).
    EXPECT_FLOAT_EQ(f.slots[0].label.x, 9 + 24 - 20);
    // This is -29: the label lies above the bar's own top, so negative positions are expected.
    EXPECT_FLOAT_EQ(f.slots[0].label.y, 9 - 8 - 30);
    // Background spans the bar in visual-window coordinates.
    EXPECT_FLOAT_EQ(f.background.x, g.bar_offset.x);
    EXPECT_FLOAT_EQ(f.background.width, g.layout.length);
    EXPECT_FLOAT_EQ(f.background.height, g.layout.thickness);
    // Indicator: 4 px dot centred, 2 px from the screen-side edge.
    EXPECT_FLOAT_EQ(f.slots[0].indicator.x, 9 + 22);
    EXPECT_FLOAT_EQ(f.slots[0].indicator.y, 66 - 4 - 2);

    in.label_hidden_slot = 0;
    EXPECT_FALSE(compute_item_frame(g, in).slots[0].label_visible);
    // Cleared first, so that the previews alone must hide the label in the next check.
    in.label_hidden_slot.reset();
    in.previews_target = true;
    in.previews_shown = true;
    EXPECT_FALSE(compute_item_frame(g, in).slots[0].label_visible);
}

TEST(ItemVisuals, SlideLiftAndDrag) {
    DockGeometry g = geometry(DockEdge::Left);
    VisualInputs in;
    in.hide = 1;
    in.hide_at_rest = true;
    in.lifts = {10, 0, 0, 0};
    in.bounces_empty = false;
    ItemFrame f = compute_item_frame(g, in);
    EXPECT_FLOAT_EQ(f.root_offset.x, -g.hide_distance);
    // Left edge: the lift moves the icon to the right (toward the middle), not its indicator.
    ItemFrame still = compute_item_frame(g, VisualInputs{});
    // The still frame is not hidden while f is, yet the slots differ by the lift alone. The slide
    // is therefore carried by root_offset and must not be added to the slots as well.
    EXPECT_FLOAT_EQ(f.slots[0].slot.x, still.slots[0].slot.x + 10);
    EXPECT_FLOAT_EQ(f.slots[0].indicator.x, still.slots[0].indicator.x);

    VisualInputs d;
    d.pointer_inside = true;
    // The bar's origin is added here because the drag point is not relative to the bar; 33 is half
    // of the 66 thickness.
    d.drag = VisualDrag{2, {g.bar_origin.x + 33, g.bar_origin.y + 200}, true};
    ItemFrame df = compute_item_frame(g, d);
    EXPECT_FALSE(df.hovered.has_value());
    EXPECT_FLOAT_EQ(df.slots[2].opacity, 0.55f);
    EXPECT_TRUE(df.remove_label_visible);
    EXPECT_FALSE(df.slots[2].indicator_visible);
    // Centred on the pointer: along = y - origin.y = 200.
    EXPECT_NEAR(df.slots[2].slot.y + df.slots[2].slot.height / 2, 200, 1e-3);
}

TEST(SceneRules, Sizes) {
    EXPECT_FLOAT_EQ(corner_radius(50, 66), 33);
    EXPECT_EQ(shadow_mask(0).size, 2u);
    EXPECT_FLOAT_EQ(shadow_mask(0).insets, 1);
    // Twice the radius is 47.52, rounded up to 48, plus 2 gives 50. The same sum gives 2 for a
    // zero radius.
    EXPECT_EQ(shadow_mask(23.76f).size, 50u);
    EXPECT_FLOAT_EQ(border_stroke(ThemeBorder::None, 3, 1.5f), 0);
    EXPECT_FLOAT_EQ(border_stroke(ThemeBorder::Glass, 3, 0.5f), 1);
    EXPECT_FLOAT_EQ(border_stroke(ThemeBorder::Solid, 3, 1.5f), 5);  // round(4.5)
    DockLayout none = make_dock_layout({1}, requested_metrics(32, 12, 9, 1));
    // No icon: line length from 48 x scale.
    EXPECT_FLOAT_EQ(indicator_shape(ThemeIndicator::Line, none, 1, DockEdge::Bottom).length, 34);
    IndicatorShape bar = indicator_shape(ThemeIndicator::Bar, none, 1, DockEdge::Left);
    EXPECT_FLOAT_EQ(bar.length, 3);
    EXPECT_FLOAT_EQ(bar.thickness, 14);
}

}  // namespace
}  // namespace vm
