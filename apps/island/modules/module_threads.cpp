// The module threads the core starts. FIXME: the Bluetooth producer; until it exists its thread
// waits for the island's end, which is all the core relies on.
#include "island_shared.h"
#include "live_state.h"
#include "settings_load.h"

namespace {

DWORD WaitForIslandEnd() {
    WaitForSingleObject(StopEvent, INFINITE);
    return 0;
}

}  // namespace

DWORD WINAPI BluetoothThreadProc(void*) { return WaitForIslandEnd(); }

