// The renderer drawing offscreen: pixels read back from its DIB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/island_renderer.h"
#include "support/offscreen_island.h"
#include "settings/island_settings.h"
#include "views/pill_frame.h"

namespace {

// Draws real frames offscreen and checks single pixels, measured text widths and panel heights.
// Frame runs a callback between BeginFrame and EndFrame, so drawing belongs inside the callback
// and Pixel is read after Frame returns. SetUp opens the renderer at 200 by 100 for each test, and
// its bitmap, brushes, layers and measurements live on between the frames of that test, which the
// partial-frame and pool tests depend on. Flat fills are compared exactly, while text and
// half-transparent layers get thresholds or tolerances.
class RendererTest : public vm::test::OffscreenIslandTest {
protected:
    void SetUp() override {
        OpenRenderer(200, 100);
    }
    // The one rectangle serves as the dirty area at both ends of the frame. If BeginFrame fails,
    // draw is not called. Pass full as false when the rectangle covers only part of the window, as
    // pixels outside it are then meant to survive.
    bool Frame(const IslandRectI& dirty, const std::function<void()>& draw, bool full = true) {
        if (!r_.BeginFrame(dirty)) return false;
        draw();
        return r_.EndFrame(POINT{0, 0}, 255, dirty, dirty, full, 0);
    }
    static unsigned Alpha(std::uint32_t p) { return p >> 24; }

};

}  // namespace

TEST_F(RendererTest, BitmapGrowsInStepsAndKeepsItsCapacity) {
    EXPECT_EQ(r_.CapacityWidth(), 320);
    EXPECT_EQ(r_.CapacityHeight(), 160);
    // 250 by 120 still fits into 320 by 160, so only the used size changes. Rows in the pixel
    // buffer are as long as the capacity, not the used width, so code that indexes pixels must use
    // CapacityWidth.
    ASSERT_TRUE(r_.EnsureBitmap(250, 120));
    EXPECT_EQ(r_.CapacityWidth(), 320);
    EXPECT_EQ(r_.Width(), 250);
    ASSERT_TRUE(r_.EnsureBitmap(641, 100));
    EXPECT_EQ(r_.CapacityWidth(), 768);
    // The height asked for, 100, is below what is already held, and the capacity doesn't shrink.
    EXPECT_EQ(r_.CapacityHeight(), 160);
}

TEST_F(RendererTest, PillBodyInItsColourWithClockInk) {
    IslandSettings s;
    // Written as bytes over 255 so that the drawn pixel comes back as exactly 0xFF3060C0. That
    // also needs the full opacity set below.
    s.pillBgColor = {0x30 / 255.f, 0x60 / 255.f, 0xC0 / 255.f, 1};
    s.pillOpacity = 1;
    s.materialDepth = false;
    FrameSnapshot snap;
    // Must come before PrepareRoleBrushes, which is handed the accent from the renderer's palette.
    PrepareFramePalette(r_, s, snap, 0);
    // The idle view draws with the role brushes, which the render loop prepares each frame.
    r_.PrepareRoleBrushes(s, r_.palette.accent);
    // Holds only pointers to the settings and the snapshot, so both must outlive the draw call.
    FramePaint paint;
    paint.settings = &s;
    paint.snapshot = &snap;
    paint.rect = D2D1::RectF(20, 20, 140, 56);
    paint.clockText = L"12:34";
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] { DrawIslandFrame(r_, paint); }));
    EXPECT_EQ(Pixel(30, 38), 0xFF3060C0u);  // opaque pill colour away from the text
    EXPECT_EQ(Alpha(Pixel(5, 5)), 0u);      // outside: transparent
    EXPECT_EQ(Alpha(Pixel(21, 21)) < 255, true);  // rounded corner
    ASSERT_EQ(r_.backdropShapes.size(), 1u);
    // Letter shapes depend on the fonts installed, so bright pixels are counted instead of
    // compared. The box surrounds the pill's centre at (80, 38), and the pill's own red is 0x30,
    // far below the 0x90 threshold.
    int ink = 0;
    for (int y = 24; y < 52; ++y) {
        for (int x = 50; x < 110; ++x) {
            std::uint32_t p = Pixel(x, y);
            if (((p >> 16) & 0xFF) > 0x90) ++ink;  // red well above the pill's
        }
    }
    EXPECT_GT(ink, 10) << "no clock text drawn";
}

TEST_F(RendererTest, LayersClipToTheirMaskAndFade) {
    ComPtr<ID2D1EllipseGeometry> mask;
    // The circle spans 30 to 70 on both axes, so (90, 50) and (50, 90) lie well outside it. At
    // opacity 0.5 white gives an alpha of about 127.5, hence 128 with some tolerance.
    ASSERT_TRUE(SUCCEEDED(r_.Factory()->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(50, 50), 20, 20), mask.GetAddressOf())));
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] {
        // If the push fails, ASSERT leaves the lambda before PopLayer, which would have no layer
        // to close.
        ASSERT_TRUE(r_.PushLayer(mask.Get(), 0.5f));
        r_.Target()->FillRectangle(D2D1::RectF(0, 0, 200, 100), r_.SolidBrush({1, 1, 1, 1}));
        r_.PopLayer();
    }));
    EXPECT_NEAR(int(Alpha(Pixel(50, 50))), 128, 8);
    EXPECT_EQ(Alpha(Pixel(90, 50)), 0u);
    EXPECT_EQ(Alpha(Pixel(50, 90)), 0u);
    // The same in a frame that covers only part of the window.
    ASSERT_TRUE(Frame({30, 30, 120, 80}, [&] {
        ASSERT_TRUE(r_.PushLayer(mask.Get(), 1.0f));
        r_.Target()->FillRectangle(D2D1::RectF(0, 0, 200, 100), r_.SolidBrush({1, 0, 0, 1}));
        r_.PopLayer();
    }, false));
    EXPECT_EQ(Pixel(50, 50), 0xFFFF0000u);
    // This point is inside the dirty area but outside the circle, so its zero comes from the mask
    // and not from the frame's bounds.
    EXPECT_EQ(Alpha(Pixel(100, 50)), 0u);
    // Without a mask a layer only fades what it holds.
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] {
        ASSERT_TRUE(r_.PushLayer(nullptr, 0.5f));
        r_.Target()->FillRectangle(D2D1::RectF(0, 0, 200, 100), r_.SolidBrush({1, 1, 1, 1}));
        r_.PopLayer();
    }));
    EXPECT_NEAR(int(Alpha(Pixel(10, 10))), 128, 8);
    EXPECT_NEAR(int(Alpha(Pixel(190, 90))), 128, 8);
}

TEST_F(RendererTest, PartialFramesKeepTheRestAndPoolsAreReused) {
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] { r_.Target()->Clear(D2D1::ColorF(0, 1, 0, 1)); }));
    // Belongs to the renderer's pool; it is kept past its frame only to compare addresses.
    ID2D1SolidColorBrush* first = nullptr;
    ASSERT_TRUE(Frame({0, 0, 50, 50}, [&] {
        first = r_.SolidBrush({1, 0, 0, 1});
        first->SetOpacity(0.2f);
        // The fill covers the whole window, but only the dirty 50 by 50 may change. There the
        // alpha is 0.2 * 255 = 51, which also proves that the area was cleared first: over the
        // opaque green it would have stayed 255.
        r_.Target()->FillRectangle(D2D1::RectF(0, 0, 200, 100), first);
    }, false));
    EXPECT_EQ(Alpha(Pixel(10, 10)), 51u);  // redrawn inside the dirty area
    EXPECT_EQ(Pixel(100, 80), 0xFF00FF00u);  // kept outside it
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] {
        // The pool starts over with each frame and hands out the same brush. Its opacity must be
        // set back to 1, or the 0.2 from the last frame would fade whatever is drawn next.
        ID2D1SolidColorBrush* again = r_.SolidBrush({0, 0, 1, 1});
        EXPECT_EQ(again, first);
        EXPECT_FLOAT_EQ(again->GetOpacity(), 1.0f);
    }));
}

TEST_F(RendererTest, LayerPoolIsReusedFromFrameToFrame) {
    // A steady frame creates no layer: each frame hands out the pool's layers again.
    std::vector<ID2D1Layer*> first;
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] {
        // Layers handed out within one frame must differ, because Direct2D can't use one layer for
        // two pushes that are open at once.
        for (int i = 0; i < 3; ++i) first.push_back(r_.NextLayer());
    }));
    ASSERT_NE(first[0], nullptr);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    ASSERT_TRUE(Frame({0, 0, 200, 100}, [&] {
        EXPECT_EQ(r_.NextLayer(), first[0]);
        EXPECT_EQ(r_.NextLayer(), first[1]);
    }));
}

TEST_F(RendererTest, PillWidthsAreMeasuredWithTheClockFormat) {
    IslandSettings s;
    // With weather off, the clock alone decides the width tested below.
    s.weather = false;
    FrameSnapshot snap;
    const IdlePillMetrics idle = MeasureIdlePill(r_, snap, s, 0);
    EXPECT_GT(idle.clockWidth, 10);
    EXPECT_GE(idle.pillWidth, 72);
    EXPECT_LE(idle.pillWidth, 280);
    // The clock plus 28 is halved, rounded up and doubled, which gives an even whole width, then
    // kept within 72 to 280. A clock of 60.5 gives 88.5, half is 44.25, rounded to 45, so 90; one
    // of 40 gives 68 and is raised to 72.
    EXPECT_EQ(idle.pillWidth, std::clamp(2 * std::ceil((idle.clockWidth + 28) / 2), 72.0f, 280.0f));
    EXPECT_TRUE(r_.memos[0].valid);
    const MediaPillClockMetrics media = MeasureMediaPillClock(r_, s);
    EXPECT_EQ(media.clockTextWidth, idle.clockWidth);  // the same zeroed text, from the memo
    EXPECT_EQ(media.mediaPillWidth, media.clockSlotWidth + 150);
}

TEST_F(RendererTest, FontsResolveToInstalledFamiliesAndMeasure) {
    ComPtr<IDWriteFontCollection> fonts;
    ASSERT_TRUE(SUCCEEDED(r_.WriteFactory()->GetSystemFontCollection(fonts.GetAddressOf(), FALSE)));
    for (const wchar_t* wanted : {L"Segoe UI Variable Display", L"No Such Family", L"Segoe MDL2 Assets"}) {
        // Whether or not the wanted family is installed, the answer must be one that is.
        // FindFamilyName reports a missing family through exists, not through a failure code.
        std::wstring family = r_.ResolveFamily(wanted);
        UINT32 index = 0;
        BOOL exists = FALSE;
        fonts->FindFamilyName(family.c_str(), &index, &exists);
        EXPECT_TRUE(exists) << std::string(family.begin(), family.end());
    }
    // Every shared format is made, from an installed family, whatever family was asked for.
    r_.RebuildTextFormats(1.0f, L"No Such Family", 1.0f);
    // Goes up to Count, so a new id is covered as long as it stands before Count in the enum.
    for (int id = 0; id < int(TextFormatId::Count); ++id) {
        IDWriteTextFormat* format = r_.Format(TextFormatId(id));
        ASSERT_NE(format, nullptr) << id;
        wchar_t name[128] = {};
        ASSERT_TRUE(SUCCEEDED(format->GetFontFamilyName(name, 128)));
        UINT32 index = 0;
        BOOL exists = FALSE;
        fonts->FindFamilyName(name, &index, &exists);
        EXPECT_TRUE(exists) << id;
    }
    r_.RebuildTextFormats(1.0f, L"", 1.0f);
    MeasuredText memo;
    // Fetched after the last rebuild, since a rebuild makes the formats anew.
    IDWriteTextFormat* clock = r_.Format(TextFormatId::Clock);
    ASSERT_NE(clock, nullptr);
    float w = r_.MeasureTextCached(L"00:00", clock, memo);
    EXPECT_GT(w, 10);
    EXPECT_EQ(r_.MeasureTextCached(L"00:00", clock, memo), w);
    // The memo still holds the width of "00:00", so a result of 0 shows that a different text
    // doesn't get the stored width.
    EXPECT_EQ(r_.MeasureTextCached(L"", clock, memo), 0);

    ComPtr<IDWriteTextLayout> layout;
    ASSERT_TRUE(SUCCEEDED(r_.WriteFactory()->CreateTextLayout(L"abc def", 7, clock, 500, 40, layout.GetAddressOf())));
    // Position 7 is one past the last character and gives the right end of the text.
    float x0 = r_.CaretX(layout.Get(), 0), x3 = r_.CaretX(layout.Get(), 3), x7 = r_.CaretX(layout.Get(), 7);
    EXPECT_EQ(x0, 0);
    EXPECT_GT(x3, 0);
    EXPECT_GT(x7, x3);
    // Takes a start and a length, not an end: 4 and 3 cover units 4 to 6.
    const auto [left, width] = r_.TextRangeExtent(layout.Get(), 4, 3);  // "def"
    EXPECT_NEAR(left, r_.CaretX(layout.Get(), 4), 1.0f);
    EXPECT_NEAR(width, x7 - r_.CaretX(layout.Get(), 4), 1.0f);
    EXPECT_GT(width, 0);
}

TEST_F(RendererTest, LongTextIsShortenedToItsLines) {
    IDWriteTextFormat* small = r_.Format(TextFormatId::Small);
    ASSERT_NE(small, nullptr);
    // A DirectWrite format wraps words unless told otherwise, and counting lines needs that.
    ComPtr<IDWriteTextFormat> wrapping;
    ASSERT_TRUE(SUCCEEDED(r_.WriteFactory()->CreateTextFormat(r_.ResolveFamily(L"Segoe UI").c_str(), nullptr,
                                                              DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                              DWRITE_FONT_STRETCH_NORMAL, 12, L"", wrapping.GetAddressOf())));
    auto [same, h1] = r_.TrimTextToLines(L"One short line.", wrapping.Get(), 4);
    EXPECT_EQ(same, L"One short line.");
    EXPECT_GT(h1, 0);
    std::wstring longText;
    // Forty rounds of 16 characters make 640, far more than four lines. Commas and semicolons
    // after the words give the cut a chance to land on one.
    for (int i = 0; i < 40; ++i) longText += L"word, and; more ";
    auto [cut, h2] = r_.TrimTextToLines(longText, wrapping.Get(), 4);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back(), L'\u2026');
    unsigned lines = 0;
    float height = 0;
    // Measured again with the ellipsis in place, since adding it could push the text onto a fifth
    // line.
    ASSERT_TRUE(r_.MeasureTextBlock(cut, wrapping.Get(), 330, lines, height));
    EXPECT_LE(lines, 4u);
    // Spaces and separators at the cut must be removed before the ellipsis is added.
    const wchar_t before = cut[cut.size() - 2];
    EXPECT_TRUE(before != L' ' && before != L',' && before != L';');
}

TEST_F(RendererTest, LookupPanelHeights) {
    IslandSettings s;
    EXPECT_EQ(r_.LookupPanelHeight(0, L"", L"", L"", s, 4, true), 225);
    EXPECT_EQ(r_.LookupPanelHeight(0, L"", L"", L"", s, 1, false), 102);
    EXPECT_EQ(r_.LookupPanelHeight(0, L"", L"", L"", s, 0, true), 100);
    // With 1 as the first argument the count of 3 adds nothing: the height is the same 100 as for
    // 0 with no entries.
    EXPECT_EQ(r_.LookupPanelHeight(1, L"", L"", L"", s, 3, true), 100);
    // With 2 the height follows the measured text, which varies with the font, so only bounds are
    // checked.
    const float oneLine = r_.LookupPanelHeight(2, L"A word.", L"", L"", s, 0, true);
    EXPECT_GT(oneLine, 54 + 46 - 1);
    EXPECT_LT(oneLine, 200);
    std::wstring huge;
    for (int i = 0; i < 200; ++i) huge += L"definition ";
    // Both texts are 2200 characters long, yet the panel must not grow beyond 300.
    EXPECT_LE(r_.LookupPanelHeight(2, huge, huge, L"noun", s, 0, true), 300);
    // Trimmed to four and two lines.
    const auto& card = r_.LookupCardTexts(huge, huge, s);
    EXPECT_EQ(card.definition.back(), L'\u2026');
    EXPECT_EQ(card.example.back(), L'\u2026');
}
