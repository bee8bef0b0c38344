#pragma once
// The open panel as values: its page, where it sits, its animation and scroll, what the pointer
// is over. The rules on them (placement, easing, hit test, click refinement) are pure.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "bar/geometry.h"
#include "panel/panel_page.h"

namespace vm {

using PanelClock = std::chrono::steady_clock;

struct PanelHover {
    enum class Kind : std::uint8_t { None, Close, Element };
    Kind kind = Kind::None;
    std::size_t index = 0;
    bool operator==(const PanelHover&) const = default;
};

struct PanelView {
    PanelHover hover;
    std::vector<PanelElement> elements;
    PanelClock::time_point opened_at{};
    std::optional<PanelClock::time_point> closing_since;
    float value_at_close = 0;
    PointI anchor;
    RectI panel_rect;
    RectI anchor_rect;
    RectI button_rect;  // the tray button that opened the panel; empty when not known
    float visible_height = 0;
    float content_height = 0;
    float scroll = 0;
    float scale = 1;
    bool light = false;
    bool leave_tracking = false;
    bool shown = false;
    std::uint8_t dragged_slider = kSliderNone;
    std::uint8_t edge = 0;  // 0 bottom, 1 top, 2 left, 3 right
    PanelPage page = PanelPage::Network;
};

inline constexpr float kPanelMaxNotificationsHeight = 620;
inline constexpr float kPanelShadowMargin = 28;

// Rounds half away from zero, as the panel's pixel sizes do.
int panel_px(float v);
// The content height as the body shows it: the notifications page stops at 620.
float visible_height_of(PanelPage page, float content_height);
// The panel and anchor rectangles for the view's anchor, edge, page, height and scale.
void place_panel(PanelView& view, const RectI& monitor);
// The eased open value at an instant: opening over 180 ms, closing over 140 ms from the value
// reached when the close began.
float panel_open_value(const PanelView& view, PanelClock::time_point now);
float opening_value(PanelClock::duration since_open);
// The scroll after one wheel delta (120 a notch, 56 pixels a notch), kept inside the content.
float scrolled(float scroll, int delta, float content, float visible);

PanelHover hit_test_panel(const PanelView& view, float x, float y);
// The action a click at (x, y) on element `index` carries out: a card's dismiss button and a
// tile's text part refine the element's own action; sliders act on button-down only.
std::optional<PanelAction> click_action(const PanelView& view, std::size_t index, float x, float y);
// The slider value of a pointer x on the track (58..250).
float slider_value_at(float x);

}  // namespace vm
