// The island's skeleton. SetProcessDpiAwarenessContext and the ntdll state-notification
// functions are looked up at run time; without them the island runs with the awareness it
// has and quiet hours stay off (as under Wine).
#include "island_lifecycle.h"

#include "base/win.h"
#include "island_names.h"
#include "state/island_shared.h"
#include "settings/settings_load.h"
#include "testing/test_scene.h"

namespace {

struct ThreadSlot {
    LPTHREAD_START_ROUTINE proc;
    HANDLE handle = nullptr;
};

// UI, media, audio capture, weather, lyrics, keyboard hook, mouse hook, Bluetooth.
ThreadSlot Threads[] = {
    {UiThreadProc}, {MediaThreadProc}, {AudioCaptureThreadProc}, {WeatherThreadProc},
    {LyricsThreadProc}, {KeyboardHookThreadProc}, {MouseHookThreadProc}, {BluetoothThreadProc},
};
constexpr int kKeyboardSlot = 5;
constexpr int kMouseSlot = 6;

void* QuietHoursSubscription = nullptr;

using NtQueryWnfStateDataFn = LONG(NTAPI*)(const WnfStateName*, const void*, const void*, ULONG*, void*, ULONG*);
using WnfCallback = LONG(NTAPI*)(WnfStateName, ULONG, void*, void*, const void*, ULONG);
using RtlSubscribeFn = LONG(NTAPI*)(void**, WnfStateName, ULONG, WnfCallback, void*, const void*, ULONG, ULONG);
using RtlUnsubscribeFn = LONG(NTAPI*)(void*);

template <class Fn>
Fn NtdllExport(const char* name) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

void ReadAndSubscribeQuietHours() {
    if (!GetModuleHandleW(L"ntdll.dll")) return;
    if (auto query = NtdllExport<NtQueryWnfStateDataFn>("NtQueryWnfStateData")) {
        const WnfStateName name = WNF_QUIET_HOURS_STATE;
        ULONG stamp = 0, value = 0, size = sizeof value;
        if (query(&name, nullptr, nullptr, &stamp, &value, &size) >= 0 && size >= 4) QuietHoursActive = value != 0;
    }
    if (auto subscribe = NtdllExport<RtlSubscribeFn>("RtlSubscribeWnfStateChangeNotification")) {
        void* subscription = nullptr;
        if (subscribe(&subscription, WNF_QUIET_HOURS_STATE, 0, QuietHoursCallback, nullptr, nullptr, 0, 0) >= 0) {
            QuietHoursSubscription = subscription;
        }
    }
}

void MakeDpiAware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto set = user32 ? reinterpret_cast<SetContextFn>(
                            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                      : nullptr;
    if (!set) return;
    // Version 2 where the system has it; a process that is already aware keeps its awareness.
    if (!set(reinterpret_cast<HANDLE>(-4))) set(reinterpret_cast<HANDLE>(-3));
}

}  // namespace

static bool IsModuleThread(LPTHREAD_START_ROUTINE proc) {
    return proc == MediaThreadProc || proc == AudioCaptureThreadProc || proc == WeatherThreadProc ||
           proc == LyricsThreadProc || proc == BluetoothThreadProc;
}

bool StartIsland() {
    LoadIslandSettings();
    StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WeatherWakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    MediaWakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!StopEvent || !WeatherWakeEvent) {
        StopIsland();
        return false;
    }
    IslandRunning = true;
    for (int i = 0; i < int(std::size(Threads)); ++i) {
        // A test scene stands in for the module threads.
        if (!TestScenePath().empty() && IsModuleThread(Threads[i].proc)) continue;
        DWORD id = 0;
        Threads[i].handle = CreateThread(nullptr, 0, Threads[i].proc, nullptr, 0, &id);
        if (i == 0 && !Threads[i].handle) {
            StopIsland();
            return false;
        }
        if (i == kKeyboardSlot && Threads[i].handle) KeyboardHookThreadId = id;
        if (i == kMouseSlot && Threads[i].handle) MouseHookThreadId = id;
    }
    ReadAndSubscribeQuietHours();
    RepaintFlag = true;
    return true;
}

void ReloadSettings() { LoadIslandSettings(); }

bool StopIsland() {
    if (QuietHoursSubscription) {
        if (auto unsubscribe = NtdllExport<RtlUnsubscribeFn>("RtlUnsubscribeWnfStateChangeNotification")) {
            unsubscribe(QuietHoursSubscription);
        }
        QuietHoursSubscription = nullptr;
    }
    if (DWORD id = KeyboardHookThreadId.load()) PostThreadMessageW(id, WM_QUIT, 0, 0);
    if (DWORD id = MouseHookThreadId.load()) PostThreadMessageW(id, WM_QUIT, 0, 0);
    if (StopEvent) SetEvent(StopEvent);
    bool allEnded = true;
    for (ThreadSlot& slot : Threads) {
        if (!slot.handle) continue;
        if (WaitForSingleObject(slot.handle, 3000) != WAIT_OBJECT_0) allEnded = false;  // abandoned
        CloseHandle(slot.handle);
        slot.handle = nullptr;
    }
    KeyboardHookThreadId = 0;
    MouseHookThreadId = 0;
    for (HANDLE* event : {&StopEvent, &WeatherWakeEvent, &MediaWakeEvent}) {
        // An abandoned thread may still wait on them; leave them to the process end.
        if (*event && allEnded) CloseHandle(*event);
        if (allEnded) *event = nullptr;
    }
    IslandRunning = false;
    return allEnded;
}

bool ShutdownIsland() {
    if (HWND window = IslandWindow.load()) PostMessageW(window, WM_CLOSE, 0, 0);
    return StopIsland();
}

int RunIsland() {
    vm::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, kIslandMutexName));
    if (!mutex) return int(GetLastError());
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;  // another island runs

    vm::UniqueHandle stopRequest(CreateEventW(nullptr, TRUE, FALSE, kIslandStopEventName));
    if (!stopRequest) {
        int code = int(GetLastError());
        mutex.release();  // left to the process end
        return code;
    }
    vm::UniqueHandle reloadRequest(CreateEventW(nullptr, FALSE, FALSE, kIslandReloadEventName));
    if (!reloadRequest) {
        int code = int(GetLastError());
        mutex.release();
        return code;
    }
    // A stop request left set by an earlier island must not end this one.
    ResetEvent(stopRequest.get());
    MakeDpiAware();

    if (!StartIsland()) return 1;

    vm::UniqueHandle parent;
    if (DWORD pid = GetParentProcessId()) parent.reset(OpenProcess(SYNCHRONIZE, FALSE, pid));

    HANDLE waits[3] = {stopRequest.get(), reloadRequest.get(), parent.get()};
    const DWORD count = parent ? 3 : 2;
    while (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) ReloadSettings();

    ShutdownIsland();
    // The mutex and events close with the process; no destructor of shared state may run
    // while an abandoned thread could still use it, so the process ends here.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
