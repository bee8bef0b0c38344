// The File Tray page drawn offscreen: shapes read back as pixels of the renderer's DIB. Glyphs
// and texts differ by machine, so the probes sit on the page's shapes.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "file_tray/tray_page.h"
#include "state/island_shared.h"
#include "render/island_renderer.h"
#include "support/offscreen_island.h"
#include "views/pill_frame.h"

namespace {

unsigned A(std::uint32_t p) { return p >> 24; }
unsigned Rc(std::uint32_t p) { return (p >> 16) & 0xFF; }
unsigned Bc(std::uint32_t p) { return p & 0xFF; }

constexpr float kW = 520, kH = 300;

class TrayPageTest : public vm::test::OffscreenIslandTest {
protected:
    void SetUp() override {
        OpenRenderer(int(kW), int(kH));
        if (HasFatalFailure()) return;
        s_.fileTray = true;
        s_.fileTrayPager = true;
        s_.fileTrayScroll = false;
        TrayHoverRow = -1;
        TrayHoverControl = -1;
        TrayFirstVisible = 0;
    }
    void TearDown() override {
        TrayHoverRow = -1;
        TrayHoverControl = -1;
        TrayFirstVisible = 0;
        OffscreenIslandTest::TearDown();
    }
    void Items(int n) {
        live_.fileTray.clear();
        for (int i = 0; i < n; ++i) {
            TrayItem t;
            t.path = L"C:\\f" + std::to_wstring(i) + L".txt";
            t.label = L"f" + std::to_wstring(i) + L".txt";
            t.size = 1000;
            live_.fileTray.push_back(t);
        }
    }
    void Draw() {
        const IslandRectI all{0, 0, int(kW), int(kH)};
        ASSERT_TRUE(r_.BeginFrame(all));
        PrepareFramePalette(r_, s_, live_, 0);
        r_.PrepareRoleBrushes(s_, r_.palette.accent);
        DrawFileTrayPage(r_, live_, D2D1::RectF(0, 0, kW, kH), s_);
        ASSERT_TRUE(r_.EndFrame(POINT{0, 0}, 255, all, all, true, 0));
    }
    std::uint32_t Px(int x, int y) const { return r_.Pixels()[y * r_.CapacityWidth() + x]; }
    unsigned MaxA(int x0, int y0, int x1, int y1) const {
        unsigned m = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) m = std::max(m, A(Px(x, y)));
        return m;
    }

    IslandSettings s_;
    FrameSnapshot live_;
};

const int R = int(kW), T = 0;

TEST_F(TrayPageTest, EmptyTrayShowsTheDashedZoneAndAGreyedClearButton) {
    Items(0);
    Draw();
    // The zone's outline on its top and left edges (Wine draws dashes solid), nothing inside
    // away from its text.
    int ink = 0;
    for (int x = 60; x < R - 60; ++x) ink += MaxA(x, T + 45, x + 1, T + 48) > 0;
    EXPECT_GT(ink, 20);
    EXPECT_GT(MaxA(25, 120, 28, 180), 0u);
    EXPECT_EQ(MaxA(40, 70, 120, 140), 0u);
    EXPECT_GT(MaxA(150, 46, R - 150, T + 140), 0u) << "the zone's text, centred";
    // Both icons are drawn; only the paste icon has fully inked pixels (the clear icon's alpha
    // is 0.35, more only where its strokes cross).
    auto strong = [&](int x0, int x1) {
        int n = 0;
        for (int y = T + 16; y < T + 40; ++y)
            for (int x = x0; x < x1; ++x) n += A(Px(x, y)) > 200;
        return n;
    };
    EXPECT_GT(MaxA(R - 50, T + 16, R - 26, T + 40), 0u);
    EXPECT_GT(strong(R - 78, R - 54), 5);
    EXPECT_EQ(strong(R - 50, R - 26), 0) << "the clear button is greyed";
    // No rows: nothing at a row's tile.
    EXPECT_EQ(MaxA(R - 120, T + 50, R - 60, T + 70), 0u);

    TrayHoverControl = -2;  // a greyed clear button shows no hover
    Draw();
    EXPECT_EQ(A(Px(R - 38, T + 17)), 0u);
}

TEST_F(TrayPageTest, HoverHighlights) {
    Items(2);
    Draw();
    const std::uint32_t plainTile = Px(30, T + 46 + 15);
    EXPECT_EQ(A(Px(R - 66, T + 17)), 0u);
    EXPECT_EQ(A(Px(R - 38, T + 17)), 0u);
    const unsigned plainDisc = A(Px(R - 42 + 6, T + 46 + 15 - 4));

    TrayHoverControl = -3;
    Draw();
    EXPECT_GT(A(Px(R - 66, T + 17)), 0u) << "the paste button's backdrop";

    TrayHoverControl = -2;
    Draw();
    const std::uint32_t clearBack = Px(R - 38, T + 17);
    EXPECT_GT(A(clearBack), 0u);
    EXPECT_GT(Rc(clearBack), Bc(clearBack)) << "red backdrop";

    TrayHoverControl = 0;
    TrayHoverRow = 0;
    Draw();
    EXPECT_NE(Px(30, T + 46 + 15), plainTile) << "the hovered row's tile";
    EXPECT_EQ(Px(30, T + 46 + 36 + 15), plainTile) << "the other row stays";
    const std::uint32_t disc = Px(R - 42 + 6, T + 46 + 15 - 4);
    EXPECT_GT(A(disc), plainDisc) << "the remove button's disc";
}

TEST_F(TrayPageTest, PagerArrowsAndScrollbar) {
    Items(10);
    // The right arrow's box meets the count's text when the pager is off; the left one never.
    auto leftArrow = [&] { return MaxA(R - 152, T + 22, R - 142, T + 34); };
    auto rightArrow = [&] { return MaxA(R - 101, T + 22, R - 89, T + 34); };
    auto track = [&] { return MaxA(R - 21, T + 46, R - 18, T + 250); };
    Draw();
    EXPECT_GT(rightArrow(), 2 * leftArrow()) << "at the first page only the right arrow is enabled";
    EXPECT_EQ(track(), 0u) << "no scrollbar with the pager alone";

    TrayFirstVisible = 3;
    Draw();
    EXPECT_GT(leftArrow(), 0u);
    EXPECT_LT(std::max(leftArrow(), rightArrow()), 2 * std::min(leftArrow(), rightArrow())) << "both enabled";

    TrayFirstVisible = 7;
    Draw();
    EXPECT_GT(leftArrow(), 2 * rightArrow()) << "at the last page only the left arrow is enabled";

    s_.fileTrayPager = false;
    s_.fileTrayScroll = true;
    TrayFirstVisible = 0;
    Draw();
    EXPECT_EQ(leftArrow(), 0u);
    EXPECT_GT(track(), 0u);
    // The thumb sits at the track's top at the first item and moves down with paging.
    const std::uint32_t topAtStart = Px(R - 20, T + 48);
    TrayFirstVisible = 7;
    Draw();
    EXPECT_NE(Px(R - 20, T + 48), topAtStart);

    Items(3);  // three items: neither pager nor scrollbar
    s_.fileTrayPager = true;
    Draw();
    EXPECT_EQ(track(), 0u);
    EXPECT_EQ(leftArrow(), 0u);
}

}  // namespace
