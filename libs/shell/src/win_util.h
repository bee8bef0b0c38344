#pragma once
// Small Win32 helpers private to the shell library.
#include <windows.h>

#include <string>

#include "base/win.h"

namespace vm {

// An export looked up by name at run time (null when the DLL or the export is missing).
template <class Fn>
Fn resolve(const wchar_t* dll, const char* name) {
    HMODULE module = GetModuleHandleW(dll);
    if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// HRESULT_FROM_WIN32 of a Win32 code.
inline long hresult_from_win32(DWORD code) {
    return code == 0 ? 0 : static_cast<long>((code & 0xFFFF) | 0x80070000u);
}

}  // namespace vm
