// The island window procedure in this process: the system's hit test, copy-data acceptance,
// device, power, lock-key and backdrop messages, with the modules replaced by recordings.
#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include "input/island_wndproc.h"
#include "island/core/island_test_util.h"
#include "island/input/recording_modules.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "settings/settings_load.h"

namespace {

using island_fakes::Recorded;

// Runs the real window procedure on a window that is created but not shown. The window belongs to
// the test's own thread, so SendMessageW calls the procedure directly and its effects can be
// checked on the next line. Live state and recordings are reset before a test and settings after
// it; flags such as PinnedExpandedFlag are not, so tests that use them set them first.
class IslandWndProcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // State-file writes (the double click's pin) go to a scratch folder.
        static island_test::TempFolder appdata;
        SetEnvironmentVariableW(L"APPDATA", appdata.path().c_str());
        // Read once per process, at the first copy data.
        SetEnvironmentVariableW(L"VELMORAN_PARENT_PID", std::to_wstring(GetCurrentProcessId()).c_str());
        WNDCLASSW wc{};
        wc.lpfnWndProc = IslandWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"IslandWndProcTest";
        RegisterClassW(&wc);
        // The copy-data test needs a sender whose messages do not run through the island
        // procedure, hence a second class with the default one.
        WNDCLASSW plain{};
        plain.lpfnWndProc = DefWindowProcW;
        plain.hInstance = GetModuleHandleW(nullptr);
        plain.lpszClassName = L"IslandWndProcTestSender";
        RegisterClassW(&plain);
    }
    void SetUp() override {
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"IslandWndProcTest", L"", WS_POPUP, 100, 100, 520, 140, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // With a default rectangle published, the hit test falls back to the fixed margins,
        // whatever an earlier test left behind.
        PublishPillHitRect({});
        Recorded().clear();
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState() = IslandLiveState{};
    }
    void TearDown() override {
        // The window goes before the lock is taken, so its destroy messages are handled while this
        // thread does not hold SettingsMutex.
        DestroyWindow(window_);
        std::lock_guard guard(SettingsMutex);
        PublishedSettings() = IslandSettings{};
    }
    // WM_NCHITTEST carries screen coordinates. The window stands at 100,100 without a frame, so
    // client point 28,22 is sent as 128,122.
    LRESULT HitAt(int clientX, int clientY) {
        POINT pt{clientX, clientY};
        ClientToScreen(window_, &pt);
        return SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    }
    // The callback runs with SettingsMutex held, so it must not lock it again. Being a plain
    // function pointer, it accepts lambdas without captures.
    static void Settings(void (*change)(IslandSettings&)) {
        std::lock_guard guard(SettingsMutex);
        change(PublishedSettings());
    }
    // Returns a copy made under the lock, so a test has to call it again after each message to see
    // the change.
    static IslandLiveState Live() {
        std::lock_guard guard(LiveStateMutex);
        return SharedLiveState();
    }
    HWND window_ = nullptr;
};

TEST_F(IslandWndProcTest, HitTestFromTheMarginsThenFromThePill) {
    // The window is 520 by 140 and the margins are 28 at the sides and 22 above and below. The
    // last point inside is therefore 520 - 28 = 492 and 140 - 22 = 118, with both edges included.
    EXPECT_EQ(HitAt(28, 22), HTCLIENT);
    EXPECT_EQ(HitAt(492, 118), HTCLIENT);
    EXPECT_EQ(HitAt(27, 60), HTTRANSPARENT);
    EXPECT_EQ(HitAt(100, 10), HTTRANSPARENT);
    // Merged mode extends the area to the top edge of the window; the lower part stays
    // transparent.
    Settings([](IslandSettings& s) { s.borderMergedMode = true; });
    EXPECT_EQ(HitAt(100, 0), HTCLIENT);
    EXPECT_EQ(HitAt(100, 119), HTTRANSPARENT);
    // Once a pill rectangle is published it replaces the margins. Its right and bottom edges count
    // as inside, so 370,80 hits while row 81 does not.
    PublishPillHitRect({150, 30, 370, 80, true});
    EXPECT_EQ(HitAt(150, 30), HTCLIENT);
    EXPECT_EQ(HitAt(370, 80), HTCLIENT);
    EXPECT_EQ(HitAt(149, 50), HTTRANSPARENT);
    EXPECT_EQ(HitAt(200, 81), HTTRANSPARENT);
}

TEST_F(IslandWndProcTest, CopyDataOnlyFromAWindowOfTheParent) {
    HWND sender = CreateWindowExW(0, L"IslandWndProcTestSender", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(sender, nullptr);
    char payload[4] = {1, 2, 3, 4};
    COPYDATASTRUCT cds{1, sizeof payload, payload};
    // The fixture named this process as the parent, so a window of its own is accepted.
    EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, WPARAM(sender), LPARAM(&cds)), TRUE);
    EXPECT_EQ(Recorded().copyDataTaken, 1);
    // The module's answer becomes the message result: a FALSE from it still counts as data taken,
    // unlike the refusals below, which leave the count at 2.
    Recorded().copyDataResult = FALSE;
    EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, WPARAM(sender), LPARAM(&cds)), FALSE);
    EXPECT_EQ(Recorded().copyDataTaken, 2);
    Recorded().copyDataResult = TRUE;
    // Refused without reading the data: a bogus pointer must never be touched.
    const LPARAM bogus = LPARAM(0x10);
    EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, 0, bogus), FALSE);
    DestroyWindow(sender);
    EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, WPARAM(sender), bogus), FALSE);  // no longer a window
    HWND other = GetDesktopWindow();
    DWORD pid = 0;
    GetWindowThreadProcessId(other, &pid);
    // The desktop window normally belongs to another process; the check skips the case when it
    // does not.
    if (pid != GetCurrentProcessId()) { EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, WPARAM(other), bogus), FALSE); }
    EXPECT_EQ(Recorded().copyDataTaken, 2);
    // A process id of 0 refuses even an existing window of this process, so a missing parent id
    // does not let senders in.
    EXPECT_FALSE(CopyDataSenderAccepted(WPARAM(window_), 0));
}

TEST_F(IslandWndProcTest, DeviceBroadcasts) {
    DEV_BROADCAST_HDR volume{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_VOLUME, 0};
    // A removal request is only a question and shows nothing; the activity starts with the arrival
    // or the completed removal.
    EXPECT_EQ(SendMessageW(window_, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, LPARAM(&volume)), 0);
    EXPECT_FALSE(Live().device.active);
    // Taken before the message, so the three-second minimum holds however long the handling takes.
    const double before = SecondsSinceStart();
    SendMessageW(window_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, LPARAM(&volume));
    IslandLiveState live = Live();
    EXPECT_TRUE(live.device.active);
    EXPECT_EQ(live.device.removed, 0);
    EXPECT_EQ(live.device.label, L"USB Drive");
    EXPECT_FALSE(live.device.otherKind);
    EXPECT_GE(live.device.endTime, before + 3.0);
    struct Case { DWORD size, type; const wchar_t* name; bool bluetooth; };
    // The type is used only when the stated size covers the whole header. Size 0 and a size one
    // byte short give an empty label even with a known type, and they follow the Bluetooth case,
    // so a label or otherKind left over from it would be noticed.
    const Case cases[] = {{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_PORT, L"COM Device", false},
                          {sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_DEVICEINTERFACE, L"Bluetooth Device", true},
                          {0, DBT_DEVTYP_VOLUME, L"", false},
                          {sizeof(DEV_BROADCAST_HDR) - 1, DBT_DEVTYP_PORT, L"", false}};
    for (const Case& c : cases) {
        DEV_BROADCAST_HDR hdr{c.size, c.type, 0};
        SendMessageW(window_, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, LPARAM(&hdr));
        live = Live();
        EXPECT_EQ(live.device.label, c.name) << c.size << "/" << c.type;
        EXPECT_EQ(live.device.otherKind, c.bluetooth);
        EXPECT_EQ(live.device.removed, 1);
    }
    // A broadcast without a header still starts the activity, with an empty label.
    SendMessageW(window_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    live = Live();
    EXPECT_TRUE(live.device.active);
    EXPECT_EQ(live.device.label, L"");
}

TEST_F(IslandWndProcTest, PowerBroadcasts) {
    {
        // The block ends the lock before any message is sent, because Live() takes the same mutex
        // on this thread.
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().weather.fetchedAt = 77;
    }
    EXPECT_EQ(SendMessageW(window_, WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    EXPECT_EQ(Live().weather.fetchedAt, 77);
    EXPECT_EQ(SendMessageW(window_, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), TRUE);
    // Resuming sets the fetch time to 0, which drops the old time so that the weather counts as
    // not fetched; suspending leaves the 77 alone.
    EXPECT_EQ(Live().weather.fetchedAt, 0);
}

TEST_F(IslandWndProcTest, LockKeysOnlyWhileTheModuleIsOn) {
    Settings([](IslandSettings& s) { s.capsLock = false; });
    SendMessageW(window_, WM_ISLAND_LOCKKEYS, VK_CAPITAL, 1);
    EXPECT_FALSE(Live().lockKeys.active);
    Settings([](IslandSettings& s) { s.capsLock = true; });
    // wParam names the key and lParam holds the lock states as bits: 2 means Num Lock on and Caps
    // Lock off.
    SendMessageW(window_, WM_ISLAND_LOCKKEYS, VK_NUMLOCK, 2);
    const LockKeysActivity k = Live().lockKeys;
    EXPECT_TRUE(k.active);
    EXPECT_FALSE(k.capsOn);
    EXPECT_TRUE(k.numOn);
    EXPECT_TRUE(k.numKey);
}

TEST_F(IslandWndProcTest, PrivateMessagesAndTheClipboardSwitch) {
    RepaintFlag = false;
    EXPECT_EQ(SendMessageW(window_, WM_ISLAND_REPAINT, 0, 0), 0);
    // Reading with exchange also clears the flag, so the next check can only be met by the next
    // message.
    EXPECT_TRUE(RepaintFlag.exchange(false));
    Settings([](IslandSettings& s) { s.backdropMaterial = 2; });
    EXPECT_EQ(SendMessageW(window_, WM_ISLAND_BACKDROP, 0, 0), 0);
    EXPECT_TRUE(RepaintFlag.exchange(false));
    EXPECT_EQ(SendMessageW(window_, WM_ISLAND_UNHIDE, 0, 0), 0);
    EXPECT_FALSE(RepaintFlag.load());
    Settings([](IslandSettings& s) { s.clipboard = false; });
    SendMessageW(window_, WM_CLIPBOARDUPDATE, 0, 0);
    Settings([](IslandSettings& s) { s.clipboard = true; });
    SendMessageW(window_, WM_CLIPBOARDUPDATE, 0, 0);
    // Two updates were sent, and the one count belongs to the second, after the clipboard setting
    // was turned on.
    EXPECT_EQ(Recorded().count("HandleClipboardUpdate"), 1);
    // A close request never destroys the window under the render loop.
    SendMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window_));
}

TEST_F(IslandWndProcTest, DoubleClickPinsAndRecordsIt) {
    PinnedExpandedFlag = false;
    SendMessageW(window_, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_TRUE(PinnedExpandedFlag);
    // The second double click undoes the pin and leaves the shared flag false for later tests.
    SendMessageW(window_, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_FALSE(PinnedExpandedFlag);
}

TEST_F(IslandWndProcTest, ASplitPillsRightHalfLeavesTheNotification) {
    {
        // A notification and a progress activity at the same time are what split the pill. The end
        // time lies 60 seconds ahead so the notification cannot expire during the test.
        std::lock_guard guard(LiveStateMutex);
        IslandLiveState& live = SharedLiveState();
        live.notification.active = true;
        live.notification.id = 7;
        live.notification.appName = L"App";
        live.notification.text = L"Hello";
        live.notification.startedAt = SecondsSinceStart();
        live.notification.endTime = SecondsSinceStart() + 60;
        live.progress.active = true;
        live.progress.percent = 40;
    }
    // The pill runs from 100 to 400, so its middle is 250. The click at 300 falls in the right
    // half and leaves the notification alone; the one at 200 falls in the left half, opens it and
    // ends it.
    PublishPillHitRect({100, 20, 400, 60, true});
    SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(300, 40));
    EXPECT_TRUE(Live().notification.active);
    EXPECT_EQ(Recorded().count("PostNotificationOpen"), 0);
    SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(200, 40));
    EXPECT_FALSE(Live().notification.active);
    EXPECT_EQ(Recorded().count("PostNotificationOpen"), 1);
}

// The same click is sent under both settings. SetUp has emptied the live state, so no notification
// is there to take the click first.
TEST_F(IslandWndProcTest, AClickExpandsOnlyWithoutHoverExpansion) {
    ExpandedByClick = false;
    Settings([](IslandSettings& s) { s.expandOnHover = true; });
    SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(200, 40));
    EXPECT_FALSE(ExpandedByClick);
    Settings([](IslandSettings& s) { s.expandOnHover = false; });
    SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(200, 40));
    EXPECT_TRUE(ExpandedByClick);
    // SetUp does not reset this flag, so it is cleared here for the tests that follow.
    ExpandedByClick = false;
}

}  // namespace
