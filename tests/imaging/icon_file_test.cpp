/*
 * Writes files into a temporary directory and checks how icons are read from disk: a regular file
 * is loaded up to vm::kMaxIconFileBytes, a larger one is refused for its size, and a path that is
 * absent or no regular file gives a FileAccess error. load_icon_file reads and decodes, while
 * read_icon_file stops at the bytes, which lets the size limit be checked apart from the format.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "imaging/icon.h"
#include "png_fixture.h"
#include "support/temp_dir.h"

namespace {

void write_file(const std::wstring& path, const std::vector<uint8_t>& bytes, uint64_t size = 0) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A fatal check returns from this helper alone; the calling test goes on.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    // A size other than 0 sets the file's final length by moving the end, so a file at the limit
    // needs no buffer of that size.
    if (size) {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(size);
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
    }
    CloseHandle(h);
}

TEST(IconFileRead, OnlyRegularFilesUpToTheLimit) {
    vm::test::TempDir dir(L"vm-icon-file");
    fixture::PngPlan s;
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
    // "NUL" and "CONIN$" are Windows device names that can be opened like files, yet they must
    // fail just as a missing file or a folder does.
    for (const std::wstring& path : {dir.file(L"missing.png"), dir.file(L"folder"), std::wstring(L"NUL"),
                                     std::wstring(L"CONIN$")}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        auto r = vm::load_icon_file(path);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, vm::IconFileError::Kind::FileAccess);
        // rfind from position 0 matches at the start alone, so this is a prefix test; the next
        // check asks for a reason after it.
        EXPECT_EQ(r.error().text().rfind(access, 0), 0u) << r.error().text();
        EXPECT_GT(r.error().text().size(), access.size());
    }
}

}  // namespace
