#pragma once
// File Explorer's id for each kind of WINDIR folder, and WINDIR set for one case: the dock and the
// settings program must give the same text for every one.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/win.h"

namespace vm::test {

struct ExplorerIdCase {
    const char* name;
    std::optional<std::wstring> windir;
    std::string id;
};

// The folder lower-cased with the full mapping; no folder when WINDIR is missing or holds no text.
inline std::vector<ExplorerIdCase> explorer_id_cases() {
    return {
        {"unset", std::nullopt, "\\explorer.exe"},
        {"ascii", L"C:\\WINDOWS", "c:\\windows\\explorer.exe"},
        {"latin, greek, cyrillic capitals", L"D:\\\u00C4\u00D6\\\u03A3\u039F\u03A6\u0399\u0391\\\u0416",
         "d:\\\u00E4\u00F6\\\u03C3\u03BF\u03C6\u03B9\u03B1\\\u0436\\explorer.exe"},
        {"dotted capital I", L"E:\\\u0130", "e:\\i\u0307\\explorer.exe"},
        {"lone high surrogate", std::wstring(L"C:\\W") + wchar_t(0xD800), "\\explorer.exe"},
        {"lone low surrogate", std::wstring(L"C:\\") + wchar_t(0xDC00) + L"X", "\\explorer.exe"},
        {"surrogates the wrong way round", std::wstring(L"C:\\") + wchar_t(0xDC00) + wchar_t(0xD800),
         "\\explorer.exe"},
        {"a real replacement character", L"C:\\\uFFFD", "c:\\\uFFFD\\explorer.exe"},
        {"a pair outside the basic plane", std::wstring(L"C:\\") + wchar_t(0xD801) + wchar_t(0xDC00),
         "c:\\\U00010428\\explorer.exe"},
        {"packaged form", L"shell:AppsFolder\\Some.App", "shell:AppsFolder\\Some.App\\explorer.exe"},
    };
}

// WINDIR as the process has it for one case, and back to what it was at the end.
class WindirAs {
public:
    explicit WindirAs(const std::optional<std::wstring>& value) : saved_(get_env(L"WINDIR")) {
        SetEnvironmentVariableW(L"WINDIR", value ? value->c_str() : nullptr);
    }
    ~WindirAs() { SetEnvironmentVariableW(L"WINDIR", saved_ ? saved_->c_str() : nullptr); }
    WindirAs(const WindirAs&) = delete;
    WindirAs& operator=(const WindirAs&) = delete;

private:
    std::optional<std::wstring> saved_;
};

}  // namespace vm::test
