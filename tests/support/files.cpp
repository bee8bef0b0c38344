/*
 * Reads and writes whole files through Win32 handles that close themselves.
 */
#include "support/files.h"

#include <windows.h>

#include <filesystem>

#include "base/win.h"

namespace vm::test {

std::optional<std::string> read_file(const std::wstring& path) {
    UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return std::nullopt;
    std::string out;
    char buf[4096];
    // A successful read of zero bytes marks the end of the file, so an empty file gives an empty
    // string, while one that cannot be opened gives nullopt.
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    return out;
}

bool write_file(const std::wstring& path, std::string_view bytes) {
    std::error_code ec;
    // The error is dropped here because a folder that could not be made shows up as a failed open
    // below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    return f && WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace vm::test
