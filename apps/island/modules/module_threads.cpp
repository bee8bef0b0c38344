// The module threads the core starts. FIXME: media, audio capture, weather, lyrics and
// Bluetooth producers; until they exist each thread waits for the island's end, which is all
// the core relies on.
#include <cstring>

#include "island_shared.h"
#include "live_state.h"
#include "settings_load.h"

namespace {

DWORD WaitForIslandEnd() {
    WaitForSingleObject(StopEvent, INFINITE);
    return 0;
}

}  // namespace

DWORD WINAPI MediaThreadProc(void*) { return WaitForIslandEnd(); }
DWORD WINAPI AudioCaptureThreadProc(void*) { return WaitForIslandEnd(); }
DWORD WINAPI WeatherThreadProc(void*) { return WaitForIslandEnd(); }
DWORD WINAPI LyricsThreadProc(void*) { return WaitForIslandEnd(); }
DWORD WINAPI BluetoothThreadProc(void*) { return WaitForIslandEnd(); }

LONG NTAPI QuietHoursCallback(WnfStateName stateName, ULONG, void*, void*, const void* buffer, ULONG size) {
    if (stateName != WNF_QUIET_HOURS_STATE) return 0;
    static std::atomic<bool> first{true};
    ULONG value = 0;
    if (buffer && size >= 4) std::memcpy(&value, buffer, sizeof value);
    const bool on = value != 0;
    const bool changed = QuietHoursActive.exchange(on) != on;
    // The first call only tells the state the island starts with.
    if (first.exchange(false) || !changed) return 0;
    bool indicator;
    {
        std::lock_guard guard(SettingsMutex);
        indicator = PublishedSettings().doNotDisturbIndicator;
    }
    if (!indicator) return 0;
    {
        std::lock_guard guard(LiveStateMutex);
        DoNotDisturbActivity& dnd = SharedLiveState().doNotDisturb;
        dnd.active = true;
        dnd.quietOn = on;
        dnd.endTime = SecondsSinceStart() + 3.0;
    }
    RepaintFlag = true;
    SurfaceIsland();
    return 0;
}
