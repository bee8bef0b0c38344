/*
 * Ties a folder's life to a TempDir object: the constructor creates it and the destructor hands it
 * to remove_tree.
 */
#pragma once
// A scratch folder under the test's TEMP, removed with everything in it.
#include <windows.h>

#include <string>

namespace fixture {

inline void remove_tree(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            // Following these two entries would recurse without end.
            if (name == L"." || name == L"..") continue;
            const std::wstring full = path + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove_tree(full);
            else DeleteFileW(full.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // RemoveDirectoryW takes only empty folders, so this comes after the children are gone and the
    // search handle is closed.
    RemoveDirectoryW(path.c_str());
}

class TempDir {
public:
    explicit TempDir(const wchar_t* tag) {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // Process id and tick count keep parallel and repeated runs apart.
        path_ = std::wstring(base) + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempDir() { remove_tree(path_); }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

}  // namespace fixture
