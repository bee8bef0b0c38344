// The dock's workers where they can be held: the snapshot cache with its halved pictures, the
// recycle-bin answer over a fake shell query, the unpin verb, and the taskbar re-hide over fake
// calls into Explorer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_services.h"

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

// The calls the re-hide makes into Explorer, in order; the hide can be held inside its call.
struct ExplorerCalls {
    std::mutex lock;
    std::vector<std::string> made;
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ~ExplorerCalls() {
        CloseHandle(entered);
        CloseHandle(release);
    }
    void note(std::string call) {
        std::lock_guard hold(lock);
        made.push_back(std::move(call));
    }
    std::vector<std::string> calls() {
        std::lock_guard hold(lock);
        return made;
    }
};

TaskbarRehideCalls fake_calls(const std::shared_ptr<ExplorerCalls>& log) {
    TaskbarRehideCalls calls;
    calls.hide_taskbar = [log](const std::function<bool()>& go_on) {
        log->note("hide");
        SetEvent(log->entered);
        WaitForSingleObject(log->release, 30000);
        // The hide's further calls, each asked for as the real one asks.
        if (go_on()) log->note("hide windows");
    };
    calls.remove_appbar = [log](HWND) { log->note("remove appbar"); };
    calls.add_appbar = [log](HWND, UINT) {
        log->note("add appbar");
        return true;
    };
    return calls;
}

class TaskbarRehide : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_); }
    void TearDown() override { DestroyWindow(window_); }
    // The answers posted to the dock's window so far.
    std::vector<WPARAM> answers() {
        std::vector<WPARAM> out;
        for (MSG msg; PeekMessageW(&msg, window_, WM_TASKBAR_REHIDDEN, WM_TASKBAR_REHIDDEN, PM_REMOVE);)
            out.push_back(msg.wParam);
        return out;
    }
    HWND window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
};

TEST_F(TaskbarRehide, HidesRenewsTheAppBarAndAnswersOnce) {
    auto log = std::make_shared<ExplorerCalls>();
    start_taskbar_rehide(window_, window_, true, fake_calls(log));
    EXPECT_TRUE(join_taskbar_rehide());  // the dock's window is left registered
    EXPECT_EQ(log->calls(), (std::vector<std::string>{"hide", "hide windows", "remove appbar", "add appbar"}));
    EXPECT_EQ(answers(), std::vector<WPARAM>{1});
}

// At the dock's end a worker held inside Explorer past the wait is let go; the restore follows,
// and when the held call returns the worker makes no further call: neither the rest of the hide,
// nor the AppBar, nor the run a second request asked for.
TEST_F(TaskbarRehide, AWorkerGivenUpOnAtTheEndMakesNoCallAfterTheRestore) {
    auto log = std::make_shared<ExplorerCalls>();
    ResetEvent(log->release);
    start_taskbar_rehide(window_, window_, true, fake_calls(log));
    ASSERT_EQ(WaitForSingleObject(log->entered, 10000), WAIT_OBJECT_0);
    start_taskbar_rehide(window_, window_, true, fake_calls(log));  // "TaskbarCreated" again meanwhile
    EXPECT_FALSE(join_taskbar_rehide(std::chrono::milliseconds(300)));
    log->note("restore");
    SetEvent(log->release);
    // The worker ends (an ended worker is what the wait finds), making no call on its way.
    EXPECT_FALSE(join_taskbar_rehide(std::chrono::seconds(30)));
    EXPECT_EQ(log->calls(), (std::vector<std::string>{"hide", "restore"}));
    EXPECT_TRUE(answers().empty());  // nobody is left to read an answer

    // A later re-hide (a dock started again in this process) runs in full.
    auto next = std::make_shared<ExplorerCalls>();
    start_taskbar_rehide(window_, window_, false, fake_calls(next));
    EXPECT_TRUE(join_taskbar_rehide());
    EXPECT_EQ(next->calls(), (std::vector<std::string>{"hide", "hide windows", "add appbar"}));
    EXPECT_EQ(answers(), std::vector<WPARAM>{1});
}

}  // namespace
}  // namespace vm
