// The real previews popup of this process over helper windows, with a thumbnail interface that
// always registers (scripted sizes, updates recorded): placement, the delayed open, the replies,
// the away rule, and the clicks on cards and close buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "previews/previews_popup.h"
#include "runtime/dock_messages.h"
#include "bar/recompose.h"
#include "support/input.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace std::chrono_literals;

// Runs the real popup against windows of this process and records what it asks of the thumbnail
// interface. The popup speaks in ids, while the tests think in windows: live links the two, and
// sizes, refused and last_update are keyed by the source window. The fixture installs this fake
// before a test and removes it only after hiding the popup, so thumbnails are unregistered through
// the object that gave them out. Tests send a request, pump messages until the popup's state
// changes, then read previews_view or click at the rectangles it reports.
class FakeThumbnails final : public ThumbnailApi {
public:
    std::map<HWND, ThumbnailSize> sizes;
    std::set<HWND> refused;
    std::map<std::intptr_t, HWND> live;
    struct Update {
        RECT rect;
        std::uint8_t opacity;
        bool visible;
    };
    std::map<HWND, Update> last_update;
    std::intptr_t next = 1;

    Result<std::intptr_t> register_thumbnail(HWND, HWND source) override {
        // A refused window never enters live, and the popup is expected to give it no card.
        if (refused.count(source)) return Err{"refused", "", 5};
        live[next] = source;
        // Ids are not reused, so a call with the id of an unregistered thumbnail misses in live
        // and fails the test.
        return next++;
    }
    void unregister_thumbnail(std::intptr_t id) override { live.erase(id); }
    std::optional<ThumbnailSize> source_size(std::intptr_t id) override {
        auto it = live.find(id);
        EXPECT_NE(it, live.end()) << "asked about a thumbnail that is not registered";
        // EXPECT_NE records the failure but goes on, so the end iterator must not be followed.
        if (it == live.end()) return std::nullopt;
        auto s = sizes.find(it->second);
        if (s == sizes.end()) return std::nullopt;
        return s->second;
    }
    Status update(std::intptr_t id, const RECT& r, std::uint8_t opacity, bool visible) override {
        auto it = live.find(id);
        EXPECT_NE(it, live.end()) << "updated a thumbnail that is not registered";
        // Keeps only the newest update for each source; the entry outlives the thumbnail's
        // unregistering.
        if (it != live.end()) last_update[it->second] = {r, opacity, visible};
        return Ok{};
    }
};

int g_replies = 0;

// Serves the owner and the previewed windows alike, as they share one class. DefWindowProcW
// destroys a window that receives WM_CLOSE, so a closed source really disappears.
LRESULT CALLBACK owner_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PREVIEWS_REPLY) ++g_replies;
    return DefWindowProcW(w, m, wp, lp);
}

using test::pump;
using test::pump_for;
using test::pump_until;

void click_at(POINT p) {
    SetCursorPos(p.x, p.y);
    // Lets the popup handle the pointer's new place before the buttons arrive.
    pump_for(60ms);
    test::send_buttons();
}

class PreviewsPopup : public testing::Test {
protected:
    void SetUp() override {
        set_previews_thumbnails(&fake_);
        WNDCLASSW wc{};
        wc.lpfnWndProc = owner_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PreviewsTestWindow";
        RegisterClassW(&wc);
        owner_ = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        g_replies = 0;
        // Inside the default dock rectangle, 1030 to 1080, so the away rule does not close the
        // popup while a test looks at it.
        SetCursorPos(960, 1070);
    }
    void TearDown() override {
        // The popup goes first, while its source windows, its owner and the fake still exist.
        hide_window_previews();
        pump();
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        DestroyWindow(owner_);
        set_previews_thumbnails(nullptr);
    }

    std::vector<HWND> make_windows(int n, ThumbnailSize size = {1920, 1080}) {
        std::vector<HWND> out;
        for (int i = 0; i < n; ++i) {
            // Numbered by all windows made so far, so titles stay distinct over several calls in
            // one test.
            const std::wstring title = L"Window " + std::to_wstring(windows_.size() + 1);
            HWND w = CreateWindowExW(0, L"PreviewsTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     100 + 20 * i, 100 + 20 * i, 400, 300, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
            fake_.sizes[w] = size;
            windows_.push_back(w);
            out.push_back(w);
        }
        return out;
    }

    PreviewRequest request(std::vector<HWND> windows, RECT dock = {0, 1030, 1920, 1080}) {
        PreviewRequest r;
        r.windows = std::move(windows);
        r.anchor_x = 960;
        r.anchor_y = 1000;
        r.dock_rect = dock;
        r.owner = owner_;
        r.edge = 0;
        return r;
    }

    void check_layout(int windows, int refused, RECT want, std::size_t cards);

    FakeThumbnails fake_;
    HWND owner_ = nullptr;
    std::vector<HWND> windows_;
};

// Each layout case opens its own popup (a large one takes a while to draw under Wine).
void PreviewsPopup::check_layout(int windows, int refused, RECT want, std::size_t cards) {
    ASSERT_TRUE(window_previews_available());
    auto ws = make_windows(windows);
    // Spreads the refusals: four of them hit indexes 0, 3, 6 and 9, all among the first sixteen.
    // The highest index, (refused - 1) * 3, must stay below the window count.
    for (int i = 0; i < refused; ++i) fake_.refused.insert(ws[i * 3]);
    show_window_previews(request(ws));
    ASSERT_TRUE(pump_until([] { return previews_visible(); }));
    auto view = previews_view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->cards.size(), cards);
    RECT r{};
    GetWindowRect(view->window, &r);
    EXPECT_EQ(r.left, want.left);
    EXPECT_EQ(r.top, want.top);
    EXPECT_EQ(r.right, want.right);
    EXPECT_EQ(r.bottom, want.bottom);
    EXPECT_TRUE(GetWindowLongPtrW(view->window, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    // Nothing is pumped between the hide and the check, so the thumbnails must be gone by the time
    // the call returns.
    hide_window_previews();
    EXPECT_TRUE(fake_.live.empty()) << "every thumbnail is unregistered at the hide";
}

// The window is the panel plus the 24 px shadow margin.
TEST_F(PreviewsPopup, OneWindowCentredAboveTheItem) { check_layout(1, 0, {816, 797, 1104, 1014}, 1); }
// The panel is 1838 wide and centred on 960, so 41 to 1879; with 24 more on each side the window
// spans 17 to 1903.
TEST_F(PreviewsPopup, EightWindowsInOneRowAtFullSize) { check_layout(8, 0, {17, 797, 1903, 1014}, 8); }
// Two rows make the panel 2 * 149 + 8 + 20 = 326 high. Its bottom stays at 990, so the window's
// top is 990 - 326 - 24 = 640.
TEST_F(PreviewsPopup, TwelveWindowsInTwoRows) { check_layout(12, 0, {246, 640, 1675, 1014}, 12); }
// Twenty windows, four of the first sixteen refused: twelve cards, two rows of six.
TEST_F(PreviewsPopup, OnlySixteenWindowsAreExamined) { check_layout(20, 4, {246, 640, 1675, 1014}, 12); }

TEST_F(PreviewsPopup, OpensAfterTheWaitAndRepliesOncePerChange) {
    auto ws = make_windows(2);
    open_previews_later(request(ws));
    // Handles what is already queued without waiting, so a popup that opened at once would be seen
    // here.
    pump();
    EXPECT_FALSE(previews_visible());
    EXPECT_EQ(g_replies, 0);
    ASSERT_TRUE(pump_until([] { return previews_visible(); }));
    // The result is not checked here: the next line demands exactly one reply, which fails on a
    // missing reply as well as on a second one.
    pump_until([] { return g_replies >= 1; });
    EXPECT_EQ(g_replies, 1);
    // The thumbnails reach full opacity once the fade-in ends.
    ASSERT_TRUE(pump_until([&] {
        // There may be no entry before the first update, so it is looked up rather than indexed,
        // which would insert an empty one.
        auto it = fake_.last_update.find(ws[1]);
        return it != fake_.last_update.end() && it->second.opacity == 255;
    }));
    EXPECT_TRUE(fake_.last_update[ws[1]].visible);
    // The same windows asked again keep the popup as it is.
    EXPECT_TRUE(keep_previews_showing(ws));
    // A subset is a different request, so the popup may not be kept for it.
    EXPECT_FALSE(keep_previews_showing({ws[0]}));
    hide_window_previews();
    pump_until([] { return g_replies >= 2; });
    EXPECT_EQ(g_replies, 2);
    EXPECT_FALSE(previews_visible());
}

TEST_F(PreviewsPopup, AwayFromDockAndPopupFadesOutThenHides) {
    auto ws = make_windows(1);
    show_window_previews(request(ws));
    ASSERT_TRUE(pump_until([] { return previews_visible(); }));
    // Over the dock it stays.
    SetCursorPos(960, 1060);
    // Longer than the 280 ms after which leaving would start the close.
    pump_for(500ms);
    ASSERT_TRUE(previews_view());
    EXPECT_FALSE(previews_view()->closing);
    // Away from both: closing after 280 ms, hidden 120 ms later.
    SetCursorPos(200, 200);
    ASSERT_TRUE(pump_until([] {
        auto v = previews_view();
        // The fade lasts only 120 ms and may be over between two looks, so a popup already gone
        // counts too.
        return !v || v->closing;
    }));
    ASSERT_TRUE(pump_until([] { return !previews_view(); }));
    EXPECT_FALSE(previews_visible());
    pump_until([] { return g_replies >= 2; });
    // One reply for the show and one for the hide; the start of the fade adds none.
    EXPECT_EQ(g_replies, 2);
}

TEST_F(PreviewsPopup, PendingCancelClosesOnceThePointerLeavesThePopupEvenOverTheDock) {
    auto ws = make_windows(1);
    show_window_previews(request(ws));
    ASSERT_TRUE(pump_until([] { return previews_visible(); }));
    SetCursorPos(960, 1060);
    // The pointer is over the dock, which kept the popup open in the test above. After the cancel
    // only the popup itself would hold it, so it closes.
    cancel_window_previews();
    ASSERT_TRUE(pump_until([] { return !previews_view(); }));
}

TEST_F(PreviewsPopup, CloseClickClosesItsWindowAndRelaysTheRest) {
    auto ws = make_windows(3);
    HWND before = ws[2];
    // The foreground goes to a window that is not the one closed first, so the later check can
    // tell whether the popup or the close moved the focus.
    SetForegroundWindow(before);
    // The dock rectangle covers the whole screen, so the pointer never counts as away, even when
    // the panel shrinks from under it after a card goes.
    show_window_previews(request(ws, {0, 0, 1920, 1080}));
    ASSERT_TRUE(pump_until([] { return previews_visible(); }));
    auto view = *previews_view();
    ASSERT_EQ(view.cards.size(), 3u);
    const ScreenRect card = view.cards[1];
    // The close button sits 14 DIPs in from the card's right, 12.5 down from its top.
    click_at({card.right - 14, card.top + 12});
    ASSERT_TRUE(pump_until([&] { return !IsWindow(ws[1]); }));
    // A second wait, because the popup lays itself out again only after the window has gone.
    ASSERT_TRUE(pump_until([] {
        auto v = previews_view();
        return v && v->cards.size() == 2;
    }));
    // The remaining windows keep their order.
    EXPECT_EQ(previews_view()->windows, (std::vector<HWND>{ws[0], ws[2]}));
    EXPECT_EQ(GetForegroundWindow(), before) << "the popup never takes the focus";
    EXPECT_EQ(fake_.live.size(), 2u);

    // Closing the last two one by one: the popup fades out after the last.
    for (int round = 0; round < 2; ++round) {
        // Read again each round, since the cards move when one is removed; cards[0] and windows[0]
        // belong together.
        auto v = *previews_view();
        const ScreenRect first = v.cards[0];
        HWND target = v.windows[0];
        click_at({first.right - 14, first.top + 12});
        ASSERT_TRUE(pump_until([&] { return !IsWindow(target); }));
    }
    ASSERT_TRUE(pump_until([] { return !previews_view(); }));
    EXPECT_TRUE(fake_.live.empty());
}

TEST_F(PreviewsPopup, CardClickHidesAtOnceAndActivatesItsWindow) {
    auto ws = make_windows(2);
    // The other window starts in front, so the final check proves a real change of foreground.
    SetForegroundWindow(ws[1]);
    show_window_previews(request(ws, {0, 0, 1920, 1080}));
    ASSERT_TRUE(pump_until([] { return previews_visible(); }));
    const ScreenRect card = previews_view()->cards[0];
    // The middle of the card, well away from the close circle in its top-right corner.
    click_at({(card.left + card.right) / 2, (card.top + card.bottom) / 2});
    ASSERT_TRUE(pump_until([] { return !previews_view(); }));
    EXPECT_FALSE(previews_visible());
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == ws[0]; }));
}

// Uses no fixture, so no fake is installed and the system's own thumbnail interface is asked.
TEST(PreviewsWithoutComposition, AreOffWhereRegistrationIsNotImplemented) {
    set_previews_thumbnails(nullptr);
    // Wine's ntdll exports this function and Windows' does not, so its presence tells the two
    // apart.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!wine) GTEST_SKIP() << "composition decides outside Wine";
    EXPECT_FALSE(window_previews_available());
}

}  // namespace
}  // namespace vm
