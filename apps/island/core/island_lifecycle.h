#pragma once
// Start and end of the island: its events, its eight threads and the quiet-hours state.

bool StartIsland();
void ReloadSettings();
// Stops every thread with bounded waits; true when each thread ended (none was abandoned).
bool StopIsland();
bool ShutdownIsland();
// wWinMain's work; the exit code.
int RunIsland();
