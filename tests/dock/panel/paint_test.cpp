// Offscreen probes of the panel's painting: the panel's own bitmap is read back, never the screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <functional>

#include "bar/gdi_painters.h"
#include "panel/panel_page.h"
#include "panel/panel_paint.h"
#include "panel/status_glyph.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

// One pixel's channels, each from 0 to 255. Colours are premultiplied by alpha, as the render
// target stores them.
struct Pixel {
    int r, g, b, a;
};

// A Direct2D target bound to a bitmap in memory, so a test can paint and then read the bytes. The
// ComPtr members release themselves, while the GDI handles are freed in the destructor.
class Canvas {
public:
    // The target is created at 96 dpi, so one drawing unit is one pixel and probe coordinates need
    // no scaling.
    Canvas(int w, int h) : w_(w), h_(h) {
        D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory_.GetAddressOf());
        DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                            reinterpret_cast<IUnknown**>(dwrite_.GetAddressOf()));
        const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
            96, 96);
        factory_->CreateDCRenderTarget(&props, target_.GetAddressOf());
        target_->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), brush_.GetAddressOf());
        BITMAPINFO bi{};
        // The negative height makes the bitmap top-down: row 0 is the top one, and at() can index
        // without flipping. At 32 bits a pixel the rows have no padding, so a row is exactly w_
        // values.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, dib_);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc_, old_);
        DeleteObject(dib_);
        DeleteDC(dc_);
    }
    // Tests assert this before painting, because draw() uses the target without checking it.
    bool ready() const { return target_ && brush_ && bits_; }

    // Runs one frame. Clearing to transparent first keeps the previous frame out of this one,
    // which the whole-bitmap comparisons depend on. GdiFlush completes pending GDI work before the
    // bits are read directly.
    void draw(const std::function<void(ID2D1RenderTarget*)>& body) {
        RECT rc{0, 0, w_, h_};
        target_->BindDC(dc_, &rc);
        target_->BeginDraw();
        target_->Clear(D2D1::ColorF(0, 0, 0, 0));
        body(target_.Get());
        target_->EndDraw();
        GdiFlush();
    }
    // Paints a whole panel. Without a layout cache the text is drawn uncached. The last argument
    // of paint_panel is the same in each frame, so frames differ only through the view, the status
    // and the cache.
    void paint(const PanelView& view, const QuickStatus& status, TextLayoutCache* layouts = nullptr) {
        draw([&](ID2D1RenderTarget*) {
            PanelPaintResources r{target_.Get(), factory_.Get(), dwrite_.Get(), brush_.Get(), L"Segoe UI",
                                  L"Segoe MDL2 Assets", layouts};
            paint_panel(r, view, status, 0.97f);
        });
    }
    // A pixel at panel coordinates (the body's corner lies at 28, 28).
    Pixel at(float x, float y) const {
        const std::uint32_t p = static_cast<const std::uint32_t*>(bits_)[int(y + 28) * w_ + int(x + 28)];
        return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), int(p >> 24)};
    }
    // Returns a copy, since the next draw overwrites the same bitmap.
    std::vector<std::uint32_t> pixels() const {
        const auto* p = static_cast<const std::uint32_t*>(bits_);
        return {p, p + w_ * h_};
    }

private:
    int w_, h_;
    ComPtr<ID2D1Factory> factory_;
    ComPtr<IDWriteFactory> dwrite_;
    ComPtr<ID2D1DCRenderTarget> target_;
    ComPtr<ID2D1SolidColorBrush> brush_;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    // Points into dib_ and is valid until that bitmap is deleted.
    void* bits_ = nullptr;
};

// A range rather than an exact colour. The low red keeps white from passing, and the alpha bound
// keeps out faint pixels.
bool is_accent(Pixel p) { return p.b > 200 && p.r < 40 && p.a > 200; }
bool is_white(Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; }

// A Sound page built from an empty status, showing its full height. The slider's level is not part
// of the view: it comes from the status handed to paint(), so one view serves every level.
PanelView sound_view(bool light = false) {
    QuickStatus s;
    PanelView v;
    v.page = PanelPage::Sound;
    PanelContent c = build_panel_page(PanelPage::Sound, s, PanelPageInputs{});
    v.elements = c.elements;
    v.content_height = v.visible_height = c.content_height;
    v.light = light;
    return v;
}

QuickStatus volume(float level, bool muted = false) {
    QuickStatus s;
    s.volume = level;
    s.muted = muted;
    return s;
}

// The slider's row: y 44, height 54, so the track's centre line is at 44 + 27 + 6.
constexpr float kSc = 77;

// The track runs from 58 over a length of 192, so level 0.5 puts the knob at 58 + 96 = 154 and
// level 0.004 at about 58.8. The icon circle is probed 11 left of its centre at 26, away from the
// speaker drawn in the middle.
TEST(PanelPaint, VolumeSliderFillKnobAndIcon) {
    Canvas canvas(304 + 56, 300);
    ASSERT_TRUE(canvas.ready());
    const PanelView v = sound_view();

    canvas.paint(v, volume(0.5f));
    EXPECT_TRUE(is_accent(canvas.at(100, kSc)));     // the fill, left of the knob
    EXPECT_TRUE(is_white(canvas.at(154, kSc)));      // the knob at 58 + 96
    EXPECT_FALSE(is_accent(canvas.at(200, kSc)));    // the track beyond it
    EXPECT_TRUE(is_accent(canvas.at(26 - 11, kSc))); // the icon circle

    // At 0.004 the knob sits at 58.8 and the short fill is hidden under it.
    canvas.paint(v, volume(0.004f));
    EXPECT_TRUE(is_white(canvas.at(66, kSc)));
    EXPECT_FALSE(is_accent(canvas.at(75, kSc)));
    // Kept for the comparison with level 0 below.
    const auto small = canvas.pixels();

    // Exactly 0: the muted speaker on the accent circle, though the system is not muted.
    canvas.paint(v, volume(0));
    EXPECT_TRUE(is_accent(canvas.at(26 - 11, kSc)));
    const auto zero = canvas.pixels();
    EXPECT_NE(small, zero);

    // Muted: a neutral circle, whatever the level.
    canvas.paint(v, volume(0.8f, true));
    EXPECT_FALSE(is_accent(canvas.at(26 - 11, kSc)));
    EXPECT_TRUE(is_white(canvas.at(58, kSc)));  // the knob at 0
}

// Frames of the same panel draw its texts from the layouts of the first, with the same
// pixels; a changed text is laid out again alone, and the layout it replaced goes.
TEST(PanelPaint, TextsAreLaidOutOncePerChange) {
    Canvas canvas(304 + 56, 300);
    ASSERT_TRUE(canvas.ready());
    QuickStatus s = volume(0.5f);
    s.audio_loaded = true;
    s.audio_outputs = {AudioOutput{"a", "Speakers", true}, AudioOutput{"b", "Headphones", false}};
    // Builds a fresh view for each frame, so a reused layout must be found by what is drawn and
    // not by the identity of the view.
    auto view_of = [](const QuickStatus& status) {
        PanelView v = sound_view();
        PanelContent c = build_panel_page(PanelPage::Sound, status, PanelPageInputs{});
        v.elements = c.elements;
        v.content_height = v.visible_height = c.content_height;
        return v;
    };
    // A frame without a cache is the reference that the cached frames must match pixel for pixel.
    canvas.paint(view_of(s), s);
    const auto uncached = canvas.pixels();

    TextLayoutCache layouts;
    canvas.paint(view_of(s), s, &layouts);
    // made() counts layouts ever created and size() those held now. The assertion after it ensures
    // that there are enough texts for the later equalities to mean something.
    const std::size_t first = layouts.made();
    ASSERT_GT(first, 2u);
    EXPECT_EQ(canvas.pixels(), uncached);
    for (int frame = 0; frame < 3; ++frame) canvas.paint(view_of(s), s, &layouts);
    EXPECT_EQ(layouts.made(), first);
    EXPECT_EQ(layouts.size(), first);
    EXPECT_EQ(canvas.pixels(), uncached);

    // One of the texts changes, so made() rises by one while size() stays the same: the new layout
    // came in and the old one went.
    s.audio_outputs[1].name = "Headset";
    canvas.paint(view_of(s), s, &layouts);
    EXPECT_EQ(layouts.made(), first + 1);
    EXPECT_EQ(layouts.size(), first);
}

// The same pixel is read before and after the hover is set, so the hover is the only thing that
// can change it. The last probe lies 4 above the bottom edge, below the last row, where no text
// can disturb it.
TEST(PanelPaint, CloseButtonTurnsRedWhenHovered) {
    Canvas canvas(304 + 56, 300);
    ASSERT_TRUE(canvas.ready());
    PanelView v = sound_view(true);
    canvas.paint(v, QuickStatus{});
    const Pixel plain = canvas.at(304 - 21 - 6, 28);
    v.hover = {PanelHover::Kind::Close, 0};
    canvas.paint(v, QuickStatus{});
    const Pixel red = canvas.at(304 - 21 - 6, 28);
    EXPECT_GT(red.r, 230);
    EXPECT_LT(red.g, 120);
    EXPECT_LT(plain.r, 230);
    // The light body is light.
    const Pixel body = canvas.at(150, v.visible_height - 4);
    EXPECT_GT(body.r, 200);
}

// The initial is the first character, not the first byte, and its upper case may be longer than
// one letter. Digits stay as they are and an empty name gives an empty initial.
TEST(PanelPaint, InitialsUseTheFullUpperCase) {
    EXPECT_EQ(upper_initial("\xC3\xA9" "clair"), "\xC3\x89");
    EXPECT_EQ(upper_initial("\xC3\x9F" "tudio"), "SS");
    EXPECT_EQ(upper_initial("mail"), "M");
    EXPECT_EQ(upper_initial("7zip"), "7");
    EXPECT_EQ(upper_initial(""), "");
}

// A 4 by 4 icon of one grey, four bytes to a pixel. The loop then sets each fourth byte, the
// alpha, to 255 so that even shade 0 is opaque.
std::shared_ptr<const NotificationIcon> solid_icon(std::uint8_t shade) {
    auto icon = std::make_shared<NotificationIcon>();
    icon->width = icon->height = 4;
    icon->pixels.assign(4 * 4 * 4, shade);
    for (std::size_t i = 3; i < icon->pixels.size(); i += 4) icon->pixels[i] = 255;
    return icon;
}

// Puts all headers at the same place, so 49 of them fit a small canvas. They cover each other, but
// each icon is still painted.
PanelView headers(const std::vector<std::shared_ptr<const NotificationIcon>>& icons) {
    PanelView v;
    v.page = PanelPage::Notifications;
    v.visible_height = v.content_height = 100;
    for (const auto& icon : icons) {
        PanelElement e;
        e.kind = PanelElementKind::AppHeader;
        e.y = 12;
        e.height = 30;
        e.text = "App";
        e.icon = icon;
        v.elements.push_back(e);
    }
    return v;
}

// The test holds all 49 icons throughout, so an icon's own lifetime plays no part in what the
// cache drops.
TEST(PanelPaint, IconCacheKeepsTheLatest48) {
    Canvas canvas(360 + 56, 160);
    ASSERT_TRUE(canvas.ready());
    std::vector<std::shared_ptr<const NotificationIcon>> icons;
    for (int i = 0; i < 49; ++i) icons.push_back(solid_icon(static_cast<std::uint8_t>(i * 5)));
    // The counter is shared by the whole process, so the test works with the difference from this
    // value.
    const std::size_t before = panel_icon_bitmaps_made();
    canvas.paint(headers(icons), QuickStatus{});
    EXPECT_EQ(panel_icon_bitmaps_made() - before, 49u);
    EXPECT_EQ(panel_icon_cache_size(), 48u);
    canvas.paint(headers({icons[48]}), QuickStatus{});  // still held
    EXPECT_EQ(panel_icon_bitmaps_made() - before, 49u);
    canvas.paint(headers({icons[0]}), QuickStatus{});   // the oldest went first
    EXPECT_EQ(panel_icon_bitmaps_made() - before, 50u);
    // The icon is drawn into its square.
    const Pixel p = canvas.at(23, 27 + 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.a, 255);
}

TEST(PanelPaint, StatusGlyphCodesDrawAlikeOrApart) {
    Canvas canvas(48, 48);
    ASSERT_TRUE(canvas.ready());
    // Draws one code over the full canvas at the origin. There is no panel margin here, so pixels
    // are indexed directly instead of through at().
    auto glyph = [&](std::uint16_t code) {
        canvas.draw([&](ID2D1RenderTarget* t) { draw_status_glyph(t, code, 0, 0, 48, GlyphColour{1, 1, 1, 1}); });
        return canvas.pixels();
    };
    struct Case {
        std::uint16_t a, b;
        bool alike;
    };
    // Pairs that must give the same picture or different ones. The last pair is alike because both
    // codes leave the canvas empty.
    const Case cases[] = {
        {0x0006, 0x0000, true},  {0x0306, 0x0300, true},  {0x0003, 0x0103, true},  {0x0903, 0x0403, true},
        {0x0300, 0x0000, false}, {0x0108, 0x0008, false}, {0x0203, 0x0103, false}, {0x0001, 0x0000, false},
        {0x0004, 0x0103, false}, {0x0009, 0x00FF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        // Comparing the two results as a bool makes a failure say just that, without listing
        // pixels.
        EXPECT_EQ(glyph(c.a) == glyph(c.b), c.alike);
    }
    // The badge is red whatever the glyph's colour.
    canvas.draw([&](ID2D1RenderTarget* t) { draw_status_glyph(t, 0x0108, 0, 0, 48, GlyphColour{1, 1, 1, 1}); });
    // Row 11, column 37: a point in the upper right, where the badge lies.
    const std::uint32_t badge = canvas.pixels()[11 * 48 + 37];
    EXPECT_GT(badge >> 16 & 0xFF, 200u);
    EXPECT_LT(badge >> 8 & 0xFF, 120u);
    // An invalid kind draws nothing.
    const auto empty = glyph(0x0009);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace vm
