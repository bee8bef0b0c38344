#include <gtest/gtest.h>

#include "comp/compositor.h"
#include "bar/scene.h"

namespace vm {
namespace {

struct Fixture {
    std::unique_ptr<comp::Compositor> compositor;
    std::shared_ptr<comp::GraphicsDevice> device;
};

Fixture make_fixture() {
    Fixture f;
    comp::CompositorOptions opts;
    opts.schedule_frames = false;
    auto c = comp::Compositor::create(opts);
    EXPECT_TRUE(c.ok());
    f.compositor = std::move(c.value());
    auto d2d = comp::create_d2d_device();
    EXPECT_TRUE(d2d.ok());
    auto dev = f.compositor->create_graphics_device(d2d.value());
    EXPECT_TRUE(dev.ok());
    f.device = dev.value();
    return f;
}

struct Built {
    DockGeometry g;
    DockScene scene;
    comp::Pixels px;
};

Built render(Fixture& f, SceneParams p, const std::vector<std::uint8_t>& shapes) {
    Built b;
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.k = 1;
    in.metrics = requested_metrics(48, 12, 9, 1);
    b.g = compute_geometry(shapes, in);
    p.layout = &b.g.layout;
    p.bar_offset = b.g.bar_offset;
    p.slots.resize(shapes.size());
    auto scene = build_scene(*f.compositor, *f.device, p);
    EXPECT_TRUE(scene.ok()) << (scene.ok() ? "" : scene.error().full());
    b.scene = std::move(scene.value());
    VisualInputs vi;
    fill_visual_inputs(b.scene, vi);
    apply_item_frame(b.scene, compute_item_frame(b.g, vi));
    auto px = f.compositor->render_to_pixels(b.scene.root,
                                             static_cast<std::uint32_t>(b.g.visual_window_rect.width()),
                                             static_cast<std::uint32_t>(b.g.visual_window_rect.height()));
    EXPECT_TRUE(px.ok());
    b.px = std::move(px.value());
    return b;
}

SceneParams plain(bool sheen, ThemeBorder border) {
    SceneParams p;
    p.theme = resolve_theme(PictureAppearance{}, PictureStyle{}, false, false);  // #2C2C2E opaque
    p.sheen = sheen;
    p.border = border;
    p.corner_ratio = 0.36f;
    return p;
}

std::uint32_t at_bar(const Built& b, float x, float y) {
    return b.px.at(static_cast<std::uint32_t>(b.g.bar_offset.x + x),
                   static_cast<std::uint32_t>(b.g.bar_offset.y + y));
}

TEST(Scene, BackgroundWhereNoIconIs) {
    Fixture f = make_fixture();
    Built b = render(f, plain(false, ThemeBorder::None), {0, 0});
    // Between the icons (slots without icons draw nothing): the bar's colour, opaque.
    EXPECT_EQ(at_bar(b, 9 + 48 + 6, 33), 0xFF2C2C2Eu);
    // Outside the rounded corner and beyond the bar: nothing (the shadow may tint it).
    EXPECT_EQ(at_bar(b, 1, 1) >> 24 == 0xFF, false);
    EXPECT_EQ(b.scene.slot_visuals.size(), 2u);
}

TEST(Scene, SheenAndBorderStayTranslucent) {
    Fixture f = make_fixture();
    Built b = render(f, plain(true, ThemeBorder::Glass), {0});
    const std::uint32_t top = at_bar(b, 33, 3);  // inside the sheen's brightest part
    const std::uint32_t red = (top >> 16) & 0xFF;
    EXPECT_GT(red, 0x2Cu);
    EXPECT_LT(red, 0x60u);  // white at alpha 38 over #2C2C2E, not solid white
    const std::uint32_t low = at_bar(b, 33, 50);  // below 0.55 of the height: no sheen
    EXPECT_NEAR(static_cast<int>((low >> 16) & 0xFF), 0x2C, 2);
}

// The blur behind the bar is a window of its own under the visual window, showing what lies
// behind the dock: a shadow drawn under the translucent bar would darken it. With the blur the
// shadow stops at the bar's outline; without it the bar's colour lies over the whole shadow.
TEST(Scene, ShadowStaysOutsideTheBarOverTheBlur) {
    Fixture f = make_fixture();
    struct Case {
        const char* name;
        bool blur;
        bool darker_inside;
    };
    const Case cases[] = {{"blur", true, false}, {"no blur", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneParams p = plain(false, ThemeBorder::None);
        // #1C1C1E at 32 % opacity (alpha 81) with the dark shadow (alpha 96).
        p.theme = resolve_theme(PictureAppearance{}, PictureStyle{}, false, true);
        p.blur = c.blur;
        Built b = render(f, p, {0, 0});
        ASSERT_EQ(b.scene.backdrop, c.blur);
        const std::uint32_t background_alpha = p.theme.background.a;
        ASSERT_EQ(background_alpha, 81u);
        const float thickness = b.scene.thickness;
        // Inside the bar, between the icons and well away from the outline.
        for (float y : {thickness / 2, thickness - 6}) {
            const std::uint32_t inside = at_bar(b, 9 + 48 + 6, y);
            if (c.darker_inside) EXPECT_GT(inside >> 24, background_alpha + 40) << y;
            else EXPECT_EQ(inside >> 24, background_alpha) << y;
        }
        // Beside the bar the shadow is there either way.
        EXPECT_GT(b.px.at(static_cast<std::uint32_t>(b.g.bar_offset.x - 4),
                          static_cast<std::uint32_t>(b.g.bar_offset.y + thickness / 2 + 8)) >> 24,
                  10u);
    }
}

TEST(Scene, StructureFollowsTheSlots) {
    Fixture f = make_fixture();
    SceneParams p = plain(true, ThemeBorder::None);
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.metrics = requested_metrics(48, 12, 9, 1);
    DockGeometry g = compute_geometry({0, 1, 0}, in);
    p.layout = &g.layout;
    p.slots.resize(3);
    p.slots[0].indicator = true;
    p.slots[0].pulse = true;
    p.slots[1].pulse = true;  // a separator never glows
    auto s = build_scene(*f.compositor, *f.device, p);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(s->glow_visuals[0]);
    EXPECT_FALSE(s->glow_visuals[1]);
    EXPECT_TRUE(s->indicator_visuals[0]);
    EXPECT_FALSE(s->indicator_visuals[2]);
    EXPECT_FLOAT_EQ(s->border_stroke, 0);
    ASSERT_EQ(s->root->children().count(), 4u);  // shadow, background, border, items
    // Background: colour and sheen, no backdrop without transparency.
    EXPECT_EQ(s->background->children().count(), 2u);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

TEST(Scene, PresentsIntoALayeredWindow) {
    Fixture f = make_fixture();
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST,
                                L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    auto target = f.compositor->create_desktop_window_target(hwnd, true);
    ASSERT_TRUE(target.ok());
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.k = 77.0f / 48.0f;
    in.metrics = requested_metrics(48, 12, 9, 1);
    DockGeometry g = compute_geometry({0, 1, 0, 0, 0, 0, 0}, in);
    SceneParams p = plain(false, ThemeBorder::Glass);
    p.layout = &g.layout;
    p.bar_offset = g.bar_offset;
    p.slots.resize(7);
    auto s = build_scene(*f.compositor, *f.device, p);
    ASSERT_TRUE(s.ok());
    target.value()->set_root(s->root);
    VisualInputs vi;
    fill_visual_inputs(*s, vi);
    apply_item_frame(*s, compute_item_frame(g, vi));
    const ScreenRect v = g.visual_window_rect;
    SetWindowPos(hwnd, HWND_TOPMOST, v.left, v.top, v.width(), v.height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Status st = f.compositor->commit();
    EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().full());
    EXPECT_GE(target.value()->presented_frames(), 1u);
    DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vm

#include <dwrite.h>

#include <cmath>

namespace vm {
namespace {

TEST(Scene, LabelBubbleAndIconBrush) {
    Fixture f = make_fixture();
    Microsoft::WRL::ComPtr<IDWriteFactory> dw;
    ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown**>(dw.GetAddressOf()))));
    LabelGraphics lg{f.compositor.get(), f.device.get(), dw.Get(), false};
    auto label = render_label(lg, "File Explorer", 1.0f, false);
    ASSERT_TRUE(label.ok()) << label.error().full();
    EXPECT_GT(label->width, 22 + 40);  // text measured with an installed family
    const float h = label->height - 6;  // the bubble without its tail
    EXPECT_GT(h, 10);
    // The bubble's colour inside its rounded body, left of the text: (0.13, 0.13, 0.14, 0.86).
    auto sprite = f.compositor->create_sprite_visual();
    sprite->set_size({label->width, label->height});
    sprite->set_brush(label->brush);
    auto px = f.compositor->render_to_pixels(sprite, static_cast<std::uint32_t>(std::ceil(label->width)),
                                             static_cast<std::uint32_t>(std::ceil(label->height)));
    ASSERT_TRUE(px.ok());
    const std::uint32_t body = px->at(4, static_cast<std::uint32_t>(h / 2));
    EXPECT_NEAR(static_cast<int>(body >> 24), 219, 3);
    // The tail points down from the middle; the bottom corners stay empty.
    EXPECT_GT(px->at(static_cast<std::uint32_t>(label->width / 2), static_cast<std::uint32_t>(h + 2)) >> 24, 0u);
    EXPECT_EQ(px->at(1, static_cast<std::uint32_t>(label->height) - 1) >> 24, 0u);

    const std::uint8_t red[] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto icon = make_icon_brush(*f.compositor, *f.device, BgraView{red, 2, 2}, 8);
    ASSERT_TRUE(icon.ok());
    EXPECT_EQ(icon.value()->surface()->width(), 8u);
    auto sp = f.compositor->create_sprite_visual();
    sp->set_size({8, 8});
    sp->set_brush(icon.value());
    auto ip = f.compositor->render_to_pixels(sp, 8, 8);
    ASSERT_TRUE(ip.ok());
    EXPECT_EQ(ip->at(4, 4), 0xFFFF0000u);
}

}  // namespace
}  // namespace vm
