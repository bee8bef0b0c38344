/*
 * Turns configured sizes and a list of item shapes into the dock's rectangles, in bar coordinates
 * first and on the screen last. Requested metrics are shrunk to fit the monitor, laid out along
 * the bar, then placed against an edge by compute_geometry. magnify_layout starts again from that
 * resting layout for each pointer position, so magnification never accumulates. Nothing is stored
 * between calls.
 */
#include "bar/layout.h"

#include <algorithm>
#include <cmath>

namespace vm {

float round_px(float v) { return std::round(v); }
std::int32_t round_to_int(float v) { return static_cast<std::int32_t>(std::lround(v)); }

// The separator line is at least one pixel wide: scale 1.5 gives 1.5, while scale 0.5 gives 1.
// Results stay fractional here.
DockMetrics requested_metrics(std::uint32_t icon_size, std::uint32_t icon_gap,
                              std::uint32_t padding, float scale) {
    DockMetrics m;
    m.icon = static_cast<float>(icon_size) * scale;
    m.gap = static_cast<float>(icon_gap) * scale;
    m.padding = static_cast<float>(padding) * scale;
    m.sep_width = std::max(scale, 1.0f);
    m.sep_margin = 7.0f * scale;
    return m;
}

float magnification_factor(bool magnification, bool reduced_motion, std::uint32_t icon_size,
                           std::uint32_t magnified_size) {
    // A zero icon size returns 1 before the division below could use it. Sizes 48 and 96 give a
    // factor of 2.
    if (!magnification || reduced_motion || icon_size == 0) return 1.0f;
    return static_cast<float>(magnified_size) / static_cast<float>(icon_size);
}

// Walks the shapes with a running position. Two icons of 48 with gap 4 and padding 8 start at 8
// and 60, and the raw length is 116.
BaseLayout base_layout(const std::vector<std::uint8_t>& shapes, const DockMetrics& m) {
    BaseLayout out;
    out.items.reserve(shapes.size());
    float pos = m.padding;
    for (std::uint8_t shape : shapes) {
        ItemRect r;
        r.shape = shape;
        if (shape == 1) {
            r.x = pos + m.sep_margin;
            // A separator is 80% of the icon height, so a tenth above and below centres it.
            r.y = m.padding + 0.1f * m.icon;
            r.width = m.sep_width;
            r.height = 0.8f * m.icon;
            pos += 2.0f * m.sep_margin + m.sep_width;
        } else {
            r.x = pos;
            r.y = m.padding;
            r.width = m.icon;
            r.height = m.icon;
            pos += m.icon;
        }
        out.items.push_back(r);
        pos += m.gap;
    }
    // The loop adds a gap after every item, so the last one is taken back; an empty dock has none
    // to take back.
    out.raw_length = shapes.empty() ? 2.0f * m.padding : pos - m.gap + m.padding;
    return out;
}

// Only the totals are rounded; the items keep fractional positions, so rounding errors do not add
// up along the bar.
DockLayout make_dock_layout(const std::vector<std::uint8_t>& shapes, const DockMetrics& m) {
    BaseLayout b = base_layout(shapes, m);
    DockLayout l;
    l.items = std::move(b.items);
    l.length = round_px(b.raw_length);
    l.thickness = round_px(m.icon + 2.0f * m.padding);
    return l;
}

DockMetrics fit_dock_metrics(const std::vector<std::uint8_t>& shapes, DockMetrics m, float k,
                             float extent_along, float extent_across, float scale) {
    const float along = std::max(extent_along - 24.0f * scale, 1.0f);
    const float across = std::max(extent_across - 24.0f * scale, 1.0f);
    // One pass may not be enough, because the 88 and 64 pixel shares do not shrink with the
    // metrics. With 400 available, 500 needed and k = 1, the factor 0.8 turns the other 412 into
    // 329.6, and with the fixed 88 that is still 417.6, so a second pass shrinks again.
    for (int pass = 0; pass < 3; ++pass) {
        const float len = base_layout(shapes, m).raw_length;
        const float need_along = len + m.padding +
                                 6.0f * (m.icon + m.gap) * std::max(k - 1.0f, 0.0f) +
                                 88.0f * scale;
        const float need_across = k * m.icon + 2.0f * m.padding + m.icon + 64.0f * scale;
        // The cap at 1 means the metrics are never enlarged, and the tighter direction decides.
        const float f = std::min({along / need_along, across / need_across, 1.0f});
        if (f >= 0.999f) return m;
        m.icon *= f;
        m.gap *= f;
        m.padding *= f;
        m.sep_margin *= f;
        m.sep_width = std::max(m.sep_width * f, 1.0f);
    }
    return m;
}

namespace {

float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
// Capped at 1, so items beyond the range stop growing but keep the full push.
float dist(float t) { return std::min(std::fabs(t), 1.0f); }
float bump(float d) { return 2.0f * d * d * d - 3.0f * d * d + 1.0f; }
// This is the integral of bump from 0 to d, which makes neighbours move aside by as much as the
// icons between them and the pointer grow. It reaches 0.5 at d = 1.
float push(float d) { return d * d * d * d / 2.0f + d - d * d * d; }

}  // namespace

// Scales each icon by its distance from the cursor and pushes its centre outward. An amount of 0
// returns the resting layout; an amount of 1 gives an icon centred under the cursor the full
// factor k.
MagnifiedLayout magnify_layout(const DockLayout& layout, float cursor, float amount, float range,
                               float k) {
    const float c = cursor;
    // The tiny floor keeps a zero range from dividing by zero.
    const float r = std::max(range, 1.1920929e-7f);
    const float b = (k - 1.0f) * amount;
    const float v = b * r;
    const float len = layout.length;

    const float t0 = (0.0f - c) / r;
    const float tl = (len - c) / r;
    const float s0 = sign_of(t0) * push(dist(t0)) * v;
    const float sl = sign_of(tl) * push(dist(tl)) * v;
    // Spreads the growth evenly over both ends. With the cursor at 0, a push of 75 at the far end
    // and none at the near one, the shift is -37.5 and the bar grows by 37.5 on each side.
    const float shift = -(s0 + sl) / 2.0f;

    MagnifiedLayout out;
    out.rects.reserve(layout.items.size());
    for (const ItemRect& it : layout.items) {
        const float cx = it.x + it.width / 2.0f;
        const float t = (cx - c) / r;
        // Separators keep their size but are still pushed along with the icons.
        const float f = it.shape != 0 ? 1.0f : 1.0f + b * bump(dist(t));
        ItemRect m;
        m.shape = it.shape;
        m.width = it.width * f;
        m.height = it.height * f;
        m.x = cx + sign_of(t) * push(dist(t)) * v + shift - m.width / 2.0f;
        // The side facing the screen edge stays put, so a grown icon rises toward the middle and
        // its y may become negative.
        m.y = (it.y + it.height) - m.height;
        out.rects.push_back(m);
    }
    out.start = s0 + shift;
    out.end = len + sl + shift;
    return out;
}

// Smooth step that is complete at x = 0.5; x = 0.25 gives 0.5.
float genie_bend_ease(float x) {
    const float u = std::clamp(2.0f * x, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// Stays at 0 until x = 0.15, then rises quadratically to 1; x = 0.575 gives 0.25.
float genie_shift_ease(float x) {
    const float u = std::clamp((x - 0.15f) / 0.85f, 0.0f, 1.0f);
    return u * u;
}

// Rounds the lengths before centring, so the corner lands on whole pixels: a 501 bar on a 1920
// monitor starts 710 from the left.
ScreenPoint place_bar(DockEdge edge, const ScreenRect& mon, std::int32_t gap, float length,
                      float thickness) {
    const std::int32_t lr = round_to_int(length);
    const std::int32_t tr = round_to_int(thickness);
    const auto centred = [](std::int32_t extent, std::int32_t len) {
        return round_to_int(static_cast<float>(extent - len) / 2.0f);
    };
    switch (edge) {
    case DockEdge::Top: return {mon.left + centred(mon.width(), lr), mon.top + gap};
    case DockEdge::Left: return {mon.left + gap, mon.top + centred(mon.height(), lr)};
    case DockEdge::Right: return {mon.right - gap - tr, mon.top + centred(mon.height(), lr)};
    case DockEdge::Bottom:
    default: return {mon.left + centred(mon.width(), lr), mon.bottom - gap - tr};
    }
}

// Swaps the axes for vertical edges and flips y for Top and Left. On a Top bar 64 thick, y = 0
// therefore lands 64 below the origin.
FloatPoint bar_to_screen(DockEdge edge, ScreenPoint o, float t, FloatPoint p) {
    FloatPoint q;
    switch (edge) {
    case DockEdge::Top: q = {p.x, t - p.y}; break;
    case DockEdge::Left: q = {t - p.y, p.x}; break;
    case DockEdge::Right: q = {p.y, p.x}; break;
    case DockEdge::Bottom:
    default: q = p; break;
    }
    return {static_cast<float>(o.x) + q.x, static_cast<float>(o.y) + q.y};
}

ScreenPoint bar_to_screen_rounded(DockEdge edge, ScreenPoint o, float t, FloatPoint p) {
    FloatPoint q = bar_to_screen(edge, o, t, p);
    return {round_to_int(q.x), round_to_int(q.y)};
}

ScreenRect bar_rect_to_screen(DockEdge edge, ScreenPoint o, float t, float x0, float y0, float x1,
                              float y1) {
    // A flip can exchange the corners, hence the minimum and maximum of both before rounding
    // outward.
    FloatPoint a = bar_to_screen(edge, o, t, {x0, y0});
    FloatPoint b = bar_to_screen(edge, o, t, {x1, y1});
    return {static_cast<std::int32_t>(std::floor(std::min(a.x, b.x))),
            static_cast<std::int32_t>(std::floor(std::min(a.y, b.y))),
            static_cast<std::int32_t>(std::ceil(std::max(a.x, b.x))),
            static_cast<std::int32_t>(std::ceil(std::max(a.y, b.y)))};
}

DockGeometry compute_geometry(const std::vector<std::uint8_t>& shapes, const GeometryInput& in) {
    DockGeometry g;
    const float s = in.scale;
    const DockMetrics& m = in.metrics;
    g.layout = make_dock_layout(shapes, m);
    g.edge = in.edge;
    g.monitor = in.monitor;
    g.scale = s;
    g.icon_px = m.icon;
    g.gap_px = m.gap;
    g.magnify_factor = in.k;
    g.magnify_range = 3.0f * (m.icon + m.gap);

    const std::int32_t gap = round_to_int(static_cast<float>(in.edge_gap) * s);
    const float len = g.layout.length;
    const float thick = g.layout.thickness;
    g.bar_origin = place_bar(in.edge, in.monitor, gap, len, thick);

    // Half the range times the growth is the furthest either end can move, since push stops at
    // 0.5. Icon 48, gap 4 and k = 2 give a range of 156 and a margin of 78.
    const float along_margin = std::ceil(g.magnify_range * (in.k - 1.0f) / 2.0f);
    const float across_margin = std::ceil(m.icon * (in.k - 1.0f));

    // Bar coordinates: y = 0 faces the middle of the screen (inner), y = thickness the edge.
    const auto grown = [&](float along, float outer, float inner) {
        return bar_rect_to_screen(in.edge, g.bar_origin, thick, -along, -inner, len + along,
                                  thick + outer);
    };
    const float r44 = round_px(44.0f * s);
    const float inner_room = is_vertical(in.edge) ? round_px(s * 260.0f) : round_px(s * 60.0f);
    g.visual_window_rect = grown(r44 + along_margin, r44, inner_room + across_margin);
    // The monitor cuts the window: the shadow does not spill onto a neighbouring monitor, and Wine
    // does not expose and rescan rows past the screen's edge on every frame.
    if (!in.monitor.empty()) {
        ScreenRect& v = g.visual_window_rect;
        v = {std::max(v.left, in.monitor.left), std::max(v.top, in.monitor.top),
             std::min(v.right, in.monitor.right), std::min(v.bottom, in.monitor.bottom)};
    }
    const float r5 = round_px(5.0f * s);
    g.input_rect = grown(r5, r5, r5);
    const float r15 = round_px(15.0f * s);
    // The outer side gets no magnification margin because icons grow only inward.
    g.input_rect_active = grown(r15 + along_margin, r15, r15 + across_margin);

    ScreenRect strip = in.monitor;
    switch (in.edge) {
    case DockEdge::Bottom: strip.top = strip.bottom - 2; break;
    case DockEdge::Top: strip.bottom = strip.top + 2; break;
    case DockEdge::Left: strip.right = strip.left + 2; break;
    case DockEdge::Right: strip.left = strip.right - 2; break;
    }
    g.reveal_strip = strip;

    // Measured after the monitor has cut the window; taken earlier, the bar would be off by the
    // part cut away.
    g.bar_offset = {static_cast<float>(g.bar_origin.x - g.visual_window_rect.left),
                    static_cast<float>(g.bar_origin.y - g.visual_window_rect.top)};
    g.hide_distance = static_cast<float>(gap) + thick + r44;
    g.appbar_thickness = in.auto_hide ? 0 : gap + round_to_int(thick);
    return g;
}

}  // namespace vm
