#pragma once
// Start with Windows: a logon task through schtasks.exe (the Run value as fallback) for an
// unpackaged dock, the package's startup task for a packaged one; the outcome is recorded in
// HKCU "Software\Velmoran" value "Autostart".
#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace vm {

// StartupTaskState
enum : int {
    kStartupDisabled = 0,
    kStartupDisabledByUser = 1,
    kStartupEnabled = 2,
    kStartupDisabledByPolicy = 3,
    kStartupEnabledByPolicy = 4,
};

// The package's startup task "VelmoranStartup".
class StartupTask {
public:
    virtual ~StartupTask() = default;
    virtual Result<int> state() = 0;
    // Asks Windows to enable the task and waits for the resulting state.
    virtual Result<int> request_enable() = 0;
    virtual Status disable() = 0;
};

// Errors carry an HRESULT in Err::code (Win32 codes as HRESULT_FROM_WIN32).
Result<std::unique_ptr<StartupTask>> get_startup_task();

// Present path: turn on for that dock executable; none: turn off. A failed Windows call comes
// back as the call's name with Windows' message as the cause; a failure of its own (E_FAIL) has
// its whole message as the text and no cause.
Status apply_autostart(const std::optional<std::wstring>& dock_path);
// The packaged route over a given task (also what apply_autostart runs when packaged).
Status apply_packaged_autostart(StartupTask& task, bool on);

Status write_autostart_flag(bool on);
// Success when the Run value was deleted or was not there.
Status delete_run_value();
// Start with Windows counts as on: "Autostart" non-zero, or the Run value present.
bool autostart_enabled();

// Runs System32\schtasks.exe with the arguments; true when it exited with code 0.
bool run_schtasks(std::span<const std::wstring> args);
// Whether the scheduled task exists; none when Task Scheduler cannot tell.
std::optional<bool> scheduled_task_exists(const std::wstring& name);

// The process has a package identity.
bool is_packaged_process();

}  // namespace vm
