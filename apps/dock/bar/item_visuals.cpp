/*
 * Computes where each part of the dock stands in one frame, as plain numbers for the caller to
 * apply. compute_item_frame magnifies the base layout, settles hover, drag and label, then places
 * each slot with its glow, badge and indicator. Positions are worked out in bar coordinates, along
 * and across the dock, and turn maps them to the actual edge last. The thumbnail functions use the
 * same mapping to fit a window picture into a slot and to fade it.
 */
#include "bar/item_visuals.h"

#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// Bar coordinates to the items container's frame (the screen mapping without the origin).
VisualBox turn(DockEdge e, float t, float x, float y, float w, float h) {
    // x runs along the dock and y across it, with the screen edge at y = t. Side docks swap width
    // and height: with t = 80 on the left edge, {100, 20, 48, 40} becomes {20, 100, 40, 48}.
    switch (e) {
    case DockEdge::Top: return {x, t - (y + h), w, h};
    case DockEdge::Left: return {t - (y + h), x, h, w};
    case DockEdge::Right: return {y, x, h, w};
    case DockEdge::Bottom:
    default: return {x, y, w, h};
    }
}

VisualBox rounded(VisualBox b, bool whole) {
    if (!whole) return b;
    return {round_px(b.x), round_px(b.y), round_px(b.width), round_px(b.height)};
}

}  // namespace

std::optional<std::size_t> hovered_slot(const MagnifiedLayout& m, float cursor, float gap) {
    for (std::size_t i = 0; i < m.rects.size(); ++i) {
        const ItemRect& r = m.rects[i];
        if (r.shape != 0) continue;
        // Each slot reaches half a gap to both sides, so neighbours meet without a dead zone. With
        // gap 8, slots at 0..48 and 56..104 meet at 52, which belongs to the second because the
        // right end is excluded.
        if (r.x - gap / 2.0f <= cursor && cursor < r.x + r.width + gap / 2.0f) return i;
    }
    return std::nullopt;
}

// Centres the label on the slot and puts it 8 scaled pixels beyond the side facing away from the
// screen edge. At the bottom with scale 1, top 10 and label height 24, y is -22, so labels may lie
// outside the bar.
FloatPoint label_position(DockEdge edge, float t, float scale, float x, float top, float w, float lw,
                      float lh) {
    const float c = x + w / 2.0f;
    const float g = 8.0f * scale;
    FloatPoint p;
    switch (edge) {
    case DockEdge::Top: p = {c - lw / 2.0f, t - top + g}; break;
    case DockEdge::Left: p = {t - top + g, c - lh / 2.0f}; break;
    case DockEdge::Right: p = {top - g - lw, c - lh / 2.0f}; break;
    case DockEdge::Bottom:
    default: p = {c - lw / 2.0f, top - g - lh}; break;
    }
    return {round_px(p.x), round_px(p.y)};
}

ItemFrame compute_item_frame(const DockGeometry& g, const VisualInputs& in) {
    ItemFrame f;
    const DockLayout& l = g.layout;
    const float t = l.thickness;
    const MagnifiedLayout m =
        magnify_layout(l, in.cursor_along, in.magnify, g.magnify_range, g.magnify_factor);

    if (in.pointer_inside) f.hovered = hovered_slot(m, in.cursor_along, g.gap_px);
    std::optional<std::size_t> dragged;
    // A drag whose slot index is past the layout is treated as no drag. A valid one clears the
    // hover.
    if (in.drag && in.drag->slot < m.rects.size()) {
        dragged = in.drag->slot;
        f.hovered.reset();
    }
    // Snapping to whole pixels happens only when nothing moves; during an animation it would make
    // the motion jump from pixel to pixel.
    const bool whole = in.magnify == 0.0f && in.bounces_empty && !dragged && in.hide_at_rest;

    // Hiding slides the whole root towards its screen edge: hide 0.5 with a distance of 80 moves
    // it by 40.
    const float d = in.hide * g.hide_distance;
    switch (g.edge) {
    case DockEdge::Bottom: f.root_offset = {0, d}; break;
    case DockEdge::Top: f.root_offset = {0, -d}; break;
    case DockEdge::Left: f.root_offset = {-d, 0}; break;
    case DockEdge::Right: f.root_offset = {d, 0}; break;
    }
    if (in.side_dock) f.root_opacity = std::clamp(in.reveal, 0.0f, 1.0f);

    // Background along the magnified extent, across the whole thickness.
    float start = m.start, len = m.end - m.start;
    if (whole) {
        start = round_px(m.start);
        len = round_px(m.end - m.start);
    }
    VisualBox bg = turn(g.edge, t, start, 0, len, t);
    // The background needs the bar's offset added, unlike the slot boxes below, which stay in the
    // items container's frame.
    bg.x += g.bar_offset.x;
    bg.y += g.bar_offset.y;
    f.background = bg;
    // A stroke centred on its outline reaches half its width outwards, so the outline is one
    // stroke smaller in each direction.
    f.border_size = {bg.width - in.border_stroke, bg.height - in.border_stroke};

    std::optional<std::size_t> label_slot = f.hovered;
    if (label_slot && in.label_hidden_slot == label_slot) label_slot.reset();
    // The previews popup stands where the label would; no label follows a drag.
    if ((in.previews_target && in.previews_shown) || dragged) label_slot.reset();
    const std::size_t label_index = label_slot.value_or(m.rects.size());  // past the end: none

    const bool vertical = is_vertical(g.edge);
    // Swapped in advance because turn swaps them back on side docks: the indicator ends up
    // indicator_length wide and indicator_thickness high at each edge, and only its position has
    // to be returned.
    const float ind_along = vertical ? in.indicator_thickness : in.indicator_length;
    const float ind_across = vertical ? in.indicator_length : in.indicator_thickness;
    // Leaves two scaled pixels to the screen edge: t = 80, across 4 and scale 1 give 74, ending at
    // 78.
    const float ind_inset = t - ind_across - round_px(2.0f * g.scale);

    f.slots.resize(m.rects.size());
    for (std::size_t i = 0; i < m.rects.size(); ++i) {
        ItemRect r = m.rects[i];
        // Kept from before any drag or lift, for the indicator further down.
        const float base_x = r.x, base_w = r.width;
        SlotFrame& s = f.slots[i];
        if (dragged == i) {
            // Centred on the pointer, mapped back to bar coordinates.
            const float px = static_cast<float>(in.drag->point.x - g.bar_origin.x);
            // The pointer is in screen coordinates; the switch below undoes what turn does for a
            // point.
            const float py = static_cast<float>(in.drag->point.y - g.bar_origin.y);
            float along = px, across = py;
            switch (g.edge) {
            case DockEdge::Top: across = t - py; break;
            case DockEdge::Left: along = py; across = t - px; break;
            case DockEdge::Right: along = py; across = px; break;
            default: break;
            }
            r.x = along - r.width / 2.0f;
            r.y = across - r.height / 2.0f;
            s.opacity = in.drag->remove_on_drop ? 0.55f : 1.0f;
        } else if (i < in.lifts.size()) {
            // A smaller y is further from the screen edge, so this raises the item at whichever
            // edge the dock sits.
            r.y -= in.lifts[i];
        }
        s.slot = rounded(turn(g.edge, t, r.x, r.y, r.width, r.height), whole);

        const VisualBox turned = turn(g.edge, t, r.x, r.y, r.width, r.height);
        // A square centred on the slot: a 48 x 48 slot gets a side of 84, reaching 18 beyond it
        // all round.
        const float side = 1.75f * std::max(turned.width, turned.height);
        s.glow = {turned.x + turned.width / 2.0f - side / 2.0f,
                  turned.y + turned.height / 2.0f - side / 2.0f, side, side};
        s.glow_visible = dragged != i;

        // The badge sits at the slot's far end on the screen-edge side, with 15% of its size
        // sticking out. A width of 50 gives a badge of 21 that overhangs by 3.15.
        const float bs = 0.42f * r.width;
        VisualBox badge = turn(g.edge, t, r.x + r.width - 0.85f * bs, r.y + r.height - 0.85f * bs,
                               bs, bs);
        if (whole) badge = {round_px(badge.x), round_px(badge.y), round_px(bs), round_px(bs)};
        s.badge = badge;

        // The indicator stays with the unlifted slot, at the inset from the screen-side edge.
        const VisualBox ind = turn(g.edge, t, base_x + (base_w - ind_along) / 2.0f, ind_inset,
                                   ind_along, ind_across);
        s.indicator = whole ? FloatPoint{round_px(ind.x), round_px(ind.y)} : FloatPoint{ind.x, ind.y};
        s.indicator_visible = dragged != i;

        // Only has_label is checked for length, so label_width and label_height must have an entry
        // wherever it is true.
        if (label_index == i && i < in.has_label.size() && in.has_label[i]) {
            s.label_visible = true;
            s.label = label_position(g.edge, t, g.scale, r.x, r.y, r.width, in.label_width[i],
                                     in.label_height[i]);
        }
        if (dragged == i && in.drag->remove_on_drop) {
            f.remove_label_visible = true;
            f.remove_label = label_position(g.edge, t, g.scale, r.x, r.y, r.width,
                                            in.remove_label_width, in.remove_label_height);
        }
    }
    return f;
}

// The slide is added after turning, so it is in container directions, not along and across the
// bar.
VisualBox thumbnail_box(const DockGeometry& g, const ItemRect& r, FloatPoint slide) {
    VisualBox b = turn(g.edge, g.layout.thickness, r.x, r.y, r.width, r.height);
    b.x += g.bar_offset.x + slide.x;
    b.y += g.bar_offset.y + slide.y;
    return b;
}

float thumbnail_aspect(std::int32_t width, std::int32_t height) {
    // Falling back to 1 keeps the aspect above zero, which thumbnail_destination needs because it
    // divides by it.
    if (width <= 0 || height <= 0) return 1.0f;
    return static_cast<float>(width) / static_cast<float>(height);
}

ScreenRect thumbnail_destination(const VisualBox& box, bool badge_room, float aspect) {
    const float w = box.width, h = box.height;
    // The largest size of the given aspect that fits the area.
    const auto fit = [aspect](float bw, float bh) {
        const float pw = std::min(bw, bh * aspect);
        return FloatPoint{pw, pw / aspect};
    };
    FloatPoint pic;
    float left = 0;
    if (!badge_room) {
        pic = fit(0.88f * w, 0.88f * h);
        left = (w - pic.x) / 2.0f;
    } else {
        constexpr float r = 0.357f;
        const FloatPoint beside = fit((1 - r - 0.06f) * w, 0.88f * h);
        const FloatPoint above = fit(0.88f * w, (1 - r - 0.06f) * h);
        // Keeps 0.357 of the box free for the badge, at the side or below, whichever leaves the
        // larger picture. In a 100 x 100 box, aspect 2 gives 58.3 x 29.15 beside or 88 x 44 above,
        // so above wins; equal areas choose beside.
        if (beside.x * beside.y >= above.x * above.y) {
            pic = beside;
            left = 0.06f * w;
        } else {
            pic = above;
            left = (w - pic.x) / 2.0f;
        }
    }
    const float x = box.x + left, y = box.y + 0.06f * h;
    const auto whole = [](float v) { return static_cast<std::int32_t>(round_px(v)); };
    return {whole(x), whole(y), whole(x + pic.x), whole(y + pic.y)};
}

std::uint8_t thumbnail_flight_opacity(float seconds, std::uint32_t animation_speed, bool linger) {
    const float speed = static_cast<float>(std::clamp<std::uint32_t>(animation_speed, 50, 200)) / 100.0f;
    float p = seconds / (0.42f / speed);
    if (linger) p = 1 - p;
    // Opacity stays 0 for the first 80% of the flight, then climbs to 255: at speed 100 from 0.336
    // s to 0.42 s. With linger the curve runs backwards, from opaque to gone within the first 20%.
    // The clamp holds the end values outside the flight.
    const float a = std::clamp((p - 0.8f) / 0.2f, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(255.0f * a));
}

}  // namespace vm
