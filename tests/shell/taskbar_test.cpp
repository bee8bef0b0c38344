/*
 * Drives taskbar hiding and restoring against real top-level windows and checks two traces: the
 * extended style bits on the windows and a one-character record file under LOCALAPPDATA. The
 * fixture starts a helper that supplies the second taskbar and redirects LOCALAPPDATA, so the
 * record lands in a scratch folder. Hiding saves the auto-hide state and then sets the styles;
 * restoring clears them and removes the record, and TearDown restores again even after a failed
 * test. One further test checks the visibility queries on a plain window.
 */
#include <gtest/gtest.h>

#include "shell/taskbar.h"

#include <shellapi.h>
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace vm::test;

constexpr LONG kHidden = WS_EX_LAYERED | WS_EX_TRANSPARENT;

// Both bits must be set. A window with just one of them satisfies neither this nor clear_style, so
// a half-done change fails either check.
bool hidden_style(HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & kHidden) == kHidden; }
bool clear_style(HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & kHidden) == 0; }

// Wine's own hidden "Shell_TrayWnd" plus a helper's fake "Shell_SecondaryTrayWnd", with
// LOCALAPPDATA pointed at a scratch folder.
class TaskbarTest : public testing::Test {
protected:
    void SetUp() override {
        secondary_ = start_program(helper_path(L"shell_fake_window.exe"), L"Shell_SecondaryTrayWnd \"\"");
        ASSERT_TRUE(secondary_.started());
        ASSERT_TRUE(wait_until([] { return FindWindowW(L"Shell_SecondaryTrayWnd", nullptr) != nullptr; }));
        // Wine's shell leaves an idle desktop and comes back for a new program (the helper), so
        // its taskbar may still be on its way.
        if (!wait_until([] { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }, std::chrono::seconds(30)))
            GTEST_SKIP() << "no Shell_TrayWnd on this desktop";
    }
    // Runs while env_ is still in place, so the restore looks for the record in the scratch
    // folder.
    void TearDown() override { restore_taskbar(); }

    std::wstring record() const { return local_.path() + L"\\Velmoran\\taskbar-original"; }
    // Gives the auto-hide bit as the character the record uses: '1' when set, '0' otherwise.
    static char current_state() {
        APPBARDATA data{};
        data.cbSize = sizeof data;
        data.hWnd = FindWindowW(L"Shell_TrayWnd", nullptr);
        return (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_AUTOHIDE) ? '1' : '0';
    }

    TempDir local_;
    EnvOverride env_{L"LOCALAPPDATA", local_.path()};
    Child secondary_;
};

TEST_F(TaskbarTest, HideThenRestoreBothTaskbarsAndTheRecord) {
    std::vector<HWND> bars = taskbar_windows();
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ(bars.front(), FindWindowW(L"Shell_TrayWnd", nullptr));
    EXPECT_TRUE(std::find(bars.begin(), bars.end(), FindWindowW(L"Shell_SecondaryTrayWnd", nullptr)) != bars.end());
    EXPECT_TRUE(taskbar_rect().has_value());
    EXPECT_EQ(taskbar_original_path(), record());

    // Read before hiding, as the record has to hold the state from before the change.
    const char before = current_state();
    hide_taskbar();
    for (HWND w : bars) EXPECT_TRUE(hidden_style(w));
    EXPECT_EQ(read_file(record()), std::string(1, before));

    restore_taskbar();
    for (HWND w : bars) EXPECT_TRUE(clear_style(w));
    EXPECT_FALSE(file_exists(record()));
}

TEST_F(TaskbarTest, SecondHideKeepsTheFirstRecord) {
    hide_taskbar();
    // Swaps in the character the first hide did not write, "0" for "1" or the reverse, so a second
    // hide that saved the first value again would be noticed.
    const char other = read_file(record()) == std::string("1") ? '0' : '1';
    ASSERT_TRUE(write_file(record(), std::string(1, other)));
    hide_taskbar();  // as after Explorer restarted
    EXPECT_EQ(read_file(record()), std::string(1, other));
    for (HWND w : taskbar_windows()) EXPECT_TRUE(hidden_style(w));
}

TEST_F(TaskbarTest, RestoreWithoutRecordOnlyShowsTheWindows) {
    hide_taskbar();
    // Without the record there is no saved state to put back; the styles must be cleared all the
    // same, and no new record made.
    ASSERT_TRUE(DeleteFileW(record().c_str()));
    restore_taskbar();
    for (HWND w : taskbar_windows()) EXPECT_TRUE(clear_style(w));
    EXPECT_FALSE(file_exists(record()));
}

TEST_F(TaskbarTest, UnwritableRecordIsReportedAndTheTaskbarStillHides) {
    // LOCALAPPDATA names a file, so the Velmoran folder cannot be made.
    const std::wstring blocker = local_.file(L"blocker");
    ASSERT_TRUE(write_file(blocker, "x"));
    // Replaces the fixture's override until the end of the test, so the hide and the restore below
    // both run with the unusable path.
    EnvOverride env(L"LOCALAPPDATA", blocker);
    testing::internal::CaptureStderr();
    hide_taskbar();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("velmoran: no se pudo guardar el estado de la barra: ")) << err;
    EXPECT_TRUE(err.ends_with("\n"));
    for (HWND w : taskbar_windows()) EXPECT_TRUE(hidden_style(w));
    restore_taskbar();
    for (HWND w : taskbar_windows()) EXPECT_TRUE(clear_style(w));
    EXPECT_EQ(read_file(blocker), std::string("x"));
}

TEST_F(TaskbarTest, RecordStateThatCannotBeToldIsNotWritten) {
    // A name Windows refuses: its metadata error is not "not found", so nothing is recorded.
    const std::wstring odd = local_.file(L"bad<name");
    EnvOverride env(L"LOCALAPPDATA", odd);
    const std::wstring path = odd + L"\\Velmoran\\taskbar-original";
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) GTEST_SKIP();
    // Read at once, before another API call can replace the error code.
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) GTEST_SKIP() << "name accepted here";
    testing::internal::CaptureStderr();
    hide_taskbar();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (HWND w : taskbar_windows()) EXPECT_TRUE(hidden_style(w));
    EXPECT_FALSE(file_exists(local_.file(L"Velmoran")));
}

// A hide told to stop makes no further call: from the start nothing is recorded or hidden; once
// the main taskbar took the hidden style, the other taskbar is left as it was.
TEST_F(TaskbarTest, AStoppedHideMakesNoFurtherCall) {
    const std::vector<HWND> bars = taskbar_windows();
    ASSERT_GE(bars.size(), 2u);
    // The predicate means "go on": false from the start stops the hide before it writes the
    // record.
    hide_taskbar([] { return false; });
    EXPECT_FALSE(file_exists(record()));
    for (HWND w : bars) EXPECT_TRUE(clear_style(w));

    // True until the main taskbar has either style bit, so the record is written and the first
    // window hidden before the predicate turns false.
    hide_taskbar([&] { return clear_style(bars.front()); });
    EXPECT_TRUE(file_exists(record()));
    EXPECT_TRUE(hidden_style(bars.front()));
    for (std::size_t i = 1; i < bars.size(); ++i) EXPECT_TRUE(clear_style(bars[i])) << i;
}

TEST(WindowQueries, HiddenAndBounds) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VmShellTestQueries";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"q", WS_OVERLAPPEDWINDOW, 20, 30, 220, 130, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    EXPECT_TRUE(is_window_hidden(w));  // not shown yet
    EXPECT_FALSE(visible_window_bounds(w).has_value());
    ShowWindow(w, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(is_window_hidden(w));
    std::optional<RECT> r = visible_window_bounds(w);
    ASSERT_TRUE(r.has_value());
    EXPECT_GT(r->right, r->left);
    ShowWindow(w, SW_MINIMIZE);
    // Minimizing depends on the window manager, so the check applies only if it took effect.
    if (IsIconic(w)) {
        EXPECT_FALSE(visible_window_bounds(w).has_value());
    }
    DestroyWindow(w);
    // The handle is stale now, and a window that no longer exists counts as hidden.
    EXPECT_TRUE(is_window_hidden(w));
}

}  // namespace
}  // namespace vm
