// The strips of a flight's picture and the genie that moves them. The composition layer has no
// expression parser: each strip is bound to the property set and evaluated natively with the
// same formulas, its constants rounded as the expression texts would carry them.
#include <algorithm>

#include "bar/scene.h"
#include "flight/flight.h"
#include "flight/flight_rules.h"

namespace vm {

// Draws the picture once into a single surface; each strip is a sprite with its own brush on that
// surface. On success the strips are already children of root, in the order of the returned
// vector.
Result<std::vector<PictureStrip>> build_picture_strips(comp::Compositor& compositor, comp::GraphicsDevice& device,
                                                       comp::ContainerVisual& root, const BgraBitmap& picture,
                                                       std::uint32_t basis) {
    const std::uint32_t w = picture.width, h = picture.height;
    // w is widened first, so the product cannot wrap in 32 bits and let a short buffer through.
    // draw_pixels gets no byte count; a 100 x 50 picture needs 20000 bytes.
    if (w == 0 || h == 0 || picture.pixels.size() < std::size_t(w) * h * 4)
        return Err{"la imagen de la ventana está vacía", "", 0};
    auto surface = device.create_drawing_surface(w, h);
    if (!surface) return surface.error();
    {
        auto drawing = surface.value()->begin_draw();
        if (!drawing) return drawing.error();
        ID2D1DeviceContext* dc = drawing->context();
        // The surface may sit inside a larger shared texture, so drawing has to be moved by this
        // offset. At 96 DPI one unit is one pixel.
        const POINT offset = drawing->update_offset();
        dc->SetDpi(96, 96);
        dc->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(offset.x), static_cast<float>(offset.y)));
        dc->Clear(D2D1::ColorF(0, 0, 0, 0));
        Status drawn = draw_pixels(dc, BgraView{picture.pixels.data(), w, h}, static_cast<float>(w),
                                   static_cast<float>(h), D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
        dc->SetTransform(D2D1::Matrix3x2F::Identity());
        // Ended before either status is checked, so a failed draw still closes the drawing; its
        // own error is reported first.
        Status ended = drawing->end_draw();
        if (!drawn) return drawn.error();
        if (!ended) return ended.error();
    }
    std::vector<PictureStrip> strips;
    for (const StripRows& rows : strip_rows(h, basis)) {
        auto brush = compositor.create_surface_brush(surface.value());
        brush->set_stretch(comp::Stretch::None);
        brush->set_horizontal_alignment_ratio(0);
        brush->set_vertical_alignment_ratio(0);
        brush->set_interpolation(comp::BitmapInterpolation::NearestNeighbor);
        // With no stretch and both ratios at 0, the surface starts at the visual's corner. Moving
        // it up by rows.top brings picture row 40 to the top of a strip whose top is 40.
        brush->set_transform_matrix(comp::Matrix3x2::translation(0, -rows.top));
        auto visual = compositor.create_sprite_visual();
        visual->set_brush(brush);
        // One row of overlap hides the seams between strips.
        visual->set_size({static_cast<float>(w), rows.height + 1});
        // Each strip goes above the previous one and so covers its extra row.
        if (auto s = root.children().insert_at_top(visual); !s) return s.error();
        strips.push_back({std::move(visual), rows.top, rows.height});
    }
    return strips;
}

// All strips are bound to one property set, so animating its two scalars moves the whole picture.
// They are first set for progress 1 or 0, so the strips are in place before any animation starts.
Result<std::shared_ptr<comp::PropertySet>> attach_genie_expressions(comp::Compositor& compositor,
                                                                    const comp::RectF& from, const comp::RectF& to,
                                                                    const std::vector<PictureStrip>& strips,
                                                                    float width, float height, bool end_state) {
    auto d = compositor.create_property_set();
    const GenieValues first = genie_values_at(end_state ? 1.0f : 0.0f, from.top, to.bottom);
    d->insert_scalar("bend", first.bend);
    d->insert_scalar("shift", first.shift);
    for (const PictureStrip& strip : strips) {
        if (!strip.visual) return Err{"falta la franja de la imagen", "", 0};
        strip.visual->bind_genie(d, genie_strip_params(from, to, width, height, {strip.top, strip.height}));
    }
    return d;
}

// Samples the curve at 31 even steps joined by straight lines. In reverse, key 6 still sits at
// time 0.2 but holds curve(0.8) * scale.
Status animate_scalar_keyframes(comp::Compositor& compositor, comp::Animatable& target, const char* property,
                                float (*curve)(float), float scale, comp::Duration duration, bool reverse) {
    auto animation = compositor.create_scalar_key_frame_animation();
    animation->set_duration(duration);
    for (int i = 0; i <= 30; ++i) {
        const float t = static_cast<float>(i) / 30.0f;
        animation->insert_key_frame(t, curve(reverse ? 1 - t : t) * scale, comp::Easing::make_linear());
    }
    return target.start_animation(property, animation);
}

Status start_genie_animation(comp::Compositor& compositor, comp::PropertySet& genie, float from_top,
                             float to_bottom, bool reverse, std::uint32_t animation_speed) {
    const comp::Duration duration = comp::from_seconds(genie_duration_seconds(animation_speed));
    if (auto s = animate_scalar_keyframes(compositor, genie, "bend", comp::genie_bend_ease, 1, duration, reverse); !s)
        return s;
    // Shift runs for the same duration as bend and is scaled by the distance: 900 for from_top 100
    // and to_bottom 1000, 0 when to_bottom is higher up than from_top.
    return animate_scalar_keyframes(compositor, genie, "shift", comp::genie_shift_ease,
                                    std::max(to_bottom - from_top, 0.0f), duration, reverse);
}

}  // namespace vm
