#pragma once
// Whether the Windows taskbar comes back when the dock ends, and starting the guard that applies
// the same rule after the dock's process ends however it ends.
#include <string>

#include "base/result.h"
#include "shell/child_process.h"

namespace vm {

// Pure form: restore unless Windows is shutting down while start with Windows is on.
bool taskbar_restore_rule(bool shutting_down, bool autostart_on);
bool taskbar_should_be_restored();

Result<ChildProcess> spawn_guard(const std::wstring& exe);

}  // namespace vm
