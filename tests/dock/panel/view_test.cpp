// The open panel's rules: placement on each edge, the easing, the hit test and what a click does.
#include <gtest/gtest.h>

#include "panel/panel_view.h"

namespace vm {
namespace {

using namespace std::chrono_literals;

// Sets what placement and hit testing take from a caller; the other fields keep their defaults, so
// a case needing scroll, elements or a button rectangle sets them on the returned view.
PanelView view_of(PanelPage page, float height, PointI anchor, std::uint8_t edge, float scale = 1) {
    PanelView v;
    v.page = page;
    v.visible_height = height;
    v.anchor = anchor;
    v.edge = edge;
    v.scale = scale;
    return v;
}

TEST(PanelView, PlacementByEdgeAndClamping) {
    const RectI screen{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        PanelPage page;
        float height;
        PointI anchor;
        std::uint8_t edge;
        float scale;
        RectI monitor;
        RectI want;
    };
    // At scale 1 these pages are 304 wide (notifications 360), centred on the anchor and 10 pixels
    // off it: at the bottom, left is 960 - 152 = 808, bottom is 1040 - 10 = 1030 and top 1030 -
    // 300 = 730. Edges are 0 bottom, 1 top, 2 left, 3 right. The panel is then kept 8 pixels
    // inside the monitor, hence 1920 - 8 = 1912 in the corner. When it cannot fit, the left and
    // top margins win and it runs over the far sides.
    const Case cases[] = {
        {"bottom", PanelPage::Network, 300, {960, 1040}, 0, 1, screen, {808, 730, 1112, 1030}},
        {"top", PanelPage::Network, 300, {960, 40}, 1, 1, screen, {808, 50, 1112, 350}},
        {"left", PanelPage::Sound, 301, {40, 500}, 2, 1, screen, {50, 350, 354, 651}},
        {"right", PanelPage::Sound, 300, {1880, 500}, 3, 1, screen, {1566, 350, 1870, 650}},
        {"notifications are wider", PanelPage::Notifications, 200, {960, 1040}, 0, 1, screen, {780, 830, 1140, 1030}},
        {"corner pushes in by the margin", PanelPage::Network, 300, {1915, 1075}, 0, 1, screen,
         {1608, 765, 1912, 1065}},
        {"top-left corner", PanelPage::Network, 300, {2, 2}, 1, 1, screen, {8, 12, 312, 312}},
        {"scale 1.5", PanelPage::Network, 200, {960, 1040}, 0, 1.5f, screen, {732, 725, 1188, 1025}},
        {"monitor smaller than the panel", PanelPage::Network, 900, {100, 100}, 0, 1, RectI{0, 0, 200, 600},
         {8, 8, 312, 908}},
        {"second monitor", PanelPage::Network, 300, {2000, 1040}, 0, 1, RectI{1920, 0, 3840, 1080},
         {1928, 730, 2232, 1030}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelView v = view_of(c.page, c.height, c.anchor, c.edge, c.scale);
        place_panel(v, c.monitor);
        EXPECT_EQ(v.panel_rect, c.want);
        // Half the side of the square grows with the scale, 36 at 1 and 54 at 1.5. The square is
        // not clamped to the monitor, so near a corner it reaches past the edge.
        const int a = panel_px(36 * c.scale);
        EXPECT_EQ(v.anchor_rect, (RectI{c.anchor.x - a, c.anchor.y - a, c.anchor.x + a, c.anchor.y + a}));
    }
}

// The anchor sits at the magnified icon's top: the square around it leaves the rest of the tray
// button outside, so the button's own rectangle joins it; the panel itself does not move.
TEST(PanelView, TheButtonThatOpenedThePanelNeverCountsAsOutside) {
    const RectI screen{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        RectI button;
        RectI want;
    };
    // The result is the union of square and button: 924 to 996 by 952 to 1024, joined with the
    // second button, gives 922, 952, 1002, 1080. An empty button must be left out, since joining a
    // rectangle at 0, 0 would stretch the area to the screen's corner.
    const Case cases[] = {
        {"no button known", RectI{}, RectI{924, 952, 996, 1024}},
        {"magnified button below the anchor", RectI{922, 988, 1002, 1080}, RectI{922, 952, 1002, 1080}},
        {"button inside the square", RectI{940, 960, 980, 1000}, RectI{924, 952, 996, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelView v = view_of(PanelPage::QuickSettings, 300, PointI{960, 988}, 0, 1);
        v.button_rect = c.button;
        place_panel(v, screen);
        EXPECT_EQ(v.anchor_rect, c.want);
        EXPECT_EQ(v.panel_rect, (RectI{808, 678, 1112, 978}));
    }
}

TEST(PanelView, OpeningAndClosingEase) {
    PanelView v;
    const auto t0 = PanelClock::time_point{} + 10s;
    v.opened_at = t0;
    EXPECT_FLOAT_EQ(panel_open_value(v, t0), 0);
    // The expected points fit 1 - (1 - t)^3 over 180 ms: halfway, 0.5^3 = 0.125 is still to go.
    EXPECT_NEAR(panel_open_value(v, t0 + 90ms), 1 - 0.125f, 1e-4);
    EXPECT_FLOAT_EQ(panel_open_value(v, t0 + 180ms), 1);
    EXPECT_FLOAT_EQ(panel_open_value(v, t0 + 5s), 1);
    // Closed 100 ms after opening: it fades from the value reached, about 0.91.
    v.value_at_close = opening_value(100ms);
    EXPECT_NEAR(v.value_at_close, 0.9122f, 1e-3);
    // Once this is set the closing curve takes over: the value at close times (1 - t)^3 over 140
    // ms. Starting from the value reached, not from 1, avoids a jump; 70 ms in, one eighth of it
    // is left.
    v.closing_since = t0 + 100ms;
    EXPECT_FLOAT_EQ(panel_open_value(v, t0 + 100ms), v.value_at_close);
    EXPECT_NEAR(panel_open_value(v, t0 + 170ms), v.value_at_close * 0.125f, 1e-4);
    EXPECT_FLOAT_EQ(panel_open_value(v, t0 + 240ms), 0);
}

TEST(PanelView, WheelScrollsBy56AndStaysInside) {
    EXPECT_FLOAT_EQ(scrolled(0, -120, 900, 620), 56);
    EXPECT_FLOAT_EQ(scrolled(56, 120, 900, 620), 0);
    EXPECT_FLOAT_EQ(scrolled(0, 120, 900, 620), 0);
    // Three notches ask for 250 + 168 = 418, but the scroll ends at content less visible height,
    // 900 - 620 = 280. Equal heights leave a range of 0.
    EXPECT_FLOAT_EQ(scrolled(250, -360, 900, 620), 280);
    EXPECT_FLOAT_EQ(scrolled(0, -120, 300, 300), 0);
}

PanelElement element(PanelElementKind kind, float y, float h, float x0, float x1, std::optional<PanelAction> a) {
    PanelElement e;
    e.kind = kind;
    e.y = y;
    e.height = h;
    e.x0 = x0;
    e.x1 = x1;
    e.action = std::move(a);
    return e;
}

TEST(PanelView, HitTestAndClicks) {
    PanelView v = view_of(PanelPage::QuickSettings, 300, {}, 0);
    v.elements = {element(PanelElementKind::Title, 12, 32, 12, 292, std::nullopt),
                  element(PanelElementKind::Tile, 44, 50, 12, 148, PanelAction{PanelActionKind::TilePrimary, 0}),
                  element(PanelElementKind::Tile, 44, 50, 156, 292, PanelAction{PanelActionKind::TilePrimary, 5}),
                  element(PanelElementKind::Slider, 102, 54, 12, 292, PanelAction{PanelActionKind::Slider, 0})};
    using H = PanelHover::Kind;
    struct Case {
        float x, y;
        PanelHover want;
    };
    // The close button's centre is 21 pixels from the right, at 304 - 21 = 283; (291, 36) is about
    // 11.3 away and hits, 12.5 away misses. Elements answer 4 pixels beyond their sides, so the
    // tile starting at 12 is hit at 8 but not at 7.9. Vertically they end exactly: 44 + 50 = 94 is
    // already out.
    const Case cases[] = {
        {283, 28, {H::Close, 0}},  {291, 36, {H::Close, 0}},   {283 + 12.5f, 28, {}}, {100, 20, {}},
        {20, 50, {H::Element, 1}}, {151, 60, {H::Element, 1}}, {153, 60, {H::Element, 2}},
        {8, 50, {H::Element, 1}},  {7.9f, 60, {}}, {8, 93.9f, {H::Element, 1}}, {20, 94, {}}, {100, 130, {H::Element, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(hit_test_panel(v, c.x, c.y), c.want);
    }
    // A tile's icon switches, its text opens the page or Settings.
    EXPECT_EQ(click_action(v, 1, 40, 60)->kind, PanelActionKind::TilePrimary);
    EXPECT_EQ(click_action(v, 1, 59, 60)->kind, PanelActionKind::TileSecondary);
    EXPECT_FALSE(click_action(v, 3, 100, 130));  // sliders act on button-down
    // An index past the four elements yields no action instead of reading beyond the list.
    EXPECT_FALSE(click_action(v, 9, 0, 0));
}

TEST(PanelView, NotificationsScrollUnderTheHeader) {
    PanelView v = view_of(PanelPage::Notifications, 620, {}, 0);
    v.content_height = 900;
    v.scroll = 100;
    v.elements = {element(PanelElementKind::ClearAll, 12, 32, 244, 318, PanelAction{PanelActionKind::ClearAll}),
                  element(PanelElementKind::NotificationCard, 44, 62, 12, 348, PanelAction{PanelActionKind::OpenNotification, 7}),
                  element(PanelElementKind::NotificationCard, 150, 62, 12, 348, PanelAction{PanelActionKind::OpenNotification, 8})};
    using H = PanelHover::Kind;
    // The header row is tested without the scroll: with 100 added, y would be 120 and miss the
    // button, which spans 12 to 44.
    EXPECT_EQ(hit_test_panel(v, 280, 20), (PanelHover{H::Element, 0}));
    EXPECT_EQ(hit_test_panel(v, 100, 40), PanelHover{});       // a scrolled card stays under the header
    EXPECT_EQ(hit_test_panel(v, 100, 60), (PanelHover{H::Element, 2}));  // 150 - 100
    EXPECT_EQ(hit_test_panel(v, 100, -1), PanelHover{});
    EXPECT_EQ(hit_test_panel(v, 100, 621), PanelHover{});
    EXPECT_EQ(hit_test_panel(v, 339, 28), (PanelHover{H::Close, 0}));
    // The dismiss button: 20 pixels from the right edge in the top 26 pixels of the card.
    EXPECT_EQ(click_action(v, 2, 328, 60)->kind, PanelActionKind::DismissNotification);
    // With the scroll taken off, the card's top is at 50, so y 80 is 30 pixels into it and below
    // the dismiss area.
    EXPECT_EQ(click_action(v, 2, 328, 80)->kind, PanelActionKind::OpenNotification);
    EXPECT_EQ(click_action(v, 2, 200, 60)->kind, PanelActionKind::OpenNotification);
    EXPECT_EQ(click_action(v, 2, 328, 60)->value, 8u);
}

TEST(PanelView, SliderValueClampsToTheTrack) {
    EXPECT_FLOAT_EQ(slider_value_at(58), 0);
    // The track starts at 58 and is 192 wide: (154 - 58) / 192 = 0.5. Positions before or past it
    // give 0 and 1.
    EXPECT_FLOAT_EQ(slider_value_at(154), 0.5f);
    EXPECT_FLOAT_EQ(slider_value_at(-40), 0);
    EXPECT_FLOAT_EQ(slider_value_at(400), 1);
}

}  // namespace
}  // namespace vm
