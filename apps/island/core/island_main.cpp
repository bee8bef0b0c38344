// velmoran-island.exe: the island overlay beside the dock. The command line is not read.
#include <windows.h>

#include "island_lifecycle.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunIsland(); }
