/*
 * Brings titles, class names and program paths to lower case and tests names by plain substring,
 * in both directions.
 */
#include <cwctype>

#include "app_windows/app_windows.h"

std::wstring LowerText(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

std::wstring ProgramNameOfPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = LowerText(slash == std::wstring::npos ? path : path.substr(slash + 1));
    // A bare ".exe" has 4 characters and stays whole, so removing the ending never leaves an empty
    // name.
    if (name.size() >= 5 && name.compare(name.size() - 4, 4, L".exe") == 0) name.resize(name.size() - 4);
    return name;
}

bool ProgramNameMatches(const std::wstring& programName, const std::wstring& lowerAppName) {
    // find() reports an empty string at position 0, so without this test an unknown program would
    // match.
    if (programName.empty() || lowerAppName.empty()) return false;
    return programName.find(lowerAppName) != std::wstring::npos || lowerAppName.find(programName) != std::wstring::npos;
}
