/*
 * Tests for the back bar window and the two GDI-backed painters, checked by their results on real
 * Windows objects. The back bar test drives one window through paint calls and reads back both the
 * struct's fields and what Windows reports, so each step depends on the state left by the one
 * before. The painter tests bind a Direct2D target to a memory bitmap, draw between BeginDraw and
 * EndDraw, then read the pixels directly. They check coverage through alpha alone, which works
 * because each bitmap is first cleared to fully transparent.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cmath>

#include "bar/back_bars.h"
#include "bar/gdi_painters.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

TEST(BackBars, ShowHideAndCache) {
    auto bar = create_back_bar();
    ASSERT_TRUE(bar.has_value());
    wchar_t cls[64] = {};
    GetClassNameW(bar->window, cls, 64);
    EXPECT_STREQ(cls, L"VelmoranBackBar");
    const LONG_PTR ex = GetWindowLongPtrW(bar->window, GWL_EXSTYLE);
    // Layered with transparent lets mouse input fall through to the windows below, and no-activate
    // keeps a click from taking the focus.
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_TRANSPARENT);
    EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
    EXPECT_FALSE(bar->visible);

    const RECT r{0, 1014, 1920, 1080};
    paint_back_bar(*bar, r, 0x801E1C1Cu, true, HWND_TOPMOST);
    EXPECT_TRUE(bar->visible && bar->painted);
    EXPECT_EQ(bar->alpha, 236);  // 0x80 raised
    EXPECT_TRUE(IsWindowVisible(bar->window));
    RECT wr{};
    GetWindowRect(bar->window, &wr);
    EXPECT_EQ(wr.top, 1014);
    EXPECT_EQ(wr.right - wr.left, 1920);

    // Alpha is the colour's top byte: 0x80 is 128 and came out as 236, while 0xF0 is 240 and
    // passes unchanged.
    paint_back_bar(*bar, r, 0xF01E1C1Cu, true, HWND_TOPMOST);
    EXPECT_EQ(bar->alpha, 240);

    // Hiding keeps the cached picture.
    paint_back_bar(*bar, RECT{0, 0, 0, 0}, 0xF01E1C1Cu, true, HWND_TOPMOST);
    EXPECT_FALSE(bar->visible);
    EXPECT_FALSE(IsWindowVisible(bar->window));
    EXPECT_TRUE(bar->painted);
    // The width is still that of the last real paint, not the 0 of the empty rectangle just
    // passed.
    EXPECT_EQ(bar->width, 1920);
    // The flag alone also hides the bar, even with a full-sized rectangle.
    paint_back_bar(*bar, r, 0xF01E1C1Cu, false, HWND_TOPMOST);
    EXPECT_FALSE(bar->visible);

    // A second bar registers the class again without harm.
    EXPECT_TRUE(create_back_bar().has_value());
}

TEST(GdiPainters, ArcRunsClockwiseFromTwelve) {
    // Angle 0 points up and y grows downward, so the start is (50, 50 - 20) and 90 degrees ends at
    // (50 + 20, 50).
    ArcEnds e = arc_ends(50, 50, 20, 0, 90);
    EXPECT_NEAR(e.start.x, 50, 1e-4);
    EXPECT_NEAR(e.start.y, 30, 1e-4);
    EXPECT_NEAR(e.end.x, 70, 1e-4);
    EXPECT_NEAR(e.end.y, 50, 1e-4);

    ComPtr<ID2D1Factory> factory;
    ASSERT_TRUE(SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf())));
    // At 96 DPI one Direct2D unit is one pixel, so drawing coordinates can be used as pixel
    // indexes below.
    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    ComPtr<ID2D1DCRenderTarget> target;
    ASSERT_TRUE(SUCCEEDED(factory->CreateDCRenderTarget(&props, target.GetAddressOf())));
    BITMAPINFO bi = {};
    // The negative height makes the bitmap top-down, so row y starts at y * 100; 32-bit rows need
    // no padding.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT rc{0, 0, 100, 100};
    ASSERT_TRUE(SUCCEEDED(target->BindDC(dc, &rc)));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    GlyphPainter painter(target.Get(), factory.Get(), 2.0f, {0, 0});
    painter.set_colour(1, 1, 1, 1);
    painter.stroke_arc(25, 25, 10, 0, 90, 1);  // scaled by 2: centre (50, 50), radius 20
    ASSERT_TRUE(SUCCEEDED(target->EndDraw()));
    // GDI may batch its work, so it is flushed before the bitmap's memory is read directly.
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    const auto alpha = [&](int x, int y) { return px[y * 100 + x] >> 24; };
    EXPECT_GT(alpha(50, 30), 0u);   // twelve o'clock
    EXPECT_GT(alpha(69, 48), 0u);   // just before three o'clock
    // The arc's midpoint: 20 * sin 45° is about 14, giving (50 + 14, 50 - 14).
    EXPECT_GT(alpha(64, 36), 0u);   // on the way, upper right
    EXPECT_EQ(alpha(50, 70), 0u);   // six o'clock stays empty
    EXPECT_EQ(alpha(36, 36), 0u);   // upper left stays empty
    // A bitmap can't be deleted while selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(GdiPainters, TextDrawsWithAMissingFamily) {
    ComPtr<ID2D1Factory> factory;
    ASSERT_TRUE(SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf())));
    ComPtr<IDWriteFactory> dw;
    ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown**>(dw.GetAddressOf()))));
    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    ComPtr<ID2D1DCRenderTarget> target;
    ASSERT_TRUE(SUCCEEDED(factory->CreateDCRenderTarget(&props, target.GetAddressOf())));
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT rc{0, 0, 200, 40};
    ASSERT_TRUE(SUCCEEDED(target->BindDC(dc, &rc)));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    TextPainter painter(dw.Get(), target.Get(), L"Segoe UI Variable Text", L"Segoe Fluent Icons");
    painter.draw_text_line("Hello", D2D1::RectF(0, 0, 200, 40), 20, DWRITE_FONT_WEIGHT_NORMAL,
                           DWRITE_TEXT_ALIGNMENT_LEADING, D2D1::ColorF(1, 1, 1, 1));
    ASSERT_TRUE(SUCCEEDED(target->EndDraw()));
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    int inked = 0;
    // Counts pixels more than half opaque, so faint antialiased edges don't pass for text. No
    // glyph shape is compared, so the result holds whichever font ends up drawing the word.
    for (int i = 0; i < 200 * 40; ++i) inked += (px[i] >> 24) > 128;
    EXPECT_GT(inked, 20);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

}  // namespace
}  // namespace vm
