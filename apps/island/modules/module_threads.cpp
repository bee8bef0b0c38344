// The module threads the core starts. FIXME: media, audio capture, weather, lyrics and
// Bluetooth producers; until they exist each thread waits for the island's end, which is all
// the core relies on.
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

