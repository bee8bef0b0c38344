// Keeps its test slot's desktop open for the whole run. Wine closes a desktop a second after the
// last program using it ends and starts a new one for the next program, so tests in a slot would
// each meet a desktop just closing or just starting.
#include <windows.h>

int wmain() {
    // Asking for the desktop window joins the desktop; a program that never does is not counted.
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
