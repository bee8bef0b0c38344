// A process that only waits, standing in for a parent the tests can end at will.
#include <windows.h>

int main() {
    Sleep(INFINITE);
    return 0;
}
