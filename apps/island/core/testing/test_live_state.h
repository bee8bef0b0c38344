#pragma once
// The live-state dump for black-box tests (inert unless VELMORAN_TEST_LIVE_STATE is set).
#include <windows.h>

// 0 when the switch is off.
UINT TestDumpLiveStateMessageId();
// Writes the dump; 1 when written.
LRESULT DumpLiveStateForTest();
