/*
 * Starts child processes that share this process's standard streams and can get their own
 * environment block, and copies the current block as a base for one.
 */
#include "shell/child_process.h"

#include "shell/command_line.h"

namespace vm {

Result<ChildProcess> spawn_process(const std::wstring& exe, const std::vector<std::wstring>& args, DWORD flags,
                                   const std::optional<std::wstring>& environment) {
    std::wstring command = build_command_line(exe, args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // A writable copy, as CreateProcessW takes a non-const pointer; without an environment, null
    // is passed and the child inherits ours.
    std::wstring env = environment.value_or(L"");
    if (environment) flags |= CREATE_UNICODE_ENVIRONMENT;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, flags,
                        environment ? env.data() : nullptr, nullptr, &si, &pi))
        return last_error("CreateProcessW");
    ChildProcess child;
    child.process.reset(pi.hProcess);
    child.thread.reset(pi.hThread);
    child.pid = pi.dwProcessId;
    return child;
}

std::wstring current_environment_block() {
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return std::wstring(2, L'\0');
    const wchar_t* p = block;
    while (*p) p += wcslen(p) + 1;
    // For "A=1\0B=2\0\0", p stops at index 8; adding 1 keeps the final null, giving 9 characters.
    std::wstring out(block, static_cast<size_t>(p - block) + 1);
    FreeEnvironmentStringsW(block);
    return out;
}

}  // namespace vm
