/*
 * Holds the close button's behaviour without touching a window: the caller polls for a flyout,
 * passes the result and the time to the step function, and acts on what comes back. The animation
 * struct carries all state between steps, including the last known flyout rectangle, so the button
 * can fade out after the flyout has gone. The fade value then feeds the placement, while the
 * pixels depend only on size, theme and hover. Times must come from one clock, since only their
 * differences are used.
 */
#include "panel_close/close_button.h"

#include <algorithm>
#include <cmath>

namespace vm {

CloseButtonStep step_close_button(CloseButtonAnimation& a, const std::optional<ScreenRect>& found, double now) {
    float target = 0;
    if (found) {
        a.seen = true;
        a.visible = true;
        a.flyout = *found;
        // While closing, the target is 0 even though the flyout is still found. The closing mark
        // is dropped once the flyout is gone, ready for the next one.
        target = a.closing ? 0.0f : 1.0f;
    } else if (a.seen) {
        a.closing = false;
    }
    if (std::fabs(target - a.target) > 1.1920929e-7f) {
        // Starting from the current value lets a fade reverse halfway without a jump.
        a.from = a.current;
        a.target = target;
        a.transition_at = now;
    }
    const double p = a.transition_at ? (now - *a.transition_at) / kCloseButtonFadeSeconds : 1.0;
    if (p >= 1) {
        a.current = a.target;
    } else {
        const double rest = 1 - std::max(p, 0.0);
        // Cubic ease-out: halfway through the 0.17 seconds rest is 0.5, so 1 - 0.125 = 0.875 of
        // the change is already done.
        a.current = static_cast<float>(a.from + (a.target - a.from) * (1 - rest * rest * rest));
    }
    CloseButtonStep step;
    // A close requested without a show (the dock dismissing a flyout) has no wait to honour;
    // without this the timer and the hooks would run on for good.
    step.finished = a.current <= 0 && !found && a.target <= 0 &&
                    (!a.shown_at || now - *a.shown_at > kCloseButtonWaitSeconds);
    step.paint = a.visible && a.current > 0;
    if (step.finished) {
        a.shown_at.reset();
        a.visible = false;
        a.seen = false;
        a.animating = false;
        return step;
    }
    // A new period is asked for only when motion starts or stops. Setting the timer again on each
    // step would restart its wait for nothing.
    if ((p < 1) != a.animating) {
        step.rearm_ms = p < 1 ? kCloseButtonFastMs : kCloseButtonSlowMs;
        a.animating = p < 1;
    }
    return step;
}

// 26 pixels at 96 dpi, 39 at 144, and never below 16.
std::int32_t close_button_size(unsigned dpi) {
    return std::max(static_cast<std::int32_t>(std::floor(26.0 * dpi / 96.0)), 16);
}

ScreenRect close_button_rect(const ScreenRect& flyout, unsigned dpi, float current) {
    const std::int32_t size = close_button_size(dpi);
    const auto gap = static_cast<std::int32_t>(std::floor(6.0 * dpi / 96.0));
    const std::int32_t x = flyout.right - size;
    // At 96 dpi the gap is 6, so the top edge moves from 26 above the flyout at current 0 to 32
    // above it at 1.
    std::int32_t y = flyout.top - size - gap + static_cast<std::int32_t>(std::lround(gap * (1.0 - current)));
    if (y < 1) y = 0;
    return {x, y, x + size, y + size};
}

namespace {

struct Layer {
    float r, g, b, a;
};
struct ButtonColours {
    Layer fill, fill_hot, ring, glyph;
};
constexpr ButtonColours kLight{{246, 246, 246, 0.92f}, {214, 214, 214, 0.96f}, {0, 0, 0, 0.14f}, {32, 32, 32, 0.95f}};
constexpr ButtonColours kDark{{34, 34, 34, 0.90f}, {78, 78, 78, 0.96f}, {255, 255, 255, 0.18f}, {245, 245, 245, 0.95f}};

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Projects the point onto the line and clamps to the ends, giving the segment round caps. A
    // segment of zero length counts as its start point.
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

std::vector<std::uint8_t> paint_close_button(std::int32_t size, bool light, bool hovered) {
    if (size <= 0) return {};
    const ButtonColours& k = light ? kLight : kDark;
    const Layer& fill = hovered ? k.fill_hot : k.fill;
    const float s = static_cast<float>(size), c = s / 2, arm = 0.17f * s;
    const float stroke = std::max(0.055f * s, 1.0f);
    std::vector<std::uint8_t> out(std::size_t(size) * size * 4);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = std::hypot(px - c, py - c);
            const float disc = std::clamp((c - 0.5f) - d + 0.5f, 0.0f, 1.0f);
            const float inner = std::clamp((c - 1.5f) - d + 0.5f, 0.0f, 1.0f);
            // The ring is what the disc covers beyond a disc one pixel smaller in radius. At size
            // 26 a pixel 12 from the centre has disc 1 and inner 0, so it is all ring.
            const float ring = std::max(disc - inner, 0.0f);
            const float e = std::min(segment_distance(px, py, c - arm, c - arm, c + arm, c + arm),
                                     segment_distance(px, py, c - arm, c + arm, c + arm, c - arm));
            // The stroke value acts as a half width, with a one-pixel soft edge around it.
            const float glyph = std::clamp(stroke - e + 0.5f, 0.0f, 1.0f);
            float r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..255 colour
            // Each layer is laid over the result so far, so the order is fill, ring, cross. Light
            // fill alone gives 246 * 0.92 = 226 for colour and 235 for alpha.
            for (const auto& [layer, cover] : {std::pair{fill, disc}, {k.ring, ring}, {k.glyph, glyph}}) {
                const float la = cover * layer.a;
                r = layer.r * la + r * (1 - la);
                g = layer.g * la + g * (1 - la);
                b = layer.b * la + b * (1 - la);
                a = la + a * (1 - la);
            }
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
            std::uint8_t* o = &out[(std::size_t(y) * size + x) * 4];
            o[0] = byte(b);
            o[1] = byte(g);
            o[2] = byte(r);
            o[3] = byte(a * 255);
        }
    return out;
}

}  // namespace vm
