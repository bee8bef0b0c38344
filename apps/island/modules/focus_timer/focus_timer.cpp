// The focus timer's three menu operations. The timer has no thread: it keeps an end time and
// the UI thread ends the period when its clock passes it.
#include <algorithm>
#include <mutex>

#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"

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
