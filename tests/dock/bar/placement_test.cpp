#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bar/placement.h"

namespace vm {
namespace {

DockGeometry geometry(DockEdge edge, bool auto_hide = false, std::vector<std::uint8_t> shapes = {0, 1, 0}) {
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.edge = edge;
    in.auto_hide = auto_hide;
    in.k = 77.0f / 48.0f;
    in.metrics = requested_metrics(48, 12, 9, 1);
    return compute_geometry(shapes, in);
}

TEST(Placement, FullBackBar) {
    const ScreenRect mon{0, 0, 1920, 1080};
    DockGeometry g = geometry(DockEdge::Bottom);
    // Work area not (yet) reserved: the strip is the appbar thickness.
    EXPECT_EQ(full_back_bar_rect(g, mon, mon), (ScreenRect{0, 1014, 1920, 1080}));
    // Windows left more: up to the inset, at most a third of the monitor.
    EXPECT_EQ(full_back_bar_rect(g, mon, ScreenRect{0, 0, 1920, 1000}), (ScreenRect{0, 1000, 1920, 1080}));
    EXPECT_EQ(full_back_bar_rect(g, mon, ScreenRect{0, 0, 1920, 100}), (ScreenRect{0, 720, 1920, 1080}));
    // Another primary monitor: the appbar thickness.
    EXPECT_EQ(full_back_bar_rect(g, ScreenRect{0, 0, 800, 600}, ScreenRect{0, 0, 800, 500}),
              (ScreenRect{0, 1014, 1920, 1080}));
    EXPECT_EQ(full_back_bar_rect(geometry(DockEdge::Right), mon, mon), (ScreenRect{1854, 0, 1920, 1080}));

    PlacementState s;
    EXPECT_TRUE(full_back_bar_shown(s, 66));
    EXPECT_FALSE(full_back_bar_shown(s, 0));
    s.auto_hide = true;
    EXPECT_FALSE(full_back_bar_shown(s, 66));
}

TEST(Placement, TaskbarBackBar) {
    const ScreenRect m{0, 0, 1920, 1080};
    struct Case { const char* name; DockEdge edge; ScreenRect work, bar, want; };
    const Case cases[] = {
        {"top taskbar", DockEdge::Bottom, {0, 40, 1920, 1014}, {0, 0, 1920, 40}, {0, 0, 1920, 40}},
        {"on the dock's edge", DockEdge::Bottom, {0, 0, 1920, 1040}, {0, 1040, 1920, 1080}, {}},
        {"bottom taskbar, dock on top", DockEdge::Top, {0, 66, 1920, 1040}, {0, 1040, 1920, 1080}, {0, 1040, 1920, 1080}},
        {"auto-hide taskbar not excluded", DockEdge::Bottom, {0, 0, 1920, 1014}, {0, 0, 1920, 40}, {}},
        {"left taskbar", DockEdge::Bottom, {60, 0, 1920, 1014}, {0, 0, 60, 1080}, {0, 0, 60, 1080}},
        {"right taskbar", DockEdge::Bottom, {0, 0, 1860, 1014}, {1860, 0, 1920, 1080}, {1860, 0, 1920, 1080}},
        {"too thin", DockEdge::Bottom, {0, 2, 1920, 1014}, {0, 0, 1920, 2}, {}},
        {"neither span", DockEdge::Bottom, {0, 0, 1920, 1014}, {10, 10, 200, 50}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(taskbar_back_bar_rect(c.edge, m, c.work, c.bar), c.want);
    }
    EXPECT_EQ(taskbar_back_bar_rect(DockEdge::Bottom, m, m, std::nullopt), ScreenRect{});
}

TEST(Placement, BackBarPixels) {
    EXPECT_EQ(back_bar_alpha(0x80), 236);
    EXPECT_EQ(back_bar_alpha(0xF0), 240);
    // Red 255, green 0, blue 128, alpha 0x80 -> alpha 236, premultiplied, BGRA.
    EXPECT_EQ(back_bar_pixel(0x808000FFu), (236u << 24) | (236u << 16) | (0u << 8) | ((128u * 236 + 127) / 255));
}

TEST(Placement, InputWindowAndRegion) {
    DockGeometry g = geometry(DockEdge::Bottom);
    PlacementState s;
    EXPECT_EQ(input_window_rect(g, s), g.input_rect);
    s.auto_hide = true;
    EXPECT_EQ(input_window_rect(g, s), g.reveal_strip);
    s.pointer_inside = true;
    EXPECT_EQ(input_window_rect(g, s), g.input_rect_active);

    PlacementState ct;
    ct.click_through = true;
    const ScreenPoint o{g.input_rect.left, g.input_rect.top};
    auto region = input_region_rects(g, ct, o);
    ASSERT_TRUE(region.has_value());
    ASSERT_EQ(region->size(), 2u);  // icons only, not the separator
    EXPECT_EQ((*region)[0], (ScreenRect{14, 14, 62, 62}));
    ct.pointer_inside = true;
    EXPECT_FALSE(input_region_rects(g, ct, o).has_value());
    ct.pointer_inside = false;
    EXPECT_FALSE(input_region_rects(geometry(DockEdge::Bottom, false, {1, 1}), ct, o).has_value());
    ct.auto_hide = true;
    EXPECT_FALSE(input_region_rects(g, ct, o).has_value());

    PlacementState v;
    EXPECT_TRUE(visual_window_shown(v) && input_window_shown(v));
    v.dodging = true;
    EXPECT_FALSE(visual_window_shown(v));
    EXPECT_FALSE(input_window_shown(v));
    v.reveal_at_rest = false;  // still fading out
    EXPECT_TRUE(visual_window_shown(v));
    v = {};
    v.fullscreen_front = true;
    EXPECT_FALSE(visual_window_shown(v) || input_window_shown(v));
}

// The visual window keeps its outline where the input window lies under it, and nowhere else:
// that window's rectangle (or its click-through region) in the visual window's pixels, the larger
// one while the pointer is in the dock or an item is dragged, none while it is hidden.
TEST(Placement, AlphaFloorFollowsTheInputWindow) {
    DockGeometry g = geometry(DockEdge::Bottom);
    const ScreenRect& v = g.visual_window_rect;
    const auto in_visual = [&](const ScreenRect& a) {
        return ScreenRect{std::max(a.left, v.left) - v.left, std::max(a.top, v.top) - v.top,
                          std::min(a.right, v.right) - v.left, std::min(a.bottom, v.bottom) - v.top};
    };
    PlacementState inside, dragging, rest, inside_ct;
    inside.pointer_inside = true;
    dragging.dragging = true;
    inside_ct.pointer_inside = inside_ct.click_through = true;
    const struct {
        const char* name;
        PlacementState state;
        ScreenRect input;
    } cases[] = {
        {"pointer inside", inside, g.input_rect_active},
        {"dragging", dragging, g.input_rect_active},
        {"click-through, pointer inside", inside_ct, g.input_rect_active},
        {"at rest", rest, g.input_rect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto floor = alpha_floor_rects(g, c.state);
        ASSERT_EQ(floor.size(), 1u);
        EXPECT_EQ(floor[0], in_visual(c.input));
        // The floor never reaches the visual window's edges while the bar is shown.
        EXPECT_GT(floor[0].left, 0);
        EXPECT_GT(floor[0].top, 0);
        EXPECT_LT(floor[0].right, v.width());
    }
    PlacementState ct;
    ct.click_through = true;
    auto icons = alpha_floor_rects(g, ct);
    auto region = input_region_rects(g, ct, {v.left, v.top});
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(icons, *region);
    PlacementState hidden;
    hidden.fullscreen_front = true;
    EXPECT_TRUE(alpha_floor_rects(g, hidden).empty());
}

// A stacking order from the top, one letter a window: B the bubble, V the visual window, D the
// backdrop, I the input window, O another window; lower case is hidden, and "!" after a letter
// says the window is not topmost.
std::vector<StackedWindow> stack_of(std::string_view text) {
    std::vector<StackedWindow> out;
    for (char c : text) {
        if (c == '!') {
            out.back().topmost = false;
            continue;
        }
        StackedWindow w;
        w.visible = c >= 'A' && c <= 'Z';
        w.topmost = true;
        switch (c | 0x20) {
        case 'b': w.role = StackedRole::Bubble; break;
        case 'v': w.role = StackedRole::Visual; break;
        case 'd': w.role = StackedRole::Backdrop; break;
        case 'i': w.role = StackedRole::Input; break;
        default: w.role = StackedRole::Other; break;
        }
        out.push_back(w);
    }
    return out;
}

TEST(Placement, DockStandsInOrder) {
    const struct {
        std::string_view stack;
        bool bubble_shown;
        bool in_order;
    } cases[] = {
        {"BVI", true, true},
        {"VI", false, true},
        {"BVDI", true, true},             // the backdrop keeps its own place
        {"ooBVoI", true, true},           // hidden windows show nothing
        {"bVI", false, true},             // nor does the hidden bubble
        {"vi", false, true},              // hidden dock windows keep their places
        {"OBVI", true, false},            // a window shown later stands above the dock
        {"OVI", false, false},
        {"VBI", true, false},             // the bubble below the visual window
        {"VI", true, false},              // the shown bubble further down
        {"BoVI", true, false},            // the bubble's own rule wants it directly above
        {"BVOI", true, false},            // a shown window between the picture and the input window
        {"IV", false, false},             // the input window above the picture
        {"BIV", true, false},
        {"V!I", false, false},            // no longer topmost
        {"VI!", false, false},
        {"B!VI", true, false},
        {"BV", true, false},              // the input window not found within the look
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stack) + (c.bubble_shown ? " with the bubble shown" : ""));
        EXPECT_EQ(dock_stands_in_order(stack_of(c.stack), c.bubble_shown), c.in_order);
    }
}

// A lagging screen (Wine under X) takes a window's place only when it comes to the top, and the
// pointer follows that screen: the dock comes back to the top at every placement, but never with
// the visual window passing the shown bubble.
TEST(Placement, DockRestack) {
    const struct {
        bool in_order, bubble_shown, screen_lags;
        DockRestack want;
    } cases[] = {
        {true, false, false, DockRestack::Keep},
        {false, false, false, DockRestack::FromTheVisual},
        {true, true, false, DockRestack::Keep},
        {false, true, false, DockRestack::UnderTheBubble},
        {true, false, true, DockRestack::FromTheInput},
        {false, false, true, DockRestack::FromTheInput},
        {true, true, true, DockRestack::Keep},
        {false, true, true, DockRestack::UnderTheBubble},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in order " << c.in_order << ", bubble shown " << c.bubble_shown
                                        << ", lagging screen " << c.screen_lags);
        EXPECT_EQ(dock_restack(c.in_order, c.bubble_shown, c.screen_lags), c.want);
    }
}

TEST(Placement, Anchors) {
    DockGeometry g = geometry(DockEdge::Bottom);
    auto a = item_anchor_point(g, -1000, 0, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (ScreenPoint{g.bar_origin.x + 9 + 24, g.bar_origin.y + 9}));
    EXPECT_FALSE(item_anchor_point(g, 0, 0, 3));
    // Left edge: the screen-centre side is to the right of the bar.
    DockGeometry l = geometry(DockEdge::Left);
    EXPECT_EQ(*item_anchor_point(l, -1000, 0, 0), (ScreenPoint{l.bar_origin.x + 66 - 9, l.bar_origin.y + 33}));
    // The preview anchor sits at the fully magnified icon's top even at rest.
    auto p = preview_anchor_point(g, -1000, 0, 0, true);
    EXPECT_EQ(p->y, g.bar_origin.y + 9 + 48 - 77);
    EXPECT_EQ(preview_anchor_point(g, -1000, 0, 0, false)->y, g.bar_origin.y + 9);
}

TEST(Placement, LaunchMarksAndBounces) {
    const auto t0 = DockClock::now();
    std::vector<PendingLaunch> marks;
    note_launch_mark(marks, "a", t0, true);
    note_launch_mark(marks, "b", t0, true);
    note_launch_mark(marks, "a", t0 + std::chrono::seconds(5), true);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].id, "a");
    EXPECT_EQ(marks[1].at, t0 + std::chrono::seconds(5));
    note_launch_mark(marks, "c", t0 + std::chrono::seconds(20), false);  // b is 20 s old
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].id, "a");

    std::map<std::string, Bounce> bounces;
    BounceRules rules;
    EXPECT_TRUE(start_bounce(bounces, "a", false, t0, rules));
    EXPECT_TRUE(start_bounce(bounces, "a", true, t0 + std::chrono::seconds(1), rules));
    EXPECT_EQ(bounces["a"].start, t0);  // not restarted
    EXPECT_FALSE(bounces["a"].has_duration);
    rules.bounce_on_open = false;
    EXPECT_FALSE(start_bounce(bounces, "b", false, t0, rules));
    EXPECT_TRUE(start_bounce(bounces, "b", true, t0, rules));
    EXPECT_TRUE(bounces["b"].has_duration);
    rules.reduced_motion = true;
    EXPECT_FALSE(start_bounce(bounces, "c", true, t0, rules));

    std::map<std::int64_t, ScreenRect> rects;
    remember_rect(rects, 7, {1, 2, 3, 4}, false);
    EXPECT_EQ(rects.at(7), (ScreenRect{1, 2, 3, 4}));
    remember_rect(rects, 7, {0, 0, 9, 9}, true);
    EXPECT_EQ(rects.count(7), 0u);
}

}  // namespace
}  // namespace vm
