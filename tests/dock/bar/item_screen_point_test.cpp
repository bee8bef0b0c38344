// Where a window animation flies for an app: its slot's base rectangle shaped to the window,
// mapped to the screen by the dock's edge.
#include <gtest/gtest.h>

#include "bar/item_screen_point.h"

namespace vm {
namespace {

DockGeometry geometry(DockEdge edge) {
    DockGeometry g;
    g.edge = edge;
    g.layout.items = {ItemRect{0, 4, 8, 48, 1}, ItemRect{10, 4, 48, 48, 0}};
    g.layout.thickness = 64;
    g.bar_origin = {100, 1000};
    return g;
}

std::vector<DockSlot> slots() {
    DockSlot separator;
    separator.id = "a.exe";  // a separator never counts, even with the id
    separator.shape = 1;
    DockSlot app;
    app.id = "a.exe";
    return {separator, app};
}

TEST(ItemScreenPoint, PerEdgeForWideAndTallWindows) {
    struct Case {
        DockEdge edge;
        float aspect;
        ScreenRect want;
    } cases[] = {
        {DockEdge::Bottom, 2.0f, {110, 1016, 158, 1040}},  // as wide as the item, half as high
        {DockEdge::Bottom, 0.5f, {122, 1004, 146, 1052}},  // as high as the item
        {DockEdge::Bottom, 1.0f, {110, 1004, 158, 1052}},
        {DockEdge::Top, 2.0f, {110, 1024, 158, 1048}},
        {DockEdge::Left, 2.0f, {112, 1022, 160, 1046}},
        {DockEdge::Right, 2.0f, {104, 1022, 152, 1046}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.edge) << " " << c.aspect);
        auto r = item_screen_point(geometry(c.edge), slots(), true, "a.exe", c.aspect);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.want);
    }
}

TEST(ItemScreenPoint, NoneWithoutLayoutSlotOrItem) {
    EXPECT_FALSE(item_screen_point(geometry(DockEdge::Bottom), slots(), false, "a.exe", 1));
    EXPECT_FALSE(item_screen_point(geometry(DockEdge::Bottom), slots(), true, "b.exe", 1));
    DockGeometry short_layout = geometry(DockEdge::Bottom);
    short_layout.layout.items.resize(1);
    EXPECT_FALSE(item_screen_point(short_layout, slots(), true, "a.exe", 1));
}

}  // namespace
}  // namespace vm
