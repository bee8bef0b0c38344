// velmoran.exe: the dock, the preview dock, the side dock, the guard, and three one-shot commands.
#include <windows.h>
#include <dwmapi.h>
#include <psapi.h>


#include "base/detached_thread.h"
#include "base/text.h"
#include "base/win.h"
#include "runtime/cmdline.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_names.h"
#include "runtime/dock_services.h"
#include "runtime/dock_shell.h"
#include "runtime/run_dock.h"
#include "runtime/taskbar_rule.h"

namespace vm {

namespace {

// Per-monitor awareness V2 where Windows has it; older systems and Wine get V1, then the
// system-wide awareness. Never fatal when the platform lacks it.
void make_dpi_aware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time, because a direct import would keep the program from starting on
    // systems whose user32.dll lacks the function.
    auto set_context = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set_context) {
        if (set_context(reinterpret_cast<HANDLE>(-4) /* PER_MONITOR_AWARE_V2 */)) return;
        DWORD v2_error = GetLastError();
        BOOL v1 = set_context(reinterpret_cast<HANDLE>(-3) /* PER_MONITOR_AWARE */);
        DWORD v1_error = GetLastError();
        // Access denied means the awareness was already set for this process, by a manifest for
        // example, so falling back further would change nothing.
        if (v1 || v1_error == ERROR_ACCESS_DENIED) {
            write_stderr_line("velmoran: " + win_error("SetProcessDpiAwarenessContext", v2_error).full() +
                              "; se usa la versión 1");
            return;
        }
    }
    SetProcessDPIAware();
    write_stderr_line("velmoran: sin conciencia de DPI por monitor; se usa la del sistema");
}

// The composition engine wants a dispatcher queue on the UI thread; our own composition layer does
// not, so where CoreMessaging is missing the dock goes on without it.
struct DispatcherQueue {
    // Owned here and released by the destructor. Both dock modes declare the queue before
    // run_dock, so the controller outlives the message loop.
    IUnknown* controller = nullptr;
    ~DispatcherQueue() {
        if (controller) controller->Release();
    }
};

// Failure is only reported, never returned, and leaves the queue object empty.
void create_dispatcher_queue(DispatcherQueue& queue) {
    // Declared by hand to match the system's structure, as the function is also found at run time.
    // It is passed by value, and size tells the callee which layout it gets.
    struct Options {
        DWORD size;
        int thread_type;
        int apartment_type;
    } options{sizeof(Options), 2 /* DQTYPE_THREAD_CURRENT */, 2 /* DQTAT_COM_STA */};
    using CreateFn = HRESULT(WINAPI*)(Options, IUnknown**);
    HMODULE core = LoadLibraryW(L"CoreMessaging.dll");
    auto create = core ? reinterpret_cast<CreateFn>(
                             reinterpret_cast<void*>(GetProcAddress(core, "CreateDispatcherQueueController")))
                       : nullptr;
    if (!create) {
        write_stderr_line("velmoran: sin cola de despacho; se usa la capa de composición propia");
        return;
    }
    HRESULT hr = create(options, &queue.controller);
    if (FAILED(hr) || !queue.controller)
        write_stderr_line("velmoran: " + hresult_error("CreateDispatcherQueueController", hr).full() +
                          "; se usa la capa de composición propia");
}

Status start_guard() {
    std::wstring exe = module_path();
    if (exe.empty()) return Err{"no se pudo localizar velmoran.exe", last_error("GetModuleFileNameW").full(), 0};
    auto guard = spawn_guard(exe);
    if (!guard.ok()) return Err{"no se pudo lanzar el proceso guardián", guard.error().full(), 0};
    return Ok{};
}

Status run_dock_mode() {
    // The mutex is never locked; the existence of its name is the signal. The handle stays open
    // until the process ends, so a second start finds the name taken.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kDockMutex);
    if (!mutex) return last_error("CreateMutexW");
    // CreateMutexW succeeds for an existing name too, so the last error has to be read before
    // another call replaces it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        write_stderr_line("velmoran: ya hay un dock en marcha");
        return Ok{};
    }
    // Comes before anything that could create a window, since Windows fixes the awareness once
    // windows exist.
    make_dpi_aware();
    start_graphics();
    DispatcherQueue queue;
    create_dispatcher_queue(queue);
    bool preview_or_side = is_preview_or_side();
    // Dock and Preview both arrive here, so the command line is read again to tell them apart.
    // Only the real dock gets a guard and the autostart check, and it does not run when the guard
    // cannot be started.
    if (!preview_or_side) {
        if (auto s = start_guard(); !s.ok()) return s;
        if (!start_detached_thread(sync_autostart))
            write_stderr_line("velmoran: no se pudo empezar la comprobación del inicio automático");
    }
    Status result = run_dock();
    wait_for_pin_saves();
    stop_side_dock();
    stop_island();
    restore_all_banners();
    // A preview never restores the taskbar. For the real dock the guard makes the same check once
    // this process is gone, which covers an end that skips these lines.
    if (!preview_or_side && taskbar_should_be_restored()) restore_taskbar();
    return result;
}

Status run_side_mode() {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kSideDockMutex);
    if (!mutex) return last_error("CreateMutexW");
    // A second side dock leaves quietly with success, without the message the main dock writes.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return Ok{};
    make_dpi_aware();
    start_graphics();
    DispatcherQueue queue;
    create_dispatcher_queue(queue);
    // A missing variable or an unreadable pid just leaves the side dock without a watch on its
    // parent.
    if (auto env = get_env(kParentPidVariable)) {
        auto pid = parse_pid(wide_to_utf8(*env));
        if (pid.ok() && !start_detached_thread([parent = pid.value()] { watch_parent_process(parent); }))
            write_stderr_line("velmoran: no se pudo empezar la vigilancia del dock principal");
    }
    Status result = run_dock();
    wait_for_pin_saves();
    return result;
}

// The guard spends its life waiting, so it asks for as little processor time and memory as it can.
// Each step is best effort and its result is ignored.
void make_cheap() {
    struct Throttling {
        // ControlMask picks the throttling to manage and StateMask switches it on, so the same bit
        // stands in both.
        ULONG Version, ControlMask, StateMask;
    } throttling{1, 0x1, 0x1};
    struct MemoryPriority {
        ULONG MemoryPriority;
    } memory{2 /* MEMORY_PRIORITY_LOW */};
    using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    auto set_info = reinterpret_cast<SetProcessInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
    if (set_info) {
        set_info(GetCurrentProcess(), 4 /* ProcessPowerThrottling */, &throttling, sizeof throttling);
        set_info(GetCurrentProcess(), 0 /* ProcessMemoryPriority */, &memory, sizeof memory);
    }
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    EmptyWorkingSet(GetCurrentProcess());
}

Status run_guard(const std::string& pid_text) {
    auto pid = parse_pid(pid_text);
    // The text of the parse error becomes the cause under a message of its own, which is why
    // parse_command_line left the pid unparsed.
    if (!pid.ok()) return Err{"pid no válido", pid.error().text, 0};
    make_cheap();
    // SYNCHRONIZE is the only right that waiting needs. While the handle is open Windows cannot
    // give the pid to another process.
    HANDLE dock = OpenProcess(SYNCHRONIZE, FALSE, pid.value());
    if (!dock) return Err{"el dock a vigilar ya no existe", last_error("OpenProcess").cause, 0};
    // Returns however the dock ends, by a normal exit or a crash, and the clean-up below runs in
    // both cases.
    WaitForSingleObject(dock, INFINITE);
    CloseHandle(dock);
    if (taskbar_should_be_restored()) restore_taskbar();
    restore_all_banners();
    WindowIdCache cache;
    for (const auto& w : tracked_windows(cache)) {
        // The attribute disables transitions, so FALSE lets the windows animate again.
        BOOL off = FALSE;
        DwmSetWindowAttribute(w.hwnd, DWMWA_TRANSITIONS_FORCEDISABLED, &off, sizeof off);
    }
    return Ok{};
}

void close_docks() {
    // Posting does not wait: the docks close in their own time, and a dock that is not running is
    // skipped.
    if (HWND dock = FindWindowW(kDockWindowClass, nullptr)) PostMessageW(dock, WM_CLOSE, 0, 0);
    if (HWND side = FindWindowW(kSideWindowClass, nullptr)) PostMessageW(side, WM_CLOSE, 0, 0);
}

Status dock_main() {
    std::vector<std::string> all = process_arguments();
    // Drops the program name. The size test also covers an empty list, where begin() + 1 would be
    // out of range.
    std::vector<std::string> args(all.size() > 1 ? all.begin() + 1 : all.end(), all.end());
    auto choice = parse_command_line(args);
    if (!choice.ok()) return choice.error();
    switch (choice->mode) {
        case DockMode::Dock:
        case DockMode::Preview: return run_dock_mode();
        case DockMode::Side: return run_side_mode();
        case DockMode::Guard: return run_guard(choice->guard_pid_text);
        case DockMode::Quit: close_docks(); return Ok{};
        case DockMode::Restore:
            close_docks();
            restore_taskbar();
            restore_all_banners();
            return Ok{};
        case DockMode::AutostartOn: {
            std::wstring exe = module_path();
            if (exe.empty())
                return Err{"no se pudo localizar velmoran.exe", last_error("GetModuleFileNameW").full(), 0};
            return apply_autostart(exe);
        }
        case DockMode::AutostartOff: return apply_autostart(std::nullopt);
    }
    return Ok{};
}

}  // namespace

}  // namespace vm

int wmain(int, wchar_t**) {
    vm::Status status = [] {
        // Standard exceptions become an error Status, so they leave through the same message and
        // exit code as ordinary failures.
        try {
            return vm::dock_main();
        } catch (const std::exception& e) {
            return vm::Status(vm::Err{e.what(), "", 0});
        }
    }();
    // A dock that found another one running also ends here with 0, as that case returns Ok.
    if (status.ok()) return 0;
    vm::write_stderr_line(vm::format_program_error(status.error()));
    return 1;
}
