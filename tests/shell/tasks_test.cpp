/*
 * Starts real processes and checks that ending a task stops them, while Explorer's process and the
 * test process are refused. Windows are found by process id or class and passed to end_task as a
 * span; the returned count is checked along with the process handles, which become signaled once a
 * process is gone. The last test covers recent documents and queries about an id with no process
 * behind it.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include "shell/tasks.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace vm::test;

TEST(EndTask, EndsAStartedNotepad) {
    Child notepad = start_program(system_program(L"notepad.exe"), L"");
    ASSERT_TRUE(notepad.started());
    HWND w = nullptr;
    // The lambda keeps the last window found in w, so the wait leaves it ready for use.
    ASSERT_TRUE(wait_until([&] { return (w = find_window_of_process(notepad.pid())) != nullptr; }));
    EXPECT_EQ(window_process_id(w), notepad.pid());
    const HWND windows[] = {w};
    EXPECT_TRUE(windows_have_endable_process(windows));
    EXPECT_EQ(end_task(windows), 1u);
    EXPECT_EQ(WaitForSingleObject(notepad.handle(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    // Only meaningful after the wait: a running process reports STILL_ACTIVE (259).
    GetExitCodeProcess(notepad.handle(), &code);
    EXPECT_EQ(code, 1u);
}

TEST(EndTask, EndsTheWholeProcessTree) {
    TempDir dir;
    const std::wstring pid_file = dir.file(L"child.pid()");
    Child app = start_program(helper_path(L"shell_fake_window.exe"),
                              L"VmShellTreeApp \"Tree app\" --tree \"" + pid_file + L"\"");
    ASSERT_TRUE(app.started());
    HWND w = nullptr;
    ASSERT_TRUE(wait_until([&] { return (w = find_window_of_process(app.pid())) != nullptr; }));
    // The helper writes the file in its own time, and std::stoul below throws on empty text.
    ASSERT_TRUE(wait_until([&] { return read_file(pid_file).value_or("").size() > 0; }));
    const DWORD child_pid = static_cast<DWORD>(std::stoul(*read_file(pid_file)));
    // Opened before the task is ended: the open handle lets the test wait on this very process and
    // keeps its id from being reused.
    UniqueHandle child(OpenProcess(SYNCHRONIZE, FALSE, child_pid));
    ASSERT_TRUE(child);

    const HWND windows[] = {w, w};  // repeats count once
    // Two processes, the app and its child, although the span holds one window twice.
    EXPECT_EQ(end_task(windows), 2u);
    EXPECT_EQ(WaitForSingleObject(app.handle(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(child.get(), 30000), WAIT_OBJECT_0);
}

TEST(EndTask, NeverEndsExplorerOrTheDockItself) {
    const HWND none[] = {nullptr};
    EXPECT_FALSE(windows_have_endable_process(std::span<const HWND>()));
    EXPECT_EQ(end_task(std::span<const HWND>()), 0u);
    EXPECT_EQ(end_task(none), 0u);

    // Wine's shell leaves an idle desktop and comes back for a new program.
    Child waker = start_program(helper_path(L"shell_fake_window.exe"), L"VmShellTestWaker \"Waker\"");
    HWND tray = nullptr;
    // A timeout is no failure here: tray stays null and the block below is skipped.
    wait_until([&] { return (tray = FindWindowW(L"Shell_TrayWnd", nullptr)) != nullptr; }, std::chrono::seconds(30));
    if (tray) {
        const DWORD explorer = window_process_id(tray);
        const HWND windows[] = {tray};
        EXPECT_FALSE(windows_have_endable_process(windows));
        EXPECT_EQ(end_task(windows), 0u);
        UniqueHandle p(OpenProcess(SYNCHRONIZE, FALSE, explorer));
        ASSERT_TRUE(p);
        // A zero wait just polls; WAIT_TIMEOUT means the process is still running.
        EXPECT_EQ(WaitForSingleObject(p.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VmShellTestOwnTask";
    RegisterClassExW(&wc);
    HWND own = CreateWindowExW(0, wc.lpszClassName, L"own", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                               wc.hInstance, nullptr);
    // This window belongs to the test process, so ending its task would end the test run.
    const HWND mine[] = {own};
    EXPECT_FALSE(windows_have_endable_process(mine));
    EXPECT_EQ(end_task(mine), 0u);
    DestroyWindow(own);
}

TEST(ShellOperations, RecentDocumentsAndWorkingSet) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // No recent list for an unknown app (or no document lists at all): empty, never a failure.
    EXPECT_TRUE(recent_documents("Velmoran.Test.NoSuchApp").empty());
    EXPECT_LE(recent_documents("").size(), 8u);
    trim_working_set();
    if (SUCCEEDED(init)) CoUninitialize();
    EXPECT_EQ(process_image_path(0xFFFFFFF0u), std::nullopt);
    EXPECT_FALSE(is_process_endable(0xFFFFFFF0u));
}

}  // namespace
}  // namespace vm
