/*
 * Lists windows with the tracker while a window of this process and a started Notepad are both
 * open. It checks that Notepad is listed and the own window is not, and that Notepad leaves the
 * cache after its process ends. One cache object is handed to successive listings, which fill it
 * and drop entries from it.
 */
#include <gtest/gtest.h>

#include "base/text.h"
#include "shell/window_tracker.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace vm::test;

// A plain visible, titled, unowned window of the test process itself.
struct OwnWindow {
    HWND hwnd = nullptr;
    OwnWindow() {
        WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VmShellTestOwnWindow";
        // A later instance finds the class already registered; the failure of this call is ignored
        // and CreateWindowExW uses the existing class.
        RegisterClassExW(&wc);
        // WS_EX_APPWINDOW without an owner makes it a taskbar candidate, so its absence from the
        // list must come from belonging to this process.
        hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, L"Own test window", WS_OVERLAPPEDWINDOW, 10, 10,
                               200, 100, nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    ~OwnWindow() { DestroyWindow(hwnd); }
};

TEST(WindowTracker, ListsNotepadByLowerCasedPathAndNeverItsOwnWindows) {
    OwnWindow own;
    ASSERT_TRUE(IsWindowVisible(own.hwnd));
    Child notepad = start_program(system_program(L"notepad.exe"), L"");
    ASSERT_TRUE(notepad.started());
    HWND window = nullptr;
    ASSERT_TRUE(wait_until([&] { return (window = find_window_of_process(notepad.pid())) != nullptr; }));

    const std::string want = ascii_lower(wide_to_utf8(system_program(L"notepad.exe")));
    WindowIdCache cache;
    std::vector<TrackedWindow> listed;
    ASSERT_TRUE(wait_until([&] {
        // Reassigned on repeated polls, so the checks after the wait look at the listing that held
        // Notepad.
        listed = tracked_windows(cache);
        for (const TrackedWindow& w : listed)
            if (w.hwnd == window) return true;
        return false;
    }));
    for (const TrackedWindow& w : listed) {
        EXPECT_NE(w.hwnd, own.hwnd);
        if (w.hwnd == window) {
            EXPECT_EQ(w.app_id, want);
            EXPECT_FALSE(w.minimized);
        }
    }
    // The cache holds exactly the listed windows.
    EXPECT_EQ(cache.size(), listed.size());
    ASSERT_TRUE(cache.contains(window));
    EXPECT_EQ(cache.at(window), want);
    EXPECT_FALSE(cache.contains(own.hwnd));

    // A second listing answers from the cache; a closed window leaves it.
    TerminateProcess(notepad.handle(), 0);
    ASSERT_EQ(WaitForSingleObject(notepad.handle(), 30000), WAIT_OBJECT_0);
    // A window can outlast its process for a moment, so listing is repeated until the entry is
    // gone.
    ASSERT_TRUE(wait_until([&] {
        tracked_windows(cache);
        return !cache.contains(window);
    }));
}

}  // namespace
}  // namespace vm
