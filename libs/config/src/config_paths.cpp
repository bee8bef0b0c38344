// Names beside config.json, by the usual Windows path rules (either slash separates).
#include <string>

#include "config/config.h"

namespace vm {
namespace {

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Offset where the file name starts (after the last separator or a drive's colon).
size_t file_name_start(const std::wstring& path) {
    size_t pos = path.find_last_of(L"\\/");
    size_t start = pos == std::wstring::npos ? 0 : pos + 1;
    if (start == 0 && path.size() >= 2 && path[1] == L':') start = 2;
    return start;
}

// Replaces the extension of the file name (or adds one when it has none).
std::wstring with_extension(const std::wstring& path, std::wstring_view ext) {
    size_t name = file_name_start(path);
    size_t dot = path.find_last_of(L'.');
    std::wstring stem = (dot != std::wstring::npos && dot > name) ? path.substr(0, dot) : path;
    stem += L'.';
    stem += ext;
    return stem;
}

}  // namespace

std::wstring config_lock_path(const std::wstring& config_path) { return with_extension(config_path, L"lock"); }

std::wstring config_temp_path(const std::wstring& config_path, uint32_t pid, uint64_t counter) {
    return with_extension(config_path, std::to_wstring(pid) + L"." + std::to_wstring(counter) + L".tmp");
}

std::wstring config_dir(const std::wstring& config_path) {
    size_t name = file_name_start(config_path);
    if (name == 0) return {};
    std::wstring dir = config_path.substr(0, name);
    // Keep a root ("C:\", "\") whole; drop a separator that only ends the folder.
    if (dir.size() > 1 && is_sep(dir.back()) && !(dir.size() == 3 && dir[1] == L':')) dir.pop_back();
    return dir;
}

std::wstring config_path_under(std::wstring base) {
    if (!base.empty() && !is_sep(base.back()) && !(base.size() == 2 && base[1] == L':')) base += L'\\';
    base += kConfigFolderName;
    base += L'\\';
    base += kConfigFileName;
    return base;
}

}  // namespace vm
