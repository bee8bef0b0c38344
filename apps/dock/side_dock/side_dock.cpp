// The main dock's side dock child: started with "--side" and our own process id in its
// environment, stopped by WM_CLOSE and, after one second, by termination.
#include <mutex>

#include "shell/child_process.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_names.h"
#include "runtime/dock_services.h"

namespace vm {

namespace {

struct SideDockProcess {
    std::mutex lock;
    std::optional<ChildProcess> child;
};

SideDockProcess& side_dock_process() {
    static SideDockProcess record;
    return record;
}

// Counts a handle whose wait or exit-code query fails as exited, so callers treat such a child as
// gone and do not wait on it.
bool has_exited(const ChildProcess& child) {
    if (WaitForSingleObject(child.process.get(), 0) != WAIT_TIMEOUT) return true;
    DWORD code = 0;
    if (!GetExitCodeProcess(child.process.get(), &code)) return true;
    return code != STILL_ACTIVE;
}

// The search for '=' starts at index 1 because Windows keeps per-drive directories in entries such
// as "=C:=C:\dir", whose name is "=C:". Only a to z are raised; an entry without '=' is returned
// whole.
std::wstring env_name_upper(std::wstring_view entry) {
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    for (auto& c : name)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return name;
}

}  // namespace

// Copies each entry except the wanted variable, compared without ASCII case, then appends the new
// value and the empty string that ends a block. "A=1\0B=2\0\0" becomes "A=1\0B=2\0", then the
// variable, then two nulls.
std::wstring set_parent_pid_env(const std::wstring& block, const std::wstring& value) {
    std::wstring out;
    const std::wstring wanted = kParentPidVariable;
    const std::wstring wanted_upper = env_name_upper(wanted + L"=");
    size_t i = 0;
    while (i < block.size() && block[i] != L'\0') {
        size_t end = block.find(L'\0', i);
        if (end == std::wstring::npos) end = block.size();
        std::wstring_view entry(block.data() + i, end - i);
        if (env_name_upper(entry) != wanted_upper) {
            out.append(entry);
            out += L'\0';
        }
        i = end + 1;
    }
    out += wanted + L"=" + value;
    out += L'\0';
    out += L'\0';
    return out;
}

void sync_side_dock(bool wanted) {
    if (is_preview_or_side()) return;
    if (!wanted) {
        // Called before the lock is taken: stop_side_dock locks the same mutex, which is not
        // recursive.
        stop_side_dock();
        return;
    }
    auto& record = side_dock_process();
    std::lock_guard guard(record.lock);
    // A child that ended by itself is replaced here. The lock stays held through the spawn, so two
    // callers cannot start two children.
    if (record.child && !has_exited(*record.child)) return;
    std::wstring exe = module_path();
    if (exe.empty()) {
        write_stderr_line("Velmoran side dock: " + last_error("GetModuleFileNameW").full());
        return;
    }
    std::wstring env = set_parent_pid_env(current_environment_block(), std::to_wstring(GetCurrentProcessId()));
    auto child = spawn_process(exe, {L"--side"}, 0, env);
    if (!child.ok()) {
        write_stderr_line("Velmoran side dock: " + child.error().full());
        return;
    }
    record.child = std::move(child.value());
}

void stop_side_dock() {
    if (HWND side = FindWindowW(kSideWindowClass, nullptr)) PostMessageW(side, WM_CLOSE, 0, 0);
    auto& record = side_dock_process();
    std::lock_guard guard(record.lock);
    if (!record.child) return;
    // Moved out first, so the record is empty on both ways out and the next sync_side_dock can
    // start a new child.
    ChildProcess child = std::move(*record.child);
    record.child.reset();
    ULONGLONG deadline = GetTickCount64() + 1000;
    for (;;) {
        if (has_exited(child)) return;
        if (GetTickCount64() >= deadline) break;
        Sleep(25);
    }
    TerminateProcess(child.process.get(), 1);
    // TerminateProcess only begins the ending; the wait makes sure the child is gone before the
    // lock is released.
    WaitForSingleObject(child.process.get(), INFINITE);
}

// Blocks its thread until the parent has ended and a side window was found. If the process cannot
// be opened, it goes straight to looking for the window.
void watch_parent_process(std::uint32_t pid) {
    if (HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
        WaitForSingleObject(parent, INFINITE);
        CloseHandle(parent);
    }
    // A parent that ended before the side window existed must still close it once it exists.
    for (;;) {
        if (HWND side = FindWindowW(kSideWindowClass, nullptr)) {
            PostMessageW(side, WM_CLOSE, 0, 0);
            return;
        }
        Sleep(50);
    }
}

}  // namespace vm
