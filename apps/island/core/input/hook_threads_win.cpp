// The keyboard and mouse hook threads. FIXME: the hooks themselves; until then each thread
// waits for the island's end or its WM_QUIT.
#include "island_shared.h"

namespace {

DWORD HookThread() {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &StopEvent, FALSE, INFINITE, QS_ALLINPUT | QS_POSTMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) return 0;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
        }
    }
}

}  // namespace

DWORD WINAPI KeyboardHookThreadProc(void*) { return HookThread(); }
DWORD WINAPI MouseHookThreadProc(void*) { return HookThread(); }
