// The keyboard and mouse hook threads: each installs its low-level hook only while it is
// wanted, re-evaluates that at least once a second and whenever a WM_NULL wakes it, and never
// swallows an event.
#include "loop/island_geometry.h"
#include "state/island_shared.h"
#include "settings/settings_load.h"

namespace {

HHOOK KeyboardHook = nullptr;
HHOOK MouseHook = nullptr;
std::atomic<std::uint64_t> LastMouseMove{0};

bool CapsLockWanted() {
    ReadOnlyHold hold(SettingsMutex);
    return PublishedSettings().capsLock;
}

bool UnhideOnHover() {
    ReadOnlyHold hold(SettingsMutex);
    return PublishedSettings().unhideOnHover;
}

// The flag is tested first, so the settings lock is taken only while the island is hidden.
bool MouseWanted() { return AutoHiddenFlag && UnhideOnHover(); }

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && (wp == WM_KEYUP || wp == WM_SYSKEYUP)) {
        const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
        if (k->vkCode == VK_CAPITAL || k->vkCode == VK_NUMLOCK) {
            const LPARAM caps = GetKeyState(VK_CAPITAL) & 1;
            const LPARAM num = GetKeyState(VK_NUMLOCK) & 1;
            // Bit 0 carries Caps Lock and bit 1 Num Lock, so both on gives 3. Posting does not
            // wait for the window, which keeps the hook from delaying keyboard input.
            if (HWND w = IslandWindow.load()) PostMessageW(w, WM_ISLAND_LOCKKEYS, WPARAM(k->vkCode), caps | (num << 1));
        }
    }
    return CallNextHookEx(KeyboardHook, code, wp, lp);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && wp == WM_MOUSEMOVE && AutoHiddenFlag && UnhideOnHover()) {
        const std::uint64_t now = GetTickCount64();
        // Handles at most one move per 60 ms, because this runs for mouse moves across the whole
        // desktop.
        if (now - LastMouseMove.load() >= 60) {
            LastMouseMove = now;
            const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp);
            const IslandRectI wake = GetIslandWakeRect();
            HWND w = IslandWindow.load();
            // The exchange comes last, so the flag is cleared only when a window exists and the
            // pointer is inside the wake area. It also lets just one caller see true, giving one
            // unhide message per hiding.
            if (w && wake.Contains(m->pt.x, m->pt.y) && AutoHiddenFlag.exchange(false)) {
                PostMessageW(w, WM_ISLAND_UNHIDE, 0, 0);
            }
        }
    }
    return CallNextHookEx(MouseHook, code, wp, lp);
}

DWORD HookThread(HHOOK& hook, int kind, HOOKPROC proc, bool (*wanted)()) {
    MSG msg;
    // Peeking creates this thread's message queue, so messages posted to it during the wait below
    // are not lost.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (!IslandWindow.load()) {
        // No hook is installed yet, so stopping here needs no cleanup.
        if (WaitForSingleObject(StopEvent, 10) == WAIT_OBJECT_0) return 0;
    }
    bool quit = false;
    while (!quit && WaitForSingleObject(StopEvent, 0) != WAIT_OBJECT_0) {
        const bool want = wanted();
        if (!hook && want) {
            // If installing fails the handle stays null, and the next pass tries again.
            hook = SetWindowsHookExW(kind, proc, nullptr, 0);
        } else if (hook && !want) {
            UnhookWindowsHookEx(hook);
            hook = nullptr;
        }
        // Low-level hooks are called through the installing thread's message loop, so this thread
        // must keep retrieving messages. The queue is emptied because the wait below does not wake
        // for messages that were already seen and left there.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (quit) break;
        MsgWaitForMultipleObjects(1, &StopEvent, FALSE, 1000, QS_ALLINPUT);
    }
    // Both ways out of the loop lead here, so an installed hook is removed before the thread ends.
    if (hook) {
        UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    return 0;
}

}  // namespace

DWORD WINAPI KeyboardHookThreadProc(void*) { return HookThread(KeyboardHook, WH_KEYBOARD_LL, KeyboardHookProc, CapsLockWanted); }
DWORD WINAPI MouseHookThreadProc(void*) { return HookThread(MouseHook, WH_MOUSE_LL, MouseHookProc, MouseWanted); }
