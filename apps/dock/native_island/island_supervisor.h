#pragma once
// The dock's side of the island: writes island.ini, starts velmoran-island.exe, tells it to
// reload, restarts it when it dies (at most 5 times in 600 s) and stops it.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/latest_worker.h"
#include "base/result.h"
#include "base/win.h"
#include "native_island/island_ini.h"

namespace vm {
struct Config;
}

// Called on the dock's UI thread at start-up of the main dock, after every reload of
// config.json and when the dock hides the Windows taskbar again. In the side dock it only
// stops an island it might have (it never has one). Returns at once: the file, the reload
// and the start are done in order on the supervisor's writer thread.
void sync_island_settings(const vm::Config& config);
// Called by the dock's shutdown after the message loop ends: drops a sync not yet begun,
// waits for one under way, then stops the island.
void stop_island();
// The island's inputs from the configuration (defined when the configuration library is built).
IslandIniSource island_ini_source(const vm::Config& config);
// True in the side dock ("--side"), which never runs an island.
bool island_side_dock_process();

// What the supervisor needs of the world; tests point these elsewhere.
struct IslandSupervisorOptions {
    std::wstring island_exe;   // empty: velmoran-island.exe beside the running program
    std::wstring ini_folder;   // empty: the folder of config.json (%APPDATA%\Velmoran)
    std::function<std::chrono::steady_clock::time_point()> clock;  // empty: steady_clock
    std::chrono::milliseconds watchdog_period{2000};
    std::chrono::milliseconds stop_wait{5000};
    std::function<void(const std::string&)> log;  // empty: one line on standard error
    std::function<void()> after_watchdog_pass;     // tests count the watchdog's checks
};

struct IslandChild {
    vm::UniqueHandle process;
    vm::UniqueHandle thread;
    DWORD pid = 0;
};

class IslandSupervisor {
public:
    explicit IslandSupervisor(IslandSupervisorOptions options = {});
    ~IslandSupervisor();  // stops the watchdog; leaves a running island alone
    IslandSupervisor(const IslandSupervisor&) = delete;
    IslandSupervisor& operator=(const IslandSupervisor&) = delete;

    // Both wait for the disk and the island; the dock calls them through the writer thread.
    void sync(const IslandIniSource& source, bool side_dock);
    void stop();
    // sync on the writer thread; a newer request replaces one that has not begun.
    void sync_in_background(const IslandIniSource& source, bool side_dock);
    // Drops a waiting background sync, waits for a running one, then stop().
    void stop_after_background();
    // Returns once every background sync handed over so far is done.
    void wait_for_background();

    // For tests and the run command: the recorded island's process id, 0 when none.
    DWORD child_pid();
    int restarts_in_history();

private:
    vm::Status write_ini(const std::string& text);
    vm::Result<IslandChild> spawn_island();
    // The island's reload event, opened to be set; empty while no island has made it.
    static vm::UniqueHandle signal_island_reload();
    void start_island_watchdog();
    void island_watchdog();
    void watchdog_check();
    vm::UniqueHandle running_child_handle();
    void log(const std::string& line);
    std::chrono::steady_clock::time_point now();

    IslandSupervisorOptions options_;
    std::mutex lock_;
    IslandChild child_;  // under lock_
    std::atomic<bool> keep_running_{false};
    std::once_flag watchdog_once_;
    std::thread watchdog_;
    vm::UniqueHandle quit_;  // ends the watchdog when the supervisor goes away
    RestartHistory history_;  // the watchdog's alone (read under lock_ by tests)
    vm::LatestWorker writer_;  // last member: its thread ends before the rest goes
};

// The process-wide supervisor the two free functions use.
IslandSupervisor& dock_island_supervisor();
