// The dock's scene on our composition layer, and the Direct2D/DirectWrite drawing of its
// pictures. Families the system lacks (no Segoe fonts under Wine) are replaced by the first
// installed family of a short preference list, so labels still measure and draw.
#include "bar/scene.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/win.h"
#include "bar/gdi_painters.h"

namespace vm {

using Microsoft::WRL::ComPtr;

namespace {

// Colors go in alpha first, so an Argb with a=128 and r=255 becomes a half-transparent red.
comp::Color to_comp(Argb c) { return comp::Color::argb(c.a, c.r, c.g, c.b); }
comp::Color white(std::uint8_t a) { return comp::Color::argb(a, 255, 255, 255); }

// Fills a rounded rectangle as Bézier segments (Direct2D arcs are dropped under Wine).
Status fill_rounded(ID2D1DeviceContext* dc, const comp::RectF& r, float radius,
                    ID2D1Brush* brush) {
    // The geometry is made by the factory that owns the context, because Direct2D refuses
    // resources that come from another factory. GetFactory hands back a counted reference, which
    // the ComPtr releases.
    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(factory.GetAddressOf());
    auto path = comp::rounded_rect_geometry(factory.Get(), r, radius, radius);
    if (!path.ok()) return path.error();
    dc->FillGeometry(path.value().Get(), brush);
    return Ok{};
}

// Fills the triangle a, b, c as a path with two drawn lines. Closing the figure supplies the third
// side, from c back to a. render_label uses it for the pointer under the bubble.
Status fill_triangle(ID2D1DeviceContext* dc, D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F c,
                     ID2D1Brush* brush) {
    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(factory.GetAddressOf());
    ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = factory->CreatePathGeometry(path.GetAddressOf());
    if (FAILED(hr)) return hresult_error("CreatePathGeometry", hr);
    ComPtr<ID2D1GeometrySink> sink;
    hr = path->Open(sink.GetAddressOf());
    if (FAILED(hr)) return hresult_error("ID2D1PathGeometry::Open", hr);
    sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(b);
    sink->AddLine(c);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // The sink reports errors of the earlier figure calls only here, and a path cannot be filled
    // until its sink is closed, so this result is checked before FillGeometry.
    hr = sink->Close();
    if (FAILED(hr)) return hresult_error("ID2D1GeometrySink::Close", hr);
    dc->FillGeometry(path.Get(), brush);
    return Ok{};
}

std::wstring pick_family(IDWriteFactory* f, const wchar_t* wanted) {
    return installed_family(f, wanted);
}

// Turns a null brush into an error, so the callers can attach the brush they get without a null
// check. The surface is moved in and the brush takes it over.
Result<std::shared_ptr<comp::SurfaceBrush>> surface_brush(comp::Compositor& c,
                                                          std::shared_ptr<comp::DrawingSurface> s) {
    auto brush = c.create_surface_brush(std::move(s));
    if (!brush) return Err{"la composición no devolvió un pincel de superficie", "", 0};
    return brush;
}

}  // namespace

// Stretches the whole bitmap over 0,0 to width,height in the context's units, without keeping its
// proportions. An empty view is not an error: nothing is drawn and the target keeps what it had,
// so make_icon_brush then returns a fully transparent picture.
Status draw_pixels(ID2D1DeviceContext* dc, const BgraView& px, float width, float height,
                   D2D1_INTERPOLATION_MODE mode) {
    if (!px.data || px.width == 0 || px.height == 0) return Ok{};
    D2D1_BITMAP_PROPERTIES1 props = {};
    props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    // At 96 dpi one bitmap pixel counts as one unit, so the size of the result depends on the
    // target rectangle alone.
    props.dpiX = props.dpiY = 96.0f;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_NONE;
    ComPtr<ID2D1Bitmap1> bmp;
    // The row length is width * 4 with no padding, so a 48 pixel wide picture must have rows of
    // exactly 192 bytes. CreateBitmap copies the pixels, so the view's memory need only live until
    // this call returns.
    HRESULT hr = dc->CreateBitmap(D2D1::SizeU(px.width, px.height), px.data, px.width * 4, &props,
                                  bmp.GetAddressOf());
    if (FAILED(hr)) return hresult_error("CreateBitmap", hr);
    const D2D1_RECT_F dst = D2D1::RectF(0, 0, width, height);
    dc->DrawBitmap(bmp.Get(), &dst, 1.0f, mode, nullptr, nullptr);
    return Ok{};
}

// Makes a square surface of size by size pixels and scales the picture into it with the cubic
// filter. A size of 0 is raised to 1 for the surface, since an empty one could hold nothing; the
// drawing rectangle stays empty and the single pixel stays transparent.
Result<std::shared_ptr<comp::SurfaceBrush>> make_icon_brush(comp::Compositor& compositor,
                                                            comp::GraphicsDevice& device,
                                                            const BgraView& pixels,
                                                            std::uint32_t size) {
    auto surface = device.create_drawing_surface(std::max<std::uint32_t>(size, 1),
                                                 std::max<std::uint32_t>(size, 1));
    if (!surface) return surface.error();
    {
        auto drawing = surface.value()->begin_draw();
        if (!drawing) return drawing.error();
        ID2D1DeviceContext* dc = drawing->context();
        // The surface is cleared first because draw_pixels blends over what is there and may draw
        // nothing at all.
        dc->Clear(D2D1::ColorF(0, 0, 0, 0));
        Status drawn = draw_pixels(dc, pixels, static_cast<float>(size), static_cast<float>(size),
                                   D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
        // Drawing is ended before either result is looked at, so a failed draw does not leave the
        // function with the surface still open. If both fail, the error of end_draw is the one
        // returned.
        Status ended = drawing->end_draw();
        if (!ended) return ended.error();
        if (!drawn) return drawn.error();
    }
    return surface_brush(compositor, std::move(surface.value()));
}

// Measures the text first, then makes a surface just large enough for the bubble and its pointer,
// and draws both with the text on top. All sizes are multiplied by scale here, so the result is in
// physical pixels and belongs to that one scale and to that light or dark look; a change of either
// needs a new label.
Result<LabelSurface> render_label(const LabelGraphics& g, const std::string& text, float scale,
                                  bool light) {
    if (!g.compositor || !g.device || !g.dwrite) return Err{"no hay dispositivos gráficos para la etiqueta", "", 0};
    const std::wstring family =
        pick_family(g.dwrite, g.windows11 ? L"Segoe UI Variable Text" : L"Segoe UI");
    ComPtr<IDWriteTextFormat> format;
    HRESULT hr = g.dwrite->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_MEDIUM,
                                            DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            13.0f * scale, L"", format.GetAddressOf());
    if (FAILED(hr)) return hresult_error("CreateTextFormat", hr);
    const std::wstring wide = utf8_to_wide(text);
    ComPtr<IDWriteTextLayout> layout;
    // The 4096 by 256 box is only an upper bound for the layout. The metrics give the extent of
    // the text itself, so a short name still gets a narrow bubble.
    hr = g.dwrite->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), format.Get(),
                                    4096.0f, 256.0f, layout.GetAddressOf());
    if (FAILED(hr)) return hresult_error("CreateTextLayout", hr);
    DWRITE_TEXT_METRICS tm = {};
    hr = layout->GetMetrics(&tm);
    if (FAILED(hr)) return hresult_error("IDWriteTextLayout::GetMetrics", hr);

    // The padding is 11 units at each side and 5 above and below, with 6 more for the pointer. At
    // scale 1.5, a text of 80 by 26 gives w = ceil(80 + 33) = 113, h = ceil(26 + 15) = 41 and
    // total_h = 41 + 9 = 50.
    const float w = std::ceil(tm.width + 22.0f * scale);
    const float h = std::ceil(tm.height + 10.0f * scale);
    const float total_h = h + 6.0f * scale;
    auto surface = g.device->create_drawing_surface(static_cast<std::uint32_t>(w),
                                                    static_cast<std::uint32_t>(std::ceil(total_h)));
    if (!surface) return surface.error();
    {
        auto drawing = surface.value()->begin_draw();
        if (!drawing) return drawing.error();
        ID2D1DeviceContext* dc = drawing->context();
        // The scale is already in the numbers, so the context is set to one unit per pixel;
        // another dpi would scale the bubble a second time.
        dc->SetDpi(96.0f, 96.0f);
        dc->Clear(D2D1::ColorF(0, 0, 0, 0));
        const D2D1_COLOR_F bubble = light ? D2D1::ColorF(0.96f, 0.96f, 0.97f, 0.92f)
                                          : D2D1::ColorF(0.13f, 0.13f, 0.14f, 0.86f);
        const D2D1_COLOR_F ink = light ? D2D1::ColorF(0, 0, 0, 0.88f) : D2D1::ColorF(1, 1, 1, 0.95f);
        // The first failure stays in step and the later steps are skipped, but control still
        // reaches end_draw below.
        Status step = Ok{};
        ComPtr<ID2D1SolidColorBrush> fill, text_brush;
        hr = dc->CreateSolidColorBrush(bubble, fill.GetAddressOf());
        if (SUCCEEDED(hr)) hr = dc->CreateSolidColorBrush(ink, text_brush.GetAddressOf());
        if (FAILED(hr)) step = hresult_error("CreateSolidColorBrush", hr);
        if (step) step = fill_rounded(dc, {0, 0, w, h}, 7.0f * scale, fill.Get());
        // The base of the pointer lies one pixel inside the bubble, so the two shapes join, and
        // its tip is at h + 6 * scale, which is total_h.
        if (step)
            step = fill_triangle(dc, D2D1::Point2F(w / 2 - 6 * scale, h - 1),
                                 D2D1::Point2F(w / 2 + 6 * scale, h - 1),
                                 D2D1::Point2F(w / 2, h + 6 * scale), fill.Get());
        // The text starts at half of the padding added to w and h above, which centres it in the
        // bubble. These offsets must change together with that padding.
        if (step)
            dc->DrawTextLayout(D2D1::Point2F(11.0f * scale, 5.0f * scale), layout.Get(),
                               text_brush.Get());
        Status ended = drawing->end_draw();
        if (!ended) return ended.error();
        if (!step) return step.error();
    }
    auto brush = surface_brush(*g.compositor, std::move(surface.value()));
    if (!brush) return brush.error();
    return LabelSurface{std::move(brush.value()), w, total_h};
}

// Makes the brush and the opacity animation for slots that ask for a pulse. build_scene calls it
// at most once per scene and gives the same pair to each pulsing slot.
PulseGlow make_pulse_glow(comp::Compositor& c, bool dark_foreground, bool reduced_motion) {
    PulseGlow glow;
    glow.brush = c.create_radial_gradient_brush();
    glow.brush->set_ellipse_center({0.5f, 0.5f});
    glow.brush->set_ellipse_radius({0.5f, 0.5f});
    const comp::Color base = dark_foreground ? comp::Color::argb(255, 0x00, 0x78, 0xD4)
                                             : comp::Color::argb(255, 0x6E, 0xA5, 0xFF);
    // The alpha falls slowly up to the middle and then quickly to 0 at the last stop, so the glow
    // has no visible rim. Only alpha changes between stops; the colour stays the base one.
    const std::pair<float, std::uint8_t> stops[] = {
        {0.0f, 150}, {0.5f, 130}, {0.62f, 95}, {0.8f, 40}, {1.0f, 0}};
    for (auto [at, alpha] : stops)
        glow.brush->append_color_stop(at, comp::Color::argb(alpha, base.r, base.g, base.b));

    glow.animation = c.create_scalar_key_frame_animation();
    const comp::Easing ease = comp::Easing::cubic_bezier({0.42f, 0.0f}, {0.58f, 1.0f});
    // The opacity goes from 0 to the peak and back to 0, so repeats join without a jump and the
    // glow ends invisible, as build_scene set it before the start.
    glow.animation->insert_key_frame(0.0f, 0.0f, ease);
    glow.animation->insert_key_frame(0.5f, reduced_motion ? 0.6f : 0.8f, ease);
    glow.animation->insert_key_frame(1.0f, 0.0f, ease);
    // Both variants last 1.4 seconds in total: one slow, weaker pulse with reduced motion, else
    // two of 0.7 seconds each.
    glow.animation->set_duration(comp::from_seconds(reduced_motion ? 1.4 : 0.7));
    glow.animation->set_iteration_count(reduced_motion ? 1 : 2);
    return glow;
}

std::shared_ptr<comp::SpriteVisual> create_sized_sprite(comp::Compositor& c,
                                                        std::shared_ptr<comp::Brush> brush,
                                                        comp::Vec2 size) {
    auto sprite = c.create_sprite_visual();
    sprite->set_size(size);
    sprite->set_brush(std::move(brush));
    // The sprite starts hidden because it has a size but no position yet; whoever places it must
    // also make it visible.
    sprite->set_is_visible(false);
    return sprite;
}

void clip_visual_bottom(comp::Compositor& c, comp::Visual& visual, float x, std::int32_t a,
                        std::int32_t b) {
    // Cuts b - a - x from the bottom of the visual: with a = 100, b = 148 and x = 30 the inset is
    // 18. When x reaches or passes b - a the inset stays 0, so nothing is cut rather than a
    // negative inset being set.
    const float bottom = std::max(static_cast<float>(b - a) - x, 0.0f);
    visual.set_clip(c.create_inset_clip(0, 0, 0, bottom));
}

Result<ComPtr<IDWriteTextFormat>> create_title_text_format(IDWriteFactory* f) {
    ComPtr<IDWriteTextFormat> format;
    const std::wstring family = pick_family(f, L"Segoe UI");
    // The size is a fixed 12 units with no scale parameter, unlike render_label, so any scaling
    // has to come from the context the text is drawn with.
    HRESULT hr = f->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD,
                                     DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 12.0f,
                                     L"en-us", format.GetAddressOf());
    if (FAILED(hr)) return hresult_error("CreateTextFormat", hr);
    return format;
}

Result<ComPtr<IDWriteInlineObject>> create_ellipsis_sign(IDWriteFactory* f,
                                                         IDWriteTextFormat* format) {
    ComPtr<IDWriteInlineObject> sign;
    HRESULT hr = f->CreateEllipsisTrimmingSign(format, sign.GetAddressOf());
    if (FAILED(hr)) return hresult_error("CreateEllipsisTrimmingSign", hr);
    // A success code with no object is also reported as an error, so a good result holds a usable
    // sign.
    if (!sign) return Err{"CreateEllipsisTrimmingSign no devolvió un signo", "", 0};
    return sign;
}

// Builds the tree from back to front: shadow, background, border, items. Each insert_at_top covers
// what came before, so the order of the blocks is the drawing order. The layout is only read
// during this call and the numbers needed later are copied into the scene. A failure returns its
// error and the half-built tree is released with the local scene.
Result<DockScene> build_scene(comp::Compositor& c, comp::GraphicsDevice& device,
                              const SceneParams& p) {
    if (!p.layout) return Err{"la escena no tiene disposición", "", 0};
    const DockLayout& layout = *p.layout;
    const float s = p.scale;
    // The radius follows the bar's thickness: a ratio of 0.36 and a thickness of 50 give 18. The
    // mask, the clip and the border are all derived from it, so their corners stay concentric.
    const float r = p.corner_ratio * layout.thickness;
    DockScene scene;
    scene.bar_offset = p.bar_offset;
    scene.thickness = layout.thickness;
    scene.edge = p.edge;
    // Must equal the downward offset given to the drop shadow below; at scale 1.5 both are 12.
    scene.shadow_offset = 8.0f * s;
    scene.corner_radius = r;

    scene.root = c.create_container_visual();
    scene.root->set_relative_size({1, 1});
    // One geometry serves both the background's clip and the shadow's outside clip. Only its
    // radius is set here; resizing it later moves both clips together, so no gap opens between
    // blur and shadow.
    scene.clip_geometry = c.create_rounded_rectangle_geometry();
    scene.clip_geometry->set_corner_radius({r, r});
    scene.backdrop = p.theme.transparent && p.blur;
    // The flag is only passed on. The labels are still made and added below, hidden, whatever its
    // value.
    scene.labels_apart = p.labels_apart;

    // Shadow: a blurred copy of a small rounded mask, stretched by the nine grid.
    {
        const ShadowMask mask = shadow_mask(r);
        auto surface = device.create_drawing_surface(mask.size, mask.size);
        if (!surface) return surface.error();
        {
            auto drawing = surface.value()->begin_draw();
            if (!drawing) return drawing.error();
            ID2D1DeviceContext* dc = drawing->context();
            dc->Clear(D2D1::ColorF(0, 0, 0, 0));
            ComPtr<ID2D1SolidColorBrush> brush;
            // The mask is opaque white because only its coverage matters; the visible colour comes
            // from the shadow's own set_color.
            HRESULT hr = dc->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), brush.GetAddressOf());
            Status step = FAILED(hr) ? Status(hresult_error("CreateSolidColorBrush", hr)) : Status(Ok{});
            const float n = static_cast<float>(mask.size);
            if (step) step = fill_rounded(dc, {0, 0, n, n}, r, brush.Get());
            Status ended = drawing->end_draw();
            if (!ended) return ended.error();
            if (!step) return step.error();
        }
        auto source = surface_brush(c, std::move(surface.value()));
        if (!source) return source.error();
        auto nine = c.create_nine_grid_brush();
        nine->set_source(source.value());
        nine->set_insets(mask.insets);
        auto shadow = c.create_drop_shadow();
        shadow->set_blur_radius(22.0f * s);
        shadow->set_offset({0, 8.0f * s, 0});
        shadow->set_color(to_comp(p.theme.shadow));
        shadow->set_mask(nine);
        // This sprite gets a shadow but no brush, so it paints nothing except the shadow.
        scene.shadow = c.create_sprite_visual();
        scene.shadow->set_shadow(shadow);
        // The blur behind the bar is the system's picture of what lies under the window, the
        // shadow not in it: the shadow stops at the bar's outline, as the blur would cover it.
        if (scene.backdrop) {
            auto outside = c.create_geometric_clip(scene.clip_geometry);
            outside->set_outside(true);
            scene.shadow->set_clip(outside);
        }
        if (Status st = scene.root->children().insert_at_top(scene.shadow); !st) return st.error();
    }

    // Background: backdrop, colour and sheen under one rounded clip.
    {
        scene.background = c.create_container_visual();
        scene.background->set_clip(c.create_geometric_clip(scene.clip_geometry));
        // Adds one layer that fills the background at any size, so later only the container needs
        // resizing. Each call goes above the one before, so the calls must stay in the order blur,
        // colour, sheen; a colour put in first would lie under the blur.
        const auto layer = [&](std::shared_ptr<comp::Brush> brush) -> Status {
            auto sprite = c.create_sprite_visual();
            sprite->set_relative_size({1, 1});
            sprite->set_brush(std::move(brush));
            return scene.background->children().insert_at_top(sprite);
        };
        if (scene.backdrop)
            if (Status st = layer(c.create_host_backdrop_brush()); !st) return st.error();
        if (Status st = layer(c.create_color_brush(to_comp(p.theme.background))); !st)
            return st.error();
        if (p.sheen) {
            auto sheen = c.create_linear_gradient_brush();
            sheen->set_start_point({0, 0});
            sheen->set_end_point({0, 1});
            // White at alpha 38 fades to nothing at 55 percent of the way down, so the lower part
            // of the bar shows the plain background colour.
            sheen->append_color_stop(0.0f, white(38));
            sheen->append_color_stop(0.55f, white(0));
            if (Status st = layer(sheen); !st) return st.error();
        }
        if (Status st = scene.root->children().insert_at_top(scene.background); !st)
            return st.error();
    }

    // Border.
    {
        const float stroke = border_stroke(p.border, static_cast<std::uint32_t>(p.border_width), s);
        scene.border_stroke = stroke;
        scene.border_geometry = c.create_rounded_rectangle_geometry();
        // A stroke is centred on its outline, so the outline is moved in by half the stroke. With
        // a stroke of 2 and r = 20, the offset is 1 and the radius 19, and the outer edge of the
        // line still has radius 20. The maximum with 0 covers a stroke more than twice as thick as
        // the radius.
        scene.border_geometry->set_offset({stroke / 2, stroke / 2});
        const float br = std::max(r - stroke / 2, 0.0f);
        scene.border_geometry->set_corner_radius({br, br});
        auto shape = c.create_sprite_shape(scene.border_geometry);
        shape->set_stroke_thickness(stroke);
        // A border that is neither Glass nor Solid leaves the shape without a brush, so the visual
        // exists but draws nothing, and code that sizes it needs no special case.
        if (p.border == ThemeBorder::Glass) {
            auto glass = c.create_linear_gradient_brush();
            glass->set_start_point({0, 0});
            glass->set_end_point({1, 1});
            glass->set_interpolation_space(comp::ColorSpace::LinearRgb);
            glass->append_color_stop(0.0f, white(150));
            glass->append_color_stop(0.35f, white(40));
            glass->append_color_stop(0.65f, white(30));
            glass->append_color_stop(1.0f, white(105));
            shape->set_stroke_brush(glass);
        } else if (p.border == ThemeBorder::Solid) {
            shape->set_stroke_brush(c.create_color_brush(to_comp(p.theme.border)));
        }
        scene.border = c.create_shape_visual();
        scene.border->append_shape(shape);
        if (Status st = scene.root->children().insert_at_top(scene.border); !st) return st.error();
    }

    // Items.
    scene.items = c.create_container_visual();
    // The container carries the offset of the bar within the window, so positions of its children
    // are counted from the bar's corner and must not include bar_offset again.
    scene.items->set_offset({p.bar_offset.x, p.bar_offset.y, 0});
    const IndicatorShape ind = indicator_shape(p.indicator, layout, s, p.edge);
    scene.indicator_length = ind.length;
    scene.indicator_thickness = ind.thickness;
    // The geometry below takes length as its horizontal and thickness as its vertical side on any
    // edge, so on a vertical bar it is the length that lies across the bar. With a bar of 64, an
    // extent across of 4 and scale 1.5, the inset is 64 - 4 - 3 = 57.
    const float across = is_vertical(p.edge) ? ind.length : ind.thickness;
    scene.indicator_inset = layout.thickness - across - round_px(2.0f * s);
    auto ind_geometry = c.create_rounded_rectangle_geometry();
    ind_geometry->set_size({ind.length, ind.thickness});
    // Half of the shorter side rounds the ends fully: 12 by 4 gives a capsule with radius 2, and
    // equal sides give a circle.
    const float ind_r = std::min(ind.length, ind.thickness) / 2.0f;
    ind_geometry->set_corner_radius({ind_r, ind_r});
    auto ind_brush = c.create_color_brush(to_comp(p.theme.indicator));

    std::optional<PulseGlow> glow;
    // The first pulsing slot is enough to make the shared glow; with none, no brush or animation
    // is created.
    for (const auto& slot : p.slots)
        if (slot.pulse) { glow = make_pulse_glow(c, p.theme.dark_foreground, p.reduced_motion); break; }

    // Slots and layout items are matched by index, so only the part both lists have gets visuals:
    // 10 slots with 9 items give 9.
    const std::size_t n = std::min(p.slots.size(), layout.items.size());
    // These five vectors keep the same length and use the slot's index. A null or empty entry
    // means the slot has no such part, so readers must test it before use.
    scene.slot_visuals.resize(n);
    scene.glow_visuals.resize(n);
    scene.badge_visuals.resize(n);
    scene.indicator_visuals.resize(n);
    scene.label_visuals.resize(n);
    auto& kids = scene.items->children();
    for (std::size_t i = 0; i < n; ++i) {
        const SceneSlot& slot = p.slots[i];
        // Shape 0 is a slot with a picture; any other shape is filled with the hairline colour and
        // never glows.
        const bool icon = layout.items[i].shape == 0;
        // The glow goes in before the slot's sprite so that it shines from behind the picture.
        if (slot.pulse && icon && glow) {
            auto g = c.create_sprite_visual();
            g->set_brush(glow->brush);
            g->set_opacity(0);
            if (Status st = kids.insert_at_top(g); !st) return st.error();
            if (Status st = g->start_animation("Opacity", glow->animation); !st) return st.error();
            scene.glow_visuals[i] = g;
        }
        auto sprite = c.create_sprite_visual();
        if (!icon) sprite->set_brush(c.create_color_brush(to_comp(p.theme.hairline)));
        else if (slot.icon) sprite->set_brush(slot.icon);
        if (Status st = kids.insert_at_top(sprite); !st) return st.error();
        scene.slot_visuals[i] = sprite;
        if (slot.badge) {
            auto badge = c.create_sprite_visual();
            badge->set_brush(slot.badge);
            if (Status st = kids.insert_at_top(badge); !st) return st.error();
            scene.badge_visuals[i] = badge;
        }
        if (slot.indicator) {
            auto shape_visual = c.create_shape_visual();
            // The geometry and the brush are shared by all indicators, while each slot has its own
            // shape visual so that it can be placed and hidden alone.
            auto shape = c.create_sprite_shape(ind_geometry);
            shape->set_fill_brush(ind_brush);
            shape_visual->append_shape(shape);
            shape_visual->set_size({ind.length, ind.thickness});
            if (Status st = kids.insert_at_top(shape_visual); !st) return st.error();
            scene.indicator_visuals[i] = shape_visual;
        }
        // The label is only made here. Inserting it now would let the sprites of the following
        // slots cover it, so the loop below adds the labels once all slots are in.
        if (slot.label)
            scene.label_visuals[i] =
                SceneLabel{create_sized_sprite(c, slot.label->brush,
                                               {slot.label->width, slot.label->height}),
                           slot.label->width, slot.label->height};
    }
    // Labels above every slot, then the remove label.
    for (const auto& label : scene.label_visuals)
        if (label)
            if (Status st = kids.insert_at_top(label->visual); !st) return st.error();
    // Added after the name labels, so it covers them where they overlap. The scene's copy shares
    // the same visual, so changes made through scene.remove_label act on the one in the tree.
    if (p.remove_label) {
        SceneLabel rl{create_sized_sprite(c, p.remove_label->brush,
                                          {p.remove_label->width, p.remove_label->height}),
                      p.remove_label->width, p.remove_label->height};
        if (Status st = kids.insert_at_top(rl.visual); !st) return st.error();
        scene.remove_label = rl;
    }
    if (Status st = scene.root->children().insert_at_top(scene.items); !st) return st.error();
    return scene;
}

}  // namespace vm
