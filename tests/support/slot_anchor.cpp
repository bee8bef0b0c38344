// Keeps its test slot's desktop open for the whole run. Wine closes a desktop a second after the
// last program using it ends and starts a new one for the next program, so tests in a slot would
// each meet a desktop just closing or just starting.
#include <windows.h>

int wmain() {
    // Asking for the desktop window joins the desktop; a program that never does is not counted.
    GetDesktopWindow();
    // The test command waits for this line before it lets a test into the slot: until then the
    // desktop may still close under the first test.
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "joined\n", 7, &written, nullptr);
    Sleep(INFINITE);
    return 0;
}
