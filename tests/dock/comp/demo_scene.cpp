/*
 * Builds a dock-like tree of visuals once and then moves it for each pointer position.
 * build_demo_scene draws the shadow mask, icons and label into surfaces, stacks the visuals from
 * back to front and keeps handles in DemoScene to the parts that change later. place_demo_scene
 * works through those handles and sets just offsets, sizes and the label's visibility, so a frame
 * redraws no surface. It needs a completely built scene, and the builder calls it once at the end
 * to give the parts their resting places.
 */
#include "demo_scene.h"

#include <dwrite.h>

#include <algorithm>
#include <cmath>

#include "base/win.h"

using namespace vm::comp;

namespace comp_demo {

// From index 3 on the colour is computed: icon 3 gets red 70 and green 179, icon 19 gets 230 and
// 67. Red passes 255 from index 22, where the cast to a byte would wrap, so a larger icon_count
// needs other steps.
Color icon_color(int i) {
    static const Color first[] = {Color::argb(255, 255, 0, 0), Color::argb(255, 0, 255, 0), Color::argb(255, 0, 0, 255)};
    if (i < 3) return first[i];
    return Color::argb(255, static_cast<uint8_t>(40 + i * 10), static_cast<uint8_t>(200 - i * 7), 160);
}

namespace {

// Returns the first listed family that is installed, or the first name when none is or the
// collection cannot be read, so the caller gets a name in every case.
const wchar_t* pick_font(IDWriteFactory* f) {
    static const wchar_t* families[] = {L"Segoe UI", L"DejaVu Sans", L"Liberation Sans"};
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(f->GetSystemFontCollection(fonts.GetAddressOf(), FALSE))) return families[0];
    for (auto* name : families) {
        UINT32 index;
        BOOL exists = FALSE;
        // A missing family is not an error for FindFamilyName: the call succeeds and clears
        // exists, so both must be tested.
        if (SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists) return name;
    }
    return families[0];
}

// Draws the text in a rounded bubble and returns the surface. w and h receive the surface size,
// not the bubble size, and are already set if a later step fails.
vm::Result<std::shared_ptr<DrawingSurface>> label_surface(GraphicsDevice& device, const wchar_t* text, float& w, float& h) {
    ComPtr<IDWriteFactory> dw;
    HRESULT hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                     reinterpret_cast<IUnknown**>(dw.GetAddressOf()));
    if (FAILED(hr)) return vm::hresult_error("DWriteCreateFactory", hr);
    ComPtr<IDWriteTextFormat> format;
    hr = dw->CreateTextFormat(pick_font(dw.Get()), nullptr, DWRITE_FONT_WEIGHT_MEDIUM, DWRITE_FONT_STYLE_NORMAL,
                              DWRITE_FONT_STRETCH_NORMAL, 13, L"", format.GetAddressOf());
    if (FAILED(hr)) return vm::hresult_error("IDWriteFactory::CreateTextFormat", hr);
    ComPtr<IDWriteTextLayout> layout;
    // The 4096 limit leaves a short name on one line, so the measured width is that of the whole
    // text.
    hr = dw->CreateTextLayout(text, static_cast<UINT32>(wcslen(text)), format.Get(), 4096, 256, layout.GetAddressOf());
    if (FAILED(hr)) return vm::hresult_error("IDWriteFactory::CreateTextLayout", hr);
    DWRITE_TEXT_METRICS m{};
    layout->GetMetrics(&m);
    // The 22 and 10 are the margins on both sides together: the text is drawn at (11, 5), leaving
    // 11 left and right and 5 above and below. Rounding up gives whole pixels without cutting the
    // text.
    float bw = std::ceil(m.width + 22), bh = std::ceil(m.height + 10);
    w = bw;
    // The surface is 6 rows taller than the bubble. They stay transparent below it, so the bubble
    // appears 6 px further from its icon than the offset alone suggests.
    h = bh + 6;
    auto s = device.create_drawing_surface(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (!s.ok()) return s.error();
    auto d = s.value()->begin_draw();
    if (!d.ok()) return d.error();
    ID2D1DeviceContext* dc = d->context();
    dc->Clear(D2D1::ColorF(0, 0, 0, 0));
    ComPtr<ID2D1SolidColorBrush> bubble, ink;
    dc->CreateSolidColorBrush(D2D1::ColorF(0.13f, 0.13f, 0.14f, 0.86f), bubble.GetAddressOf());
    dc->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 0.95f), ink.GetAddressOf());
    dc->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(0, 0, bw, bh), 7, 7), bubble.Get());
    dc->DrawTextLayout(D2D1::Point2F(11, 5), layout.Get(), ink.Get());
    // Direct2D fill and text calls return no status of their own; their failures come out when
    // drawing ends.
    auto st = d->end_draw();
    if (!st.ok()) return st.error();
    return s.value();
}

}  // namespace

vm::Result<DemoScene> build_demo_scene(Compositor& c, GraphicsDevice& device) {
    DemoScene s;
    // For the 70 high bar this is 0.5 x 70 x 0.6 = 21. Mask, clip and border all derive their
    // corners from it and must agree.
    const float r = 0.5f * (bar_bottom - bar_top) * 0.6f;  // roundness 60 of a pill
    s.root = c.create_container_visual();
    s.root->set_relative_size({1, 1});

    // Shadow through a nine-grid mask of a white rounded square.
    const uint32_t n = static_cast<uint32_t>(std::ceil(2 * r)) + 2;
    auto mask = device.create_drawing_surface(n, n);
    if (!mask.ok()) return mask.error();
    {
        auto d = mask.value()->begin_draw();
        if (!d.ok()) return d.error();
        ComPtr<ID2D1SolidColorBrush> white;
        d->context()->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), white.GetAddressOf());
        d->context()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(0, 0, n, n), r, r), white.Get());
        if (auto e = d->end_draw(); !e.ok()) return e.error();
    }
    auto ng = c.create_nine_grid_brush();
    ng->set_source(c.create_surface_brush(mask.value()));
    // Insets of 22 hold each 21 px corner arc whole, so the corners keep their shape when the mask
    // is stretched to the bar's size.
    ng->set_insets(std::ceil(r) + 1);
    auto shadow = c.create_drop_shadow();
    shadow->set_blur_radius(22);
    shadow->set_offset({0, 8, 0});
    shadow->set_color(Color::argb(96, 0, 0, 0));
    shadow->set_mask(ng);
    s.shadow = c.create_sprite_visual();
    s.shadow->set_shadow(shadow);
    // Later children lie above earlier ones, so the order of insertion is the drawing order:
    // shadow, background, border, items.
    if (auto e = s.root->children().insert_at_top(s.shadow); !e.ok()) return e.error();

    // Background: clipped to the rounded bar, a colour and a sheen.
    s.background = c.create_container_visual();
    s.clip_geometry = c.create_rounded_rectangle_geometry();
    s.clip_geometry->set_corner_radius({r, r});
    s.background->set_clip(c.create_geometric_clip(s.clip_geometry));
    auto fill = c.create_sprite_visual();
    // Fill and sheen take their size from the background, so placing the bar resizes just the
    // parent. The clip geometry does not follow it and is sized separately.
    fill->set_relative_size({1, 1});
    fill->set_brush(c.create_color_brush(Color::argb(255, 0x2C, 0x2C, 0x2E)));
    auto sheen = c.create_sprite_visual();
    sheen->set_relative_size({1, 1});
    auto sg = c.create_linear_gradient_brush();
    sg->set_start_point({0, 0});
    sg->set_end_point({0, 1});
    sg->append_color_stop(0, Color::argb(38, 255, 255, 255));
    sg->append_color_stop(0.55f, Color::argb(0, 255, 255, 255));
    sheen->set_brush(sg);
    if (auto e = s.background->children().insert_at_top(fill); !e.ok()) return e.error();
    if (auto e = s.background->children().insert_at_top(sheen); !e.ok()) return e.error();
    if (auto e = s.root->children().insert_at_top(s.background); !e.ok()) return e.error();

    // Glass border: a gradient stroke in linear light.
    s.border = c.create_shape_visual();
    s.border_geometry = c.create_rounded_rectangle_geometry();
    // A stroke is centred on its outline. Moved in by half a pixel, with the size cut by 1 when
    // placed, the 1 px line covers exactly the bar's outermost pixels; the radius shrinks by the
    // same half to keep the corners parallel.
    s.border_geometry->set_offset({0.5f, 0.5f});
    s.border_geometry->set_corner_radius({r - 0.5f, r - 0.5f});
    auto glass = c.create_linear_gradient_brush();
    glass->set_start_point({0, 0});
    glass->set_end_point({1, 1});
    glass->set_interpolation_space(ColorSpace::LinearRgb);
    glass->append_color_stop(0, Color::argb(150, 255, 255, 255));
    glass->append_color_stop(0.35f, Color::argb(40, 255, 255, 255));
    glass->append_color_stop(0.65f, Color::argb(30, 255, 255, 255));
    glass->append_color_stop(1, Color::argb(105, 255, 255, 255));
    auto stroke = c.create_sprite_shape(s.border_geometry);
    stroke->set_stroke_brush(glass);
    stroke->set_stroke_thickness(1);
    s.border->append_shape(stroke);
    if (auto e = s.root->children().insert_at_top(s.border); !e.ok()) return e.error();

    // Items: icon pictures drawn once into surfaces, indicators, one label.
    auto items = c.create_container_visual();
    auto indicator_brush = c.create_color_brush(Color::argb(255, 0xEC, 0xEC, 0xF0));
    for (int i = 0; i < icon_count; ++i) {
        auto surf = device.create_drawing_surface(static_cast<uint32_t>(icon_px), static_cast<uint32_t>(icon_px));
        if (!surf.ok()) return surf.error();
        {
            auto d = surf.value()->begin_draw();
            if (!d.ok()) return d.error();
            Color col = icon_color(i);
            d->context()->Clear(D2D1::ColorF(col.r / 255.0f, col.g / 255.0f, col.b / 255.0f, 1));
            if (auto e = d->end_draw(); !e.ok()) return e.error();
        }
        auto icon = c.create_sprite_visual();
        auto brush = c.create_surface_brush(surf.value());
        // The picture is 26 px, but a magnified icon is up to 41.6 px wide, so it is scaled up
        // while the pointer is near.
        brush->set_interpolation(BitmapInterpolation::HighQualityCubic);
        icon->set_brush(brush);
        if (auto e = items->children().insert_at_top(icon); !e.ok()) return e.error();
        s.icons.push_back(icon);
        if (i % 3 == 0) {
            auto ind = c.create_shape_visual();
            auto g = c.create_rounded_rectangle_geometry();
            g->set_size({4, 4});
            // A radius of half the side turns the 4 px square into a round dot.
            g->set_corner_radius({2, 2});
            auto shape = c.create_sprite_shape(g);
            shape->set_fill_brush(indicator_brush);
            ind->append_shape(shape);
            ind->set_size({4, 4});
            if (auto e = items->children().insert_at_top(ind); !e.ok()) return e.error();
            s.indicators.push_back(ind);
        } else {
            // The null entry keeps indicators at the same index as icons; placing tests for it
            // before use.
            s.indicators.push_back(nullptr);
        }
    }
    auto label = label_surface(device, L"File Explorer", s.label_w, s.label_h);
    if (!label.ok()) return label.error();
    s.label = c.create_sprite_visual();
    s.label->set_brush(c.create_surface_brush(label.value()));
    s.label->set_size({s.label_w, s.label_h});
    // Added after all the icons, so the bubble is drawn over them.
    if (auto e = items->children().insert_at_top(s.label); !e.ok()) return e.error();
    if (auto e = s.root->children().insert_at_top(items); !e.ok()) return e.error();
    place_demo_scene(s, 0, 0);
    return s;
}

// The first pass finds the sizes, because the bar's left edge depends on their total; the second
// lays the icons out from that edge. Nothing is carried over from the previous call except the
// offset of a hidden label.
void place_demo_scene(DemoScene& s, float along, float amount) {
    // Icons under the pointer grow up to 1.6 times, the bar grows with them from its centre.
    std::vector<float> sizes(icon_count);
    float total = 0;
    for (int i = 0; i < icon_count; ++i) {
        // Distance is measured from the icon's resting centre, not its current one, so the sizes
        // depend on the pointer alone and do not feed back from frame to frame.
        float centre = bar_left + 6 + i * (icon_px + icon_gap) + icon_px / 2;
        float d = std::abs(centre - along) / 90;
        // A raised cosine, 1 at the pointer, 0.5 at 45 px and 0 from 90 px on. With amount 1 those
        // icons measure 41.6, 33.8 and 26 px, with no jump at the edge of the range.
        float k = d < 1 ? 0.5f * (1 + std::cos(3.14159265f * d)) : 0;
        sizes[i] = icon_px * (1 + 0.6f * amount * k);
        total += sizes[i] + icon_gap;
    }
    float base = icon_count * (icon_px + icon_gap);
    float extra = total - base;
    float left = bar_left - extra / 2, right = bar_right + extra / 2;
    Vec2 bar_size{right - left, bar_bottom - bar_top};
    s.shadow->set_offset({left, bar_top, 0});
    s.shadow->set_size(bar_size);
    s.background->set_offset({left, bar_top, 0});
    s.background->set_size(bar_size);
    s.clip_geometry->set_size(bar_size);
    s.border->set_offset({left, bar_top, 0});
    s.border->set_size(bar_size);
    s.border_geometry->set_size({bar_size.x - 1, bar_size.y - 1});
    float x = left + 6;
    int hovered = -1;
    for (int i = 0; i < icon_count; ++i) {
        float sz = sizes[i];
        // The bottom edge stays at 157, so icons grow upwards: y is 131 at rest and 115.4 at 41.6
        // px.
        float y = icon_top + icon_px - sz;
        s.icons[i]->set_offset({x, y, 0});
        s.icons[i]->set_size({sz, sz});
        if (auto& ind = s.indicators[i]) ind->set_offset({x + sz / 2 - 2, bar_bottom - 8, 0});
        // An icon's range includes the gap after it and ends where the next begins, so the label
        // does not flicker between icons. With amount 0 nothing counts as hovered.
        if (amount > 0 && along >= x && along < x + sz + icon_gap) hovered = i;
        // Whole-pixel offsets keep the label's text sharp while the icon beneath it moves by
        // fractions.
        if (hovered == i) s.label->set_offset({std::round(x + sz / 2 - s.label_w / 2), std::round(y - 8 - s.label_h), 0});
        x += sz + icon_gap;
    }
    s.label->set_is_visible(hovered >= 0);
}

}  // namespace comp_demo
