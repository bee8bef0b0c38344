/*
 * Decides which dock windows show, where they lie, how they must be stacked and where popups
 * attach, from the geometry and a snapshot of the dock's state. The visibility tests and the input
 * rectangle feed alpha_floor_rects, and the anchor functions rerun magnify_layout so that they
 * follow the icons as drawn. Only the launch marks and bounces at the end change anything, in
 * containers the caller owns.
 */
#include "bar/placement.h"

#include <algorithm>
#include <cstdlib>

namespace vm {

// Starts from the thickness the dock reserves and widens it to the whole work area inset on that
// edge. The inset counts only when pm is the very monitor the geometry was made for.
ScreenRect full_back_bar_rect(const DockGeometry& g, const std::optional<ScreenRect>& pm,
                              const std::optional<ScreenRect>& pw) {
    const ScreenRect& m = g.monitor;
    const std::int32_t a = g.appbar_thickness;
    std::int32_t thickness = a;
    if (pm && pw && *pm == m) {
        std::int32_t inset = 0, extent = 0;
        switch (g.edge) {
        case DockEdge::Bottom: inset = m.bottom - pw->bottom; extent = m.height(); break;
        case DockEdge::Top: inset = pw->top - m.top; extent = m.height(); break;
        case DockEdge::Left: inset = pw->left - m.left; extent = m.width(); break;
        case DockEdge::Right: inset = m.right - pw->right; extent = m.width(); break;
        }
        // An inset smaller than the dock's own share is ignored, and a larger one is capped at a
        // third of the monitor, though never below that share. On a 1080 high monitor with 70
        // reserved, an inset of 110 gives 110 and one of 500 gives 360.
        if (inset >= a) thickness = std::min(inset, std::max(extent / 3, a));
    }
    ScreenRect r = m;
    switch (g.edge) {
    case DockEdge::Bottom: r.top = m.bottom - thickness; break;
    case DockEdge::Top: r.bottom = m.top + thickness; break;
    case DockEdge::Left: r.right = m.left + thickness; break;
    case DockEdge::Right: r.left = m.right - thickness; break;
    }
    return r;
}

// Returns the strip between the monitor's edge and the work area on the taskbar's side, or an
// empty rectangle. The side is found with a tolerance of two pixels, and a taskbar spanning both
// directions or neither matches no side.
ScreenRect taskbar_back_bar_rect(DockEdge edge, const ScreenRect& m,
                                 const std::optional<ScreenRect>& work,
                                 const std::optional<ScreenRect>& taskbar) {
    if (!work || !taskbar) return {};
    const ScreenRect& w = *work;
    const ScreenRect& b = *taskbar;
    const bool spans_width = std::abs(b.left - m.left) <= 2 && std::abs(b.right - m.right) <= 2;
    const bool spans_height = std::abs(b.top - m.top) <= 2 && std::abs(b.bottom - m.bottom) <= 2;
    if (spans_width && !spans_height) {
        if (std::abs(b.top - m.top) <= 2) {
            const std::int32_t t = b.bottom - m.top;
            // No strip when the dock is on this edge, when the bar shows under three pixels, or
            // when the work area does not make room for it. A 48 pixel bar needs at least 47
            // reserved.
            if (edge == DockEdge::Top || t < 3 || w.top - m.top < t - 1) return {};
            return {m.left, m.top, m.right, w.top};
        }
        if (std::abs(b.bottom - m.bottom) <= 2) {
            const std::int32_t t = m.bottom - b.top;
            if (edge == DockEdge::Bottom || t < 3 || m.bottom - w.bottom < t - 1) return {};
            return {m.left, w.bottom, m.right, m.bottom};
        }
    } else if (spans_height && !spans_width) {
        // For whole pixels these limits equal the ones used for the horizontal sides.
        if (std::abs(b.left - m.left) < 3) {
            const std::int32_t t = b.right - m.left;
            if (edge == DockEdge::Left || t <= 2 || w.left - m.left < t - 1) return {};
            return {m.left, m.top, w.left, m.bottom};
        }
        if (std::abs(b.right - m.right) < 3) {
            const std::int32_t t = m.right - b.left;
            if (edge == DockEdge::Right || t < 3 || m.right - w.right < t - 1) return {};
            return {w.right, m.top, m.right, m.bottom};
        }
    }
    return {};
}

std::uint8_t back_bar_alpha(std::uint8_t alpha) { return std::max<std::uint8_t>(alpha, 236); }

// Takes red in the lowest byte and returns blue there, with each colour multiplied by the raised
// alpha. Adding 127 rounds to the nearest value: 128 at alpha 236 becomes 118.
std::uint32_t back_bar_pixel(std::uint32_t rgba) {
    const std::uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF;
    const std::uint32_t a = back_bar_alpha(static_cast<std::uint8_t>(rgba >> 24));
    const auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return pm(b) | (pm(g) << 8) | (pm(r) << 16) | (a << 24);
}

// A dodging dock stays visible until the reveal has come to rest, so its slide can be seen to the
// end; the input window goes at once.
bool visual_window_shown(const PlacementState& s) {
    return !s.fullscreen_front && !(s.dodging && s.reveal_at_rest);
}

bool input_window_shown(const PlacementState& s) { return !s.fullscreen_front && !s.dodging; }

bool full_back_bar_shown(const PlacementState& s, std::int32_t a) {
    return !s.fullscreen_front && s.full_bar && a >= 1 && !s.auto_hide;
}

bool taskbar_back_bar_shown(const PlacementState& s, const ScreenRect& strip) {
    return !s.fullscreen_front && s.full_bar && !strip.empty() && !s.auto_hide;
}

// The pointer and a drag come before auto-hide, otherwise a revealed dock would take input only on
// its two pixel strip.
ScreenRect input_window_rect(const DockGeometry& g, const PlacementState& s) {
    if (s.pointer_inside || s.dragging) return g.input_rect_active;
    if (s.auto_hide) return g.reveal_strip;
    return g.input_rect;
}

// No value means no per-icon region applies. Otherwise each icon gives one rectangle relative to
// o, and separators and gaps are left out. The resting layout is enough, since a pointer inside or
// a drag has already returned.
std::optional<std::vector<ScreenRect>> input_region_rects(const DockGeometry& g,
                                                          const PlacementState& s,
                                                          ScreenPoint o) {
    if (!s.click_through || s.pointer_inside || s.dragging || s.auto_hide) return std::nullopt;
    std::vector<ScreenRect> out;
    for (const ItemRect& r : g.layout.items) {
        if (r.shape != 0) continue;
        ScreenRect sr = bar_rect_to_screen(g.edge, g.bar_origin, g.layout.thickness, r.x, r.y,
                                           r.x + r.width, r.y + r.height);
        out.push_back({sr.left - o.x, sr.top - o.y, sr.right - o.x, sr.bottom - o.y});
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<ScreenRect> alpha_floor_rects(const DockGeometry& g, const PlacementState& s) {
    if (!input_window_shown(s) || !visual_window_shown(s)) return {};
    const ScreenRect in = input_window_rect(g, s);
    const ScreenRect& v = g.visual_window_rect;
    // Only where the input window lies: Wine shows it as an opaque rectangle anyway, so the floor
    // changes nothing there, while elsewhere the least alpha would show as black over the desktop.
    std::vector<ScreenRect> shape;
    // The zero origin keeps these rectangles in screen coordinates, which the cuts below need.
    if (auto rects = input_region_rects(g, s, {0, 0})) shape = std::move(*rects);
    else shape.push_back(in);
    std::vector<ScreenRect> out;
    for (const ScreenRect& r : shape) {
        // Both the input window and the visual window cut the region.
        const ScreenRect c{std::max({r.left, in.left, v.left}), std::max({r.top, in.top, v.top}),
                           std::min({r.right, in.right, v.right}), std::min({r.bottom, in.bottom, v.bottom})};
        if (c.left < c.right && c.top < c.bottom) out.push_back({c.left - v.left, c.top - v.top, c.right - v.left, c.bottom - v.top});
    }
    return out;
}

// Reads the stack from the top and expects the bubble if shown, then the visual window, then the
// input window, all topmost. A hidden foreign window or a backdrop before the visual window or
// between it and the input window is passed over; a visible foreign one there makes the answer
// false.
bool dock_stands_in_order(std::span<const StackedWindow> from_top, bool bubble_shown) {
    const auto aside = [](const StackedWindow& w) {
        return w.role == StackedRole::Backdrop ||
               (!w.visible && (w.role == StackedRole::Other || w.role == StackedRole::Bubble));
    };
    const auto is = [](const StackedWindow& w, StackedRole role) { return w.role == role && w.topmost; };
    std::size_t i = 0;
    while (i < from_top.size() && aside(from_top[i])) ++i;
    // The bubble's own rule wants it directly above the visual window, hidden windows or not.
    if (bubble_shown && !(i < from_top.size() && is(from_top[i++], StackedRole::Bubble))) return false;
    if (!(i < from_top.size() && is(from_top[i++], StackedRole::Visual))) return false;
    while (i < from_top.size() && aside(from_top[i])) ++i;
    return i < from_top.size() && is(from_top[i], StackedRole::Input);
}

DockRestack dock_restack(bool in_order, bool bubble_shown, bool screen_lags) {
    // Only a window that comes to the top takes its place on a lagging screen, and the visual
    // window cannot pass the shown bubble: there the dock keeps the order's place until the
    // bubble has gone.
    if (bubble_shown) return in_order ? DockRestack::Keep : DockRestack::UnderTheBubble;
    // A lagging screen restacks even when the order is already right.
    if (screen_lags) return DockRestack::FromTheInput;
    return in_order ? DockRestack::Keep : DockRestack::FromTheVisual;
}

// The middle of the magnified item's inner side. The rectangles match the layout's items one to
// one, so the index check covers both.
std::optional<ScreenPoint> item_anchor_point(const DockGeometry& g, float cursor, float amount,
                                             std::size_t index) {
    if (index >= g.layout.items.size()) return std::nullopt;
    MagnifiedLayout m = magnify_layout(g.layout, cursor, amount, g.magnify_range, g.magnify_factor);
    const ItemRect& r = m.rects[index];
    return bar_to_screen_rounded(g.edge, g.bar_origin, g.layout.thickness,
                                 {r.x + r.width / 2.0f, r.y});
}

std::optional<ScreenRect> item_click_rect(const DockGeometry& g, float cursor, float amount, std::size_t index) {
    if (index >= g.layout.items.size()) return std::nullopt;
    MagnifiedLayout m = magnify_layout(g.layout, cursor, amount, g.magnify_range, g.magnify_factor);
    const ItemRect& r = m.rects[index];
    const float half_gap = g.gap_px / 2.0f;
    // Half a gap is added on both sides, and the area reaches the bar's outer side. An icon that
    // has grown past the inner side takes the area with it.
    return bar_rect_to_screen(g.edge, g.bar_origin, g.layout.thickness, r.x - half_gap, std::min(r.y, 0.0f),
                              r.x + r.width + half_gap, g.layout.thickness);
}

std::optional<ScreenPoint> preview_anchor_point(const DockGeometry& g, float cursor, float amount,
                                                std::size_t index, bool magnification) {
    if (index >= g.layout.items.size()) return std::nullopt;
    MagnifiedLayout m = magnify_layout(g.layout, cursor, amount, g.magnify_range, g.magnify_factor);
    const ItemRect& r = m.rects[index];
    const float k = magnification ? g.magnify_factor : 1.0f;
    // Uses the height at full magnification while the icon is still growing, so the preview does
    // not climb with it. An icon of 48 at y = 8 with k = 2 gives 56 - 96 = -40.
    const float top = std::min(r.y, r.y + r.height - k * g.icon_px);
    return bar_to_screen_rounded(g.edge, g.bar_origin, g.layout.thickness,
                                 {r.x + r.width / 2.0f, top});
}


// Drops this id's earlier mark and marks at least 20 seconds old, so an id has at most one. With
// mark false it only clears.
void note_launch_mark(std::vector<PendingLaunch>& marks, const std::string& id,
                      DockClock::time_point now, bool mark) {
    std::erase_if(marks, [&](const PendingLaunch& p) {
        return p.id == id || now - p.at >= std::chrono::seconds(20);
    });
    if (mark) marks.push_back({id, now});
}

// Attention bounces ignore bounce_on_open but not the motion settings. The result tells whether a
// bounce is allowed, so it is also true when one is already running.
bool start_bounce(std::map<std::string, Bounce>& bounces, const std::string& id, bool attention,
                  DockClock::time_point now, const BounceRules& rules) {
    if (rules.reduced_motion || !rules.animations_on) return false;
    if (!attention && !rules.bounce_on_open) return false;
    // A running bounce is left alone; replacing it would restart its time.
    if (!bounces.count(id)) bounces[id] = Bounce{attention, 2.1f, now};
    return true;
}

}  // namespace vm
