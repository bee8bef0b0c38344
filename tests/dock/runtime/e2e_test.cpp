// velmoran.exe end to end under Wine: command lines, single instance, first start, windows,
// taskbar hiding and restoring, the guard, the reload message and the side dock's parent.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "config/config.h"
#include "support/dock_program.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;

const char* kUsage = "Error: uso: velmoran [--quit | --restore | --autostart on|off]\n";

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// A dock started for one test and stopped again whatever happens.
struct RunningDock {
    std::unique_ptr<Started> process;
    explicit RunningDock(std::vector<std::wstring> args = {}) {
        process = start_captured(velmoran_exe(), args);
    }
    ~RunningDock() {
        if (process) stop_dock(*process);
    }
    bool windows_up() {
        return wait_until([&] { return windows_of_class(L"VelmoranWindow", process->pid()).size() == 2; });
    }
};

TEST(RunDockProgram, RejectedCommandLines) {
    UserFolders folders;
    const std::vector<std::vector<std::wstring>> cases = {
        {L"--autostart"},          {L"--autostart", L"yes"}, {L"--autostart", L"on", L"x"},
        {L"--bogus"},              {L"--guard"},             {L"--quit", L"--restore"},
        {L"--Preview"},            {L""},                    {L"--side", L"--quit"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(wide_to_utf8(args[0]));
        RunResult r = run_program(velmoran_exe(), args);
        EXPECT_EQ(r.exit_code, 1u);
        EXPECT_EQ(r.err, kUsage);
    }
    EXPECT_TRUE(windows_of_class(L"VelmoranWindow").empty());
    EXPECT_FALSE(file_exists(folders.appdata() + L"\\Velmoran"));
    EXPECT_FALSE(file_exists(folders.local() + L"\\Velmoran"));
}

TEST(RunDockProgram, GuardArgumentErrors) {
    UserFolders folders;
    for (const wchar_t* pid : {L"", L"-1", L"4294967296", L"12a", L"+"}) {
        SCOPED_TRACE(wide_to_utf8(pid));
        RunResult r = run_program(velmoran_exe(), {L"--guard", pid});
        EXPECT_EQ(r.exit_code, 1u);
        EXPECT_EQ(r.err.rfind("Error: pid no v\xC3\xA1lido\n\nCaused by:\n    ", 0), 0u) << r.err;
    }
    // A process id that never existed: nothing to watch, nothing restored.
    write_file(folders.taskbar_original(), "0");
    RunResult r = run_program(velmoran_exe(), {L"--guard", L"+4294967292"});
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_EQ(r.err.rfind("Error: el dock a vigilar ya no existe\n\nCaused by:\n    ", 0), 0u) << r.err;
    EXPECT_TRUE(file_exists(folders.taskbar_original()));
}

TEST(RunDockProgram, QuitAndRestoreWithoutADock) {
    UserFolders folders;
    RunResult quit = run_program(velmoran_exe(), {L"--quit"});
    EXPECT_EQ(quit.exit_code, 0u);
    EXPECT_EQ(quit.err, "");
    write_file(folders.taskbar_original(), "0");
    RunResult restore = run_program(velmoran_exe(), {L"--restore"});
    EXPECT_EQ(restore.exit_code, 0u);
    EXPECT_FALSE(file_exists(folders.taskbar_original()));
}

TEST(RunDockProgram, FirstStartWindowsSingleInstanceAndQuit) {
    UserFolders folders;
    RunningDock dock;
    ASSERT_TRUE(dock.process);
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();

    // Both windows: popups of the dock's class, tool windows that never activate, topmost;
    // the visual one is layered and lets clicks through.
    auto windows = windows_of_class(L"VelmoranWindow", dock.process->pid());
    int layered = 0;
    for (const auto& w : windows) {
        EXPECT_TRUE(w.style & WS_POPUP);
        EXPECT_EQ(w.ex_style & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
                  DWORD(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
        if (w.ex_style & WS_EX_LAYERED) {
            ++layered;
            EXPECT_TRUE(w.ex_style & WS_EX_TRANSPARENT);
        } else {
            EXPECT_FALSE(w.ex_style & WS_EX_TRANSPARENT);
        }
        wchar_t title[32] = {};
        GetWindowTextW(w.hwnd, title, 32);
        EXPECT_STREQ(title, L"Velmoran");
    }
    EXPECT_EQ(layered, 1);

    // The first start writes the default record with the Windows taskbar pins (none here).
    Config want = Config::defaults();
    want.taskbarPins = std::vector<std::string>{};
    auto text = config_to_json(want);
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(wait_until([&] { return file_exists(folders.config_file()); }));
    EXPECT_EQ(read_file(folders.config_file()).value_or(""), text.value());

    // The taskbar is hidden and its former state recorded.
    EXPECT_TRUE(wait_until([&] { return file_exists(folders.taskbar_original()); }));

    for (const wchar_t* mode : {L"", L"--preview"}) {
        RunResult second = run_program(velmoran_exe(), mode[0] ? std::vector<std::wstring>{mode} : std::vector<std::wstring>{});
        EXPECT_EQ(second.exit_code, 0u);
        EXPECT_EQ(second.err, "velmoran: ya hay un dock en marcha\n");
    }

    RunResult quit = run_program(velmoran_exe(), {L"--quit"});
    EXPECT_EQ(quit.exit_code, 0u);
    auto code = dock.process->wait(60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u) << dock.process->err();
    EXPECT_FALSE(file_exists(folders.taskbar_original()));
    EXPECT_TRUE(windows_of_class(L"VelmoranWindow").empty());
}

TEST(RunDockProgram, FirstStartKeepsARecordWrittenMeanwhile) {
    UserFolders folders;
    // The settings program holds the lock and writes its record while the dock starts.
    auto lock = lock_config_at(folders.config_file());
    ASSERT_TRUE(lock.ok());
    RunningDock dock;
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();
    Sleep(2000);  // lets the dock reach the lock; the outcome is the same if it has not
    Config theirs = Config::defaults();
    theirs.iconSize = 64;
    ASSERT_TRUE(save_config(folders.config_file(), theirs).ok());
    lock.value().release();
    auto text = config_to_json(theirs);
    ASSERT_TRUE(text.ok());
    stop_dock(*dock.process);
    EXPECT_EQ(read_file(folders.config_file()).value_or(""), text.value());
}

TEST(RunDockProgram, BrokenConfigRunsOnDefaultsAndIsLeftAlone) {
    UserFolders folders;
    const std::string broken = "{ \"iconSize\": 48,, }";
    write_file(folders.config_file(), broken);
    RunningDock dock;
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();
    std::string want = "velmoran: `" + wide_to_utf8(folders.config_file()) +
                       "` is not a valid configuration; se usan los valores por defecto";
    EXPECT_TRUE(wait_until([&] { return has_line(dock.process->err(), want); })) << dock.process->err();
    stop_dock(*dock.process);
    EXPECT_EQ(read_file(folders.config_file()).value_or(""), broken);
}

TEST(RunDockProgram, GuardRestoresTheTaskbarAfterTheDockIsKilled) {
    UserFolders folders;
    RunningDock dock;
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();
    ASSERT_TRUE(wait_until([&] { return file_exists(folders.taskbar_original()); }));
    dock.process->terminate();
    EXPECT_TRUE(wait_until([&] { return !file_exists(folders.taskbar_original()); }));
}

// Explorer restarting: its new taskbar shows until the dock hides it again; a burst of the
// broadcast never leaves the dock's window unanswered, and quitting right after one still ends
// the dock and gives the taskbar back.
TEST(RunDockProgram, TaskbarCreatedHidesTheNewTaskbarAgain) {
    constexpr LONG kHidden = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    auto hidden = [](HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & kHidden) == kHidden; };
    UserFolders folders;
    RunningDock dock;
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();
    HWND bar = nullptr;
    if (!wait_until([&] { return (bar = FindWindowW(L"Shell_TrayWnd", nullptr)) != nullptr; }, 30s))
        GTEST_SKIP() << "no Shell_TrayWnd on this desktop";
    ASSERT_TRUE(wait_until([&] { return hidden(bar); })) << dock.process->err();
    HWND main = FindWindowW(L"VelmoranWindow", nullptr);
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    auto answers = [&] {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) != 0;
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SetWindowLongW(bar, GWL_EXSTYLE, GetWindowLongW(bar, GWL_EXSTYLE) & ~kHidden);
        ASSERT_FALSE(hidden(bar));
        for (int i = 0; i <= round * 4; ++i) ASSERT_TRUE(PostMessageW(main, created, 0, 0));
        EXPECT_TRUE(answers());
        EXPECT_TRUE(wait_until([&] { return hidden(bar); })) << dock.process->err();
        EXPECT_TRUE(answers());
    }

    // The quit lands among re-hides pending, under way and done.
    std::atomic<bool> storming{true};
    std::thread storm([&] {
        while (storming && PostMessageW(main, created, 0, 0)) Sleep(100);
    });
    ASSERT_TRUE(wait_until([&] { return hidden(bar); }));
    RunResult quit = run_program(velmoran_exe(), {L"--quit"});
    auto code = dock.process->wait(60s);
    storming = false;
    storm.join();
    EXPECT_EQ(quit.exit_code, 0u);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(hidden(bar));
    EXPECT_FALSE(file_exists(folders.taskbar_original()));
}

TEST(RunDockProgram, PreviewLeavesTheTaskbarAlone) {
    UserFolders folders;
    RunningDock dock({L"--preview"});
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();
    // The windows are up after start-up's steps; the hiding thread would have run by now too.
    RunResult quit = run_program(velmoran_exe(), {L"--quit"});
    EXPECT_EQ(quit.exit_code, 0u);
    auto code = dock.process->wait(60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(file_exists(folders.taskbar_original()));
}

TEST(RunDockProgram, ConfigChangedAppliesAReplacedFile) {
    UserFolders folders;
    RunningDock dock;
    ASSERT_TRUE(dock.windows_up()) << dock.process->err();
    ASSERT_TRUE(wait_until([&] { return file_exists(folders.config_file()); }));

    // The settings program's way: replace the file atomically, then post the message.
    auto loaded = load_config(folders.config_file());
    ASSERT_TRUE(loaded.ok() && loaded.value());
    Config changed = *loaded.value();
    changed.secondDock.enabled = true;
    ASSERT_TRUE(save_config(folders.config_file(), changed).ok());

    // Without the message the dock keeps what it has.
    Sleep(3000);
    EXPECT_TRUE(windows_of_class(L"VelmoranSideWindow").empty());

    UINT message = RegisterWindowMessageW(L"Velmoran.ConfigChanged");
    HWND main = FindWindowW(L"VelmoranWindow", nullptr);
    ASSERT_TRUE(main);
    ASSERT_TRUE(PostMessageW(main, message, 0, 0));
    EXPECT_TRUE(wait_until([&] { return windows_of_class(L"VelmoranSideWindow").size() == 2; }))
        << dock.process->err();

    // Turning it off again stops the side dock.
    changed.secondDock.enabled = false;
    ASSERT_TRUE(save_config(folders.config_file(), changed).ok());
    ASSERT_TRUE(PostMessageW(main, message, 0, 0));
    EXPECT_TRUE(wait_until([&] { return windows_of_class(L"VelmoranSideWindow").empty(); }));

    // The side dock it starts carries the main dock's process id and ends with it.
    changed.secondDock.enabled = true;
    ASSERT_TRUE(save_config(folders.config_file(), changed).ok());
    ASSERT_TRUE(PostMessageW(main, message, 0, 0));
    ASSERT_TRUE(wait_until([&] { return windows_of_class(L"VelmoranSideWindow").size() == 2; }));
    dock.process->terminate();
    EXPECT_TRUE(wait_until([&] { return windows_of_class(L"VelmoranSideWindow").empty(); }));
}

TEST(RunDockProgram, SideDockEndsWithItsParent) {
    UserFolders folders;
    auto parent = start_captured(testbin_dir() + L"\\dock_test_sleeper.exe", {});
    ASSERT_TRUE(parent);
    auto side = start_captured(velmoran_exe(), {L"--side"},
                              {{L"VELMORAN_PARENT_PID", std::to_wstring(parent->pid())}});
    ASSERT_TRUE(side);
    bool up = wait_until([&] { return windows_of_class(L"VelmoranSideWindow", side->pid()).size() == 2; });
    if (!up) {
        side->terminate();
        FAIL() << side->err();
    }
    // A second side dock ends silently.
    RunResult second = run_program(velmoran_exe(), {L"--side"});
    EXPECT_EQ(second.exit_code, 0u);
    EXPECT_EQ(second.err, "");

    parent->terminate();
    auto code = side->wait(60s);
    if (!code) side->terminate();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u) << side->err();
}

TEST(RunDockProgram, SideDockWhoseParentIsAlreadyGoneCloses) {
    UserFolders folders;
    // A process id that never existed: the watcher has nothing to wait for and must still
    // close the side window once it exists.
    auto side = start_captured(velmoran_exe(), {L"--side"}, {{L"VELMORAN_PARENT_PID", L"+4294967292"}});
    ASSERT_TRUE(side);
    auto code = side->wait(60s);
    if (!code) side->terminate();
    ASSERT_TRUE(code.has_value()) << side->err();
    EXPECT_EQ(*code, 0u) << side->err();

    // Without the variable it runs until it is closed.
    auto alone = start_captured(velmoran_exe(), {L"--side"}, {{L"VELMORAN_PARENT_PID", L""}});
    ASSERT_TRUE(alone);
    bool up = wait_until([&] { return windows_of_class(L"VelmoranSideWindow", alone->pid()).size() == 2; });
    EXPECT_TRUE(up) << alone->err();
    stop_dock(*alone);
    DWORD exit_code = 1;
    GetExitCodeProcess(alone->process(), &exit_code);
    EXPECT_EQ(exit_code, 0u);
}

TEST(RunDockProgram, AutostartOnAndOff) {
    UserFolders folders;
    auto flag = []() -> std::optional<DWORD> {
        DWORD value = 0, size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Velmoran", L"Autostart", RRF_RT_REG_DWORD, nullptr, &value,
                         &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    };
    RunResult on = run_program(velmoran_exe(), {L"--autostart", L"on"});
    EXPECT_EQ(on.exit_code, 0u) << on.err;
    EXPECT_EQ(flag(), std::optional<DWORD>(1));
    RunResult off = run_program(velmoran_exe(), {L"--autostart", L"off"});
    EXPECT_EQ(off.exit_code, 0u) << off.err;
    EXPECT_EQ(flag(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace vm::test
