#pragma once
// The live-state dump for black-box tests (inert unless VELMORAN_TEST_LIVE_STATE is set).
#include <windows.h>

class IslandRenderer;

// The UI thread's renderer, whose media page the dump reports on; null when there is none.
void SetLiveStateRenderer(IslandRenderer* renderer);
// 0 when the switch is off.
UINT TestDumpLiveStateMessageId();
// Writes the dump; 1 when written.
LRESULT DumpLiveStateForTest();
