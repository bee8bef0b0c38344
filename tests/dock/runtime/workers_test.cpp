// The dock's workers where they can be held: the snapshot cache with its halved pictures, the
// recycle-bin answer over a fake shell query, and the unpin verb.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/app.h"
#include "runtime/dock_messages.h"

namespace vm {
namespace {

HWND h(std::intptr_t v) { return reinterpret_cast<HWND>(v); }

TEST(WindowSnapshots, PicturesAreHalvedWithAtLeastOnePixelASide) {
    struct Case {
        std::uint32_t w, h;
        std::uint32_t want_w, want_h;
    } cases[] = {{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 1, 1, 1}, {5, 4, 2, 2}, {640, 360, 320, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        BgraBitmap picture{std::vector<std::uint8_t>(std::size_t(c.w) * c.h * 4, 200), c.w, c.h};
        const WindowPicture half = halve_window_picture(h(1), picture, {0, 0, int(c.w), int(c.h)});
        EXPECT_EQ(half.width, c.want_w);
        EXPECT_EQ(half.height, c.want_h);
        ASSERT_EQ(half.pixels.size(), std::size_t(c.want_w) * c.want_h * 4);
        EXPECT_EQ(half.pixels[0], 200);
    }
    // The 2 x 2 average rounds down.
    BgraBitmap two{{0, 0, 0, 255, 1, 1, 1, 255, 0, 0, 0, 255, 0, 0, 0, 255}, 2, 2};
    EXPECT_EQ(halve_window_picture(h(1), two, {}).pixels, (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(WindowSnapshots, CacheKeepsSixWindowsOneEntryEach) {
    std::vector<WindowPicture> cache;
    for (std::intptr_t w = 1; w <= 8; ++w) store_window_picture(cache, WindowPicture{h(w), {}, 1, 1, {}});
    ASSERT_EQ(cache.size(), 6u);
    EXPECT_EQ(cache.front().window, h(3));  // oldest first
    EXPECT_EQ(cache.back().window, h(8));
    // A window taken again moves to the end without pushing another out.
    store_window_picture(cache, WindowPicture{h(4), {}, 2, 2, {}});
    ASSERT_EQ(cache.size(), 6u);
    EXPECT_EQ(cache.front().window, h(3));
    EXPECT_EQ(cache.back().window, h(4));
    EXPECT_EQ(cache.back().width, 2u);
    EXPECT_EQ(std::count_if(cache.begin(), cache.end(), [](const WindowPicture& p) { return p.window == h(4); }), 1);
}

HRESULT WINAPI empty_bins(LPCWSTR root, SHQUERYRBINFO* info) {
    EXPECT_EQ(root, nullptr) << "every drive is asked at once";
    info->i64NumItems = 0;
    return S_OK;
}
HRESULT WINAPI one_item(LPCWSTR, SHQUERYRBINFO* info) {
    info->i64NumItems = 1;
    info->i64Size = 10;
    return S_OK;
}
HRESULT WINAPI failing(LPCWSTR, SHQUERYRBINFO* info) {
    info->i64NumItems = 3;
    return E_FAIL;
}

TEST(RecycleBinQuery, PostsWhetherAnyDriveHoldsItems) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    struct Case {
        const char* name;
        RecycleBinQuery query;
        WPARAM want;
    } cases[] = {{"empty", empty_bins, 0}, {"one item", one_item, 1}, {"failed query", failing, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        query_recycle_bin(window, c.query);
        MSG msg{};
        ASSERT_TRUE(PeekMessageW(&msg, window, WM_RECYCLE_BIN_CHANGED, WM_RECYCLE_BIN_CHANGED, PM_REMOVE));
        EXPECT_EQ(msg.wParam, c.want);
        EXPECT_EQ(msg.lParam, 0);
    }
    DestroyWindow(window);
}

TEST(UnpinFromTaskbar, VerbMatchesInAnyCase) {
    EXPECT_TRUE(is_unpin_verb(L"taskbarunpin"));
    EXPECT_TRUE(is_unpin_verb(L"TaskbarUnpin"));
    EXPECT_TRUE(is_unpin_verb(L"TASKBARUNPIN"));
    EXPECT_FALSE(is_unpin_verb(L"taskbarpin"));
    EXPECT_FALSE(is_unpin_verb(L""));
}

}  // namespace
}  // namespace vm
