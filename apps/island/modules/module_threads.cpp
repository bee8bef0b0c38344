// The module threads the core starts. FIXME: media, audio capture, weather, lyrics and
// Bluetooth producers; until they exist each thread waits for the island's end, which is all
// the core relies on.
#include "island_shared.h"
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
    const bool on = buffer && size >= 4 && *static_cast<const ULONG*>(buffer) != 0;
    const bool changed = QuietHoursActive.exchange(on) != on;
    if (first.exchange(false)) return 0;
    if (changed) {
        bool indicator;
        {
            std::lock_guard guard(SettingsMutex);
            indicator = PublishedSettings().doNotDisturbIndicator;
        }
        // FIXME: the do-not-disturb activity record; until it exists the island only shows.
        if (indicator) SurfaceIsland();
    }
    return 0;
}
