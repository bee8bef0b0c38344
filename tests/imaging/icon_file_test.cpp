#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "imaging/icon.h"
#include "png_fixture.h"

namespace {

class TempDir {
public:
    TempDir() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"vm-icon-file-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempDir() {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring full = path_ + L"\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(full.c_str());
                else DeleteFileW(full.c_str());
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(path_.c_str());
    }
    std::wstring file(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

void write_file(const std::wstring& path, const std::vector<uint8_t>& bytes, uint64_t size = 0) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    if (size) {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(size);
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
    }
    CloseHandle(h);
}

TEST(IconFileRead, OnlyRegularFilesUpToTheLimit) {
    TempDir dir;
    fixture::PngSpec s;
    s.width = 5;
    s.height = 3;
    s.sample = [](uint32_t x, uint32_t, int c) { return c == 3 ? 255u : x * 40; };
    write_file(dir.file(L"good.png"), fixture::make_png(s));
    auto good = vm::load_icon_file(dir.file(L"good.png"));
    ASSERT_TRUE(good.ok()) << good.error().text();
    EXPECT_EQ((*good)[0].width, 5u);

    // Exactly the limit is read (and then is no image); one byte more is refused unread.
    write_file(dir.file(L"limit.bin"), {}, vm::kMaxIconFileBytes);
    auto limit = vm::read_icon_file(dir.file(L"limit.bin"));
    ASSERT_TRUE(limit.ok()) << limit.error().text();
    EXPECT_EQ(limit->size(), vm::kMaxIconFileBytes);
    EXPECT_EQ(vm::load_icon_file(dir.file(L"limit.bin")).error().text(), "unsupported image format (use PNG or ICNS)");

    write_file(dir.file(L"big.bin"), {}, vm::kMaxIconFileBytes + 1);
    EXPECT_EQ(vm::load_icon_file(dir.file(L"big.bin")).error().text(), "the file is too large (the limit is 16 MB)");

    const std::string access = "could not read or write the icon file: ";
    CreateDirectoryW(dir.file(L"folder").c_str(), nullptr);
    for (const std::wstring& path : {dir.file(L"missing.png"), dir.file(L"folder"), std::wstring(L"NUL"),
                                     std::wstring(L"CONIN$")}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        auto r = vm::load_icon_file(path);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, vm::IconFileError::Kind::FileAccess);
        EXPECT_EQ(r.error().text().rfind(access, 0), 0u) << r.error().text();
        EXPECT_GT(r.error().text().size(), access.size());
    }
}

}  // namespace
