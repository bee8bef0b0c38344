// The module services the core calls, each doing the least its callers rely on until the
// module that owns it exists. What is small and fully known (the focus timer) is done properly
// here.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <thread>

#include "island_files.h"
#include "island_shared.h"
#include "live_state.h"
#include "module_services.h"
#include "settings_load.h"
#include "translate.h"
#include "clipboard/clipboard.h"
#include "web/text.h"


void StartFocusTimer(int minutes, bool isBreak) {
    {
        std::lock_guard guard(LiveStateMutex);
        FocusTimerState& t = SharedLiveState().timer;
        t.active = t.running = true;
        t.isBreak = isBreak;
        t.totalSeconds = minutes * 60;
        t.endTime = SecondsSinceStart() + t.totalSeconds;
        t.remaining = 0;
        t.done = false;
    }
    SurfaceIsland();
}

void ToggleFocusTimerPause() {
    {
        std::lock_guard guard(LiveStateMutex);
        FocusTimerState& t = SharedLiveState().timer;
        if (!t.active) return;
        const double now = SecondsSinceStart();
        if (t.running) {
            t.remaining = std::max(t.endTime - now, 0.0);
            t.running = false;
        } else {
            t.endTime = now + t.remaining;
            t.running = true;
        }
    }
    SurfaceIsland();
}

void StopFocusTimer() {
    {
        std::lock_guard guard(LiveStateMutex);
        FocusTimerState& t = SharedLiveState().timer;
        t.active = t.running = t.done = false;
    }
    SurfaceIsland();
}

bool QueryCapabilityInUse(const wchar_t*, std::wstring& appName) {
    appName.clear();
    return false;
}
