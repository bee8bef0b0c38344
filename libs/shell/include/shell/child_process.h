#pragma once
// Starting our own programs (the dock's guard and side dock, the dock from the settings program)
// with inherited standard handles.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/win.h"

namespace vm {

struct ChildProcess {
    UniqueHandle process;
    UniqueHandle thread;
    DWORD pid = 0;
};

// exe is also the first argument; environment is a block for CREATE_UNICODE_ENVIRONMENT or none.
Result<ChildProcess> spawn_process(const std::wstring& exe, const std::vector<std::wstring>& args, DWORD flags,
                                   const std::optional<std::wstring>& environment);

// The current process's environment as one double-NUL-terminated block.
std::wstring current_environment_block();

}  // namespace vm
