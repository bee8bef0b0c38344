// The main dock's side dock child and its start-with-Windows migration, with the real
// velmoran.exe under Wine: one side dock at a time, started again after a kill, stopped when
// switched off, its parent id replaced when inherited; an old Run value moved at a normal start;
// the side dock fading out while an application window is on the screen.
#include <gtest/gtest.h>

#include <set>

#include "base/text.h"
#include "config/config.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kSide[] = L"VelmoranSideWindow";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The processes that own side dock windows.
std::set<DWORD> side_processes() {
    std::set<DWORD> pids;
    for (const auto& w : windows_of_class(kSide)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w.hwnd, &pid);
        pids.insert(pid);
    }
    return pids;
}

bool one_side_dock() { return side_processes().size() == 1 && windows_of_class(kSide).size() == 2; }

void write_side_dock(const UserFolders& folders, bool enabled) {
    Config config;
    if (auto loaded = load_config(folders.config_file()); loaded.ok() && loaded.value()) config = *loaded.value();
    config.secondDock.enabled = enabled;
    ASSERT_TRUE(save_config(folders.config_file(), config).ok());
}

void reload(HWND main) {
    static const UINT message = RegisterWindowMessageW(L"Velmoran.ConfigChanged");
    ASSERT_TRUE(PostMessageW(main, message, 0, 0));
}

struct Dock {
    std::unique_ptr<Started> process;
    explicit Dock(const std::vector<std::pair<std::wstring, std::wstring>>& env = {},
                  std::vector<std::wstring> args = {}) {
        process = start_captured(velmoran_exe(), args, env);
    }
    ~Dock() {
        if (process) stop_dock(*process);
        // A side dock left behind by a failed check still ends here.
        for (DWORD pid : side_processes())
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
                if (WaitForSingleObject(h, 10000) == WAIT_TIMEOUT) TerminateProcess(h, 1);
                CloseHandle(h);
            }
    }
    HWND main_window() {
        HWND found = nullptr;
        wait_until([&] {
            auto ws = windows_of_class(L"VelmoranWindow", process->pid());
            if (ws.size() == 2) found = FindWindowW(L"VelmoranWindow", nullptr);
            return found != nullptr;
        });
        return found;
    }
};

TEST(SideDockProcess, OneRunsAgainAfterAKillAndStopsWhenSwitchedOff) {
    UserFolders folders;
    write_side_dock(folders, true);
    Dock dock;
    HWND main = dock.main_window();
    ASSERT_TRUE(main) << dock.process->err();
    ASSERT_TRUE(wait_until(one_side_dock)) << dock.process->err();
    const DWORD first = *side_processes().begin();

    // A reload with the side dock still on starts nothing new.
    reload(main);
    Sleep(1500);  // room for a wrong second start to show; the check below is the condition
    EXPECT_TRUE(one_side_dock());
    EXPECT_EQ(*side_processes().begin(), first);

    // Killed by hand, it is started again at the next reload.
    HANDLE side = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
    ASSERT_TRUE(side);
    TerminateProcess(side, 9);
    WaitForSingleObject(side, 30000);
    CloseHandle(side);
    ASSERT_TRUE(wait_until([] { return side_processes().empty(); }));
    reload(main);
    ASSERT_TRUE(wait_until([&] { return one_side_dock() && *side_processes().begin() != first; }))
        << dock.process->err();

    // Switched off: its windows close and the process ends.
    write_side_dock(folders, false);
    reload(main);
    EXPECT_TRUE(wait_until([] { return side_processes().empty(); }));
}

TEST(SideDockProcess, AStaleInheritedParentIdIsReplaced) {
    UserFolders folders;
    write_side_dock(folders, true);
    // A side dock that inherited this id would close at once: no such process exists.
    Dock dock(std::vector<std::pair<std::wstring, std::wstring>>{{L"VELMORAN_PARENT_PID", L"4294967292"}});
    ASSERT_TRUE(dock.main_window()) << dock.process->err();
    ASSERT_TRUE(wait_until(one_side_dock)) << dock.process->err();
    Sleep(1500);  // a side dock watching a gone parent would have closed by now
    EXPECT_TRUE(one_side_dock());
    // It watches the main dock instead, and ends with it.
    dock.process->terminate();
    EXPECT_TRUE(wait_until([] { return side_processes().empty(); }));
}

std::optional<std::wstring> run_value() {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Velmoran", RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

void set_run_value() {
    const std::wstring old = L"\"C:\\old\\velmoran.exe\"";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Velmoran", REG_SZ, old.c_str(),
                              DWORD((old.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

TEST(StartWithWindows, AnOldRunValueMovesAtANormalStartOnly) {
    UserFolders folders;
    set_run_value();
    {
        // The side dock leaves start with Windows alone.
        Dock side({}, {L"--side"});
        ASSERT_TRUE(wait_until([&] { return windows_of_class(kSide, side.process->pid()).size() == 2; }))
            << side.process->err();
        Sleep(1500);  // room for a wrong migration to show
        EXPECT_TRUE(run_value());
    }
    Dock dock;
    ASSERT_TRUE(dock.main_window()) << dock.process->err();
    EXPECT_TRUE(wait_until([] { return !run_value(); })) << dock.process->err();
    (void)run_program(velmoran_exe(), {L"--autostart", L"off"});
}

TEST(SideDockFade, OutWhileAnAppWindowIsInFrontBackWhenNone) {
    UserFolders folders;
    Config config;
    config.secondDock.enabled = true;
    config.secondDock.pinned = {wide_to_utf8(system_program(L"notepad.exe"))};
    ASSERT_TRUE(save_config(folders.config_file(), config).ok());
    Dock side({}, {L"--side"});
    auto shown = [&](bool want) {
        return wait_until([&] {
            HWND visual = find_dock_window_set(side.process->pid(), kSide).visual;
            return visual && (IsWindowVisible(visual) != FALSE) == want;
        });
    };
    ASSERT_TRUE(shown(true)) << side.process->err();

    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    HWND editor = nullptr;
    ASSERT_TRUE(wait_until([&] { return (editor = find_window_of_process(notepad.pid())) != nullptr; }));
    SetForegroundWindow(editor);
    EXPECT_TRUE(shown(false)) << side.process->err();
    // Minimised, it leaves the screen free though it may still be the foreground window.
    ShowWindow(editor, SW_MINIMIZE);
    EXPECT_TRUE(shown(true)) << side.process->err();
}

}  // namespace
}  // namespace vm::test
