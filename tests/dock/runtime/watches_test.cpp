// Change watches and captures: each outside event posts one message to the dock window.
#include <gtest/gtest.h>

#include "runtime/app.h"
#include "runtime/screen_space.h"
#include "support/explorer_ids.h"

namespace vm {
namespace {

// Checks that outside events reach the dock as a single posted message, using a window that exists
// just to receive it. A watch or notifier gets that window and this message number in a
// WatchContext, the test causes an event, and the fixture's helpers count or await what lands in
// the queue. The remaining tests ask the real display and environment about capture sizes, the
// primary monitor and Explorer's id.
constexpr UINT kMessage = WM_APP + 77;

class RunWatches : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only window is never shown and gets no broadcasts. Its queue belongs to the
        // creating thread, so the helpers must run on the test's own thread.
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
    }
    void TearDown() override { DestroyWindow(window_); }
    // Messages of ours waiting now, after letting a pool thread deliver them.
    int drain(DWORD settle_ms = 500) {
        int n = 0;
        DWORD end = GetTickCount() + settle_ms;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, window_, kMessage, kMessage, PM_REMOVE)) ++n;
            // Checked after emptying the queue, so even a zero wait counts what is already there.
            // Counting goes on to the deadline so that a late duplicate is caught.
            if (GetTickCount() >= end) return n;
            Sleep(20);
        }
    }
    // Returns at the first message and removes only that one; the long limit matters only when
    // none comes.
    bool wait_message() {
        DWORD end = GetTickCount() + 30000;
        while (GetTickCount() < end) {
            MSG msg;
            if (PeekMessageW(&msg, window_, kMessage, kMessage, PM_REMOVE)) return true;
            Sleep(20);
        }
        return false;
    }
    HWND window_ = nullptr;
};

TEST_F(RunWatches, RegistryChangePostsOnceUntilArmedAgain) {
    const wchar_t* path = L"Software\\VelmoranWatchTest";
    HKEY writer = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &writer, nullptr),
              ERROR_SUCCESS);
    auto watch = std::make_unique<RegistryWatch>();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_NOTIFY, &watch->key), ERROR_SUCCESS);
    // Auto-reset and initially unsignalled: a finished wait clears it, so a change is not seen
    // twice.
    watch->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    watch->context = WatchContext{window_, kMessage};
    // Armed before the first write, since an earlier change would not be reported.
    ASSERT_TRUE(arm_registry_watch(*watch));
    auto set = [&](DWORD v) { RegSetValueExW(writer, L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v); };
    set(1);
    ASSERT_TRUE(wait_message());
    set(2);
    set(3);
    // One arming is good for one post: these two writes come after it was used up, so nothing may
    // arrive.
    EXPECT_EQ(drain(), 0);
    ASSERT_TRUE(arm_registry_watch(*watch));
    set(4);
    EXPECT_TRUE(wait_message());
    watch.reset();
    RegCloseKey(writer);
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

TEST_F(RunWatches, DefaultDeviceNotifierPostsOnlyForConsoleOutput) {
    IMMNotificationClient* n = make_default_device_notifier(WatchContext{window_, kMessage});
    n->OnDefaultDeviceChanged(eCapture, eConsole, L"x");
    n->OnDefaultDeviceChanged(eRender, eCommunications, L"x");
    n->OnDeviceAdded(L"x");
    // Each default-device call above misses in one argument: the first is a capture device, the
    // second has the communications role.
    EXPECT_EQ(drain(100), 0);
    n->OnDefaultDeviceChanged(eRender, eConsole, L"x");
    EXPECT_EQ(drain(100), 1);
    IUnknown* agile = nullptr;
    // A successful QueryInterface adds a reference, released separately from the creator's own.
    // IAgileObject marks an object that may be called from any apartment.
    EXPECT_EQ(n->QueryInterface(__uuidof(IAgileObject), reinterpret_cast<void**>(&agile)), S_OK);
    if (agile) agile->Release();
    n->Release();

    IUnknown* network = make_network_status_notifier(WatchContext{window_, kMessage});
    network->Release();
}

TEST_F(RunWatches, CapturesRefuseImpossibleSizes) {
    EXPECT_FALSE(capture_window(window_, 0, 10));
    EXPECT_FALSE(capture_window(window_, 16385, 10));
    EXPECT_FALSE(capture_window(window_, 10, 0));
    // Equal left and right edges mean zero width; the next case is inverted, 5 - 10 = -5.
    EXPECT_FALSE(capture_screen_area(RectI{10, 10, 10, 20}));
    EXPECT_FALSE(capture_screen_area(RectI{10, 10, 5, 20}));
    auto area = capture_screen_area(RectI{0, 0, 8, 4});
    ASSERT_TRUE(area);
    EXPECT_EQ(area->width, 8u);
    EXPECT_EQ(area->height, 4u);
    // Every fourth byte, from index 3, is a pixel's alpha; a screen capture must come out fully
    // opaque.
    for (size_t i = 3; i < area->pixels.size(); i += 4) EXPECT_EQ(area->pixels[i], 255);
}

TEST(RunMonitor, PrimaryMonitorOfTheDisplay) {
    auto m = primary_monitor_info();
    ASSERT_TRUE(m);
    // Windows places the primary monitor's top left corner at the origin of the virtual screen.
    EXPECT_EQ(m->monitor.left, 0);
    EXPECT_EQ(m->monitor.top, 0);
    EXPECT_EQ(m->monitor.width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(m->monitor.height(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(m->scale, 0.0f);
}

// The settings program's text for File Explorer under every kind of WINDIR folder.
TEST(RunExplorerId, TheSettingsProgramsIdForEveryWindir) {
    for (const test::ExplorerIdCase& c : test::explorer_id_cases()) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and alive until the end of the pass, so this WINDIR is in force
        // when the id is computed.
        test::WindirAs windir(c.windir);
        EXPECT_EQ(explorer_app_id(), c.id);
    }
}

}  // namespace
}  // namespace vm
