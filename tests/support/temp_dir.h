#pragma once
// A fresh folder under the test's temporary folder, removed with everything in it at the end.
#include <filesystem>
#include <string>

namespace vm::test {

class TempDir {
public:
    explicit TempDir(const wchar_t* tag = L"vm-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::filesystem::path fs_path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::wstring operator/(const std::wstring& name) const { return file(name); }

private:
    std::wstring path_;
};

}  // namespace vm::test
