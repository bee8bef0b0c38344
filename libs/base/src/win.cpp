/*
 * Wraps Win32 calls so that callers get standard strings and Err values. The error builders all
 * take their detail from system_message, which asks the system for the text and falls back to the
 * code in hexadecimal. The environment and path helpers deal with the API's buffer sizes.
 */
#include "base/win.h"

#include "base/text.h"

namespace vm {

bool running_under_wine() {
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

std::string system_message(DWORD code) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (text.empty()) {
        char hex[32];
        snprintf(hex, sizeof hex, "error 0x%08lX", static_cast<unsigned long>(code));
        return hex;
    }
    return wide_to_utf8(text);
}

Err win_error(std::string_view call, DWORD code) {
    return Err{std::string(call) + " failed", system_message(code), static_cast<long>(code)};
}

// GetLastError is read before win_error builds any string, since an allocation could change it.
Err last_error(std::string_view call) { return win_error(call, GetLastError()); }

// The bits are kept but the stored code is signed: 0x80070005 becomes -2147024891.
Err hresult_error(std::string_view call, HRESULT hr) {
    return Err{std::string(call) + " failed", system_message(static_cast<DWORD>(hr)), static_cast<long>(hr)};
}

std::optional<std::wstring> get_env(const wchar_t* name) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    // A variable set to nothing still reports 1 here, for its terminator, and so gives an empty
    // string, not nullopt.
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(n);
    return value;
}

std::wstring module_path(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        // A full buffer means the path was cut, so it doubles, 260 to 520; a failed call returns 0
        // and gives an empty path.
        if (n < path.size()) { path.resize(n); return path; }
        path.resize(path.size() * 2);
    }
}

std::wstring module_dir(HMODULE module) {
    std::wstring path = module_path(module);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace vm
