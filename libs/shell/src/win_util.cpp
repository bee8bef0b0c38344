/*
 * Detects Wine by an ntdll export Windows lacks, looked up once.
 */
#include "win_util.h"

namespace vm {

bool running_under_wine() {
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

}  // namespace vm
