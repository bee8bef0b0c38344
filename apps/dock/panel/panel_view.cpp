/*
 * Holds the panel's geometry and timing: it turns a view's anchor, edge and scale into screen
 * rectangles, elapsed time into an eased open value, and pointer positions into hovers and
 * actions. Placement works in physical pixels, while hit testing and clicks work in logical ones
 * with the body's corner at (0, 0). hit_test_panel yields the element index that click_action
 * takes, and both must apply the same scroll rule from y 44 down.
 */
#include "panel/panel_view.h"

#include <algorithm>
#include <cmath>

namespace vm {

int panel_px(float v) { return static_cast<int>(std::lround(v)); }

float visible_height_of(PanelPage page, float content_height) {
    if (page == PanelPage::Notifications) return std::min(content_height, kPanelMaxNotificationsHeight);
    return content_height;
}

// Needs page, scale, edge, anchor, button_rect and visible_height set beforehand. At scale 1.5 the
// gap is 15 pixels, the monitor margin 12 and the anchor square reaches 54 each way.
void place_panel(PanelView& view, const RectI& monitor) {
    const float s = view.scale;
    const int w = panel_px(panel_width(view.page) * s);
    const int h = panel_px(view.visible_height * s);
    const int gap = panel_px(10 * s);
    const int margin = panel_px(8 * s);
    const int ax = view.anchor.x, ay = view.anchor.y;
    int left = 0, top = 0;
    switch (view.edge) {
        case 1: left = ax - w / 2; top = ay + gap; break;
        case 2: left = ax + gap; top = ay - h / 2; break;
        case 3: left = ax - gap - w; top = ay - h / 2; break;
        default: left = ax - w / 2; top = ay - gap - h; break;
    }
    // std::clamp would be undefined when the panel does not fit; the low bound wins then.
    const auto fit = [](int v, int low, int high) { return std::max(low, std::min(v, std::max(low, high))); };
    left = fit(left, monitor.left + margin, monitor.right - w - margin);
    top = fit(top, monitor.top + margin, monitor.bottom - h - margin);
    view.panel_rect = RectI{left, top, left + w, top + h};
    const int a = panel_px(36 * s);
    view.anchor_rect = RectI{ax - a, ay - a, ax + a, ay + a};
    // The anchor sits at the magnified icon's top, so the square alone leaves the lower part of
    // the button outside: a second click there would close the panel on the press and the
    // dock's click would open it again.
    const RectI& b = view.button_rect;
    if (!b.empty())
        view.anchor_rect = RectI{std::min(view.anchor_rect.left, b.left), std::min(view.anchor_rect.top, b.top),
                                 std::max(view.anchor_rect.right, b.right), std::max(view.anchor_rect.bottom, b.bottom)};
}

// Cubic ease-out: after 90 ms t and u are 0.5, so the value is already 0.875.
float opening_value(PanelClock::duration since_open) {
    const float t = std::min(std::chrono::duration<float>(since_open).count() / 0.18f, 1.0f);
    const float u = 1 - std::max(t, 0.0f);
    return 1 - u * u * u;
}

// Closing scales down from value_at_close, so an interrupted opening does not jump: from 0.875, 70
// ms later, it gives about 0.109.
float panel_open_value(const PanelView& view, PanelClock::time_point now) {
    if (!view.closing_since) return opening_value(now - view.opened_at);
    const float t = std::clamp(std::chrono::duration<float>(now - *view.closing_since).count() / 0.14f, 0.0f, 1.0f);
    const float u = 1 - t;
    return view.value_at_close * u * u * u;
}

// A positive delta scrolls towards the top. Content shorter than the visible part has an upper
// bound of 0 and stays put.
float scrolled(float scroll, int delta, float content, float visible) {
    return std::clamp(scroll - static_cast<float>(delta) / 120.0f * 56.0f, 0.0f, std::max(content - visible, 0.0f));
}

namespace {

bool in_element(const PanelElement& e, float x, float y, float shift) {
    const float top = e.y - shift;
    return e.action && y >= top && y < top + e.height && x >= e.x0 - 4 && x <= e.x1 + 4;
}

}  // namespace

PanelHover hit_test_panel(const PanelView& view, float x, float y) {
    const bool notes = view.page == PanelPage::Notifications;
    const float cx = notes ? 339.0f : 283.0f;
    // The close circle has radius 12 (144 is its square) and is tested first, so it wins over an
    // element beneath it.
    if ((x - cx) * (x - cx) + (y - 28) * (y - 28) <= 144) return {PanelHover::Kind::Close, 0};
    if (notes && (y < 0 || y > view.visible_height)) return {};
    for (std::size_t i = 0; i < view.elements.size(); ++i) {
        const PanelElement& e = view.elements[i];
        const bool scrolls = notes && e.y >= 44;
        // Scrolled cards slide under the fixed header, so above y 44 they must not take the
        // pointer.
        if (notes && view.scroll > 0 && y < 44 && scrolls) continue;
        if (in_element(e, x, y, scrolls ? view.scroll : 0)) return {PanelHover::Kind::Element, i};
    }
    return {};
}

std::optional<PanelAction> click_action(const PanelView& view, std::size_t index, float x, float y) {
    if (index >= view.elements.size()) return std::nullopt;
    const PanelElement& e = view.elements[index];
    if (!e.action || e.action->kind == PanelActionKind::Slider) return std::nullopt;
    PanelAction a = *e.action;
    const float s = view.page == PanelPage::Notifications && e.y >= 44 ? view.scroll : 0;
    // The dismiss corner moves with its card: at y 100 with scroll 40 it ends at 86.
    if (a.kind == PanelActionKind::OpenNotification && x > e.x1 - 30 && y < e.y - s + 26)
        a.kind = PanelActionKind::DismissNotification;
    if (a.kind == PanelActionKind::TilePrimary && x > e.x0 + 46) a.kind = PanelActionKind::TileSecondary;
    return a;
}

// Clamping lets a drag run past either end; x 154 gives 0.5.
float slider_value_at(float x) { return std::clamp((x - 58) / 192, 0.0f, 1.0f); }

}  // namespace vm
