// Window icons and the window searches under Wine, against helper programs of chosen names,
// classes and titles.
#include <gtest/gtest.h>

#include <memory>

#include "app_windows/app_windows.h"
#include "app_windows/icon_cache.h"
#include "island/modules/app_windows/source_window.h"
#include "state/island_shared.h"
#include "support/temp_dir.h"

namespace {

// The process id keeps class names and titles apart from those of another test run on the same
// desktop.
std::wstring Unique(const std::wstring& stem) { return stem + std::to_wstring(GetCurrentProcessId()); }

void ClearCache() {
    // The cache is shared by the whole process, so each access in these helpers holds its mutex.
    std::lock_guard guard(ProcessIconCacheMutex);
    ProcessIconCache().Clear();
}

// Looks at the process id alone. An entry for another path or size also counts.
bool Cached(DWORD pid) {
    std::lock_guard guard(ProcessIconCacheMutex);
    return ProcessIconCache().Holds(pid);
}

// Puts a made-up 64 x 64 icon, 4 bytes a pixel, into the cache and returns the same pointer, so a
// test can later tell by identity whether it was handed out.
SharedPixels Seeded(std::uint32_t pid, const std::wstring& path) {
    auto icon = std::make_shared<BitmapPixels>();
    icon->width = icon->height = 64;
    icon->pixels.assign(64 * 64 * 4, 7);
    icon->id = NextImageId();
    std::lock_guard guard(ProcessIconCacheMutex);
    ProcessIconCache().Insert(pid, path, icon);
    return icon;
}

// For failure messages only: it cuts each character to one byte, which is enough for the ASCII
// names used here.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

}  // namespace

TEST(AppWindowsUnderWine, WindowIconsAreCachedByProcessPathAndSize) {
    vm::test::TempDir dir(L"velmoran-app-windows");
    SourceWindow app(dir.fs_path(), L"Inkwell.exe", Unique(L"InkwellMain"), L"Notes - Inkwell");
    ASSERT_NE(app.window(), nullptr);
    std::wstring path;
    ASSERT_TRUE(GetProcessImagePath(app.window(), path));
    // Compared in lower case, since the path may come back with different letter case.
    EXPECT_EQ(LowerText(std::filesystem::path(path).filename().wstring()), L"inkwell.exe");

    ClearCache();
    const SharedPixels first = GetWindowIconPixels(app.window(), 64);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 64u);
    EXPECT_EQ(GetWindowIconPixels(app.window(), 64), first);  // served from the cache

    // A process has one entry, so asking for 32 replaces the 64 one and the next request for 64
    // has to extract again.
    const SharedPixels small = GetWindowIconPixels(app.window(), 32);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 32u);
    const SharedPixels again = GetWindowIconPixels(app.window(), 64);
    // The test still holds the first icon, so its address cannot have been reused and a different
    // pointer proves a new extraction.
    EXPECT_NE(again, first);  // the other size had replaced the entry
    EXPECT_EQ(again->width, 64u);

    // The same process id cached for another program: its icon is never handed out.
    const SharedPixels stale = Seeded(app.pid(), L"C:\\Old\\Program.exe");
    const SharedPixels fresh = GetWindowIconPixels(app.window(), 64);
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(GetWindowIconPixels(app.window(), 64), fresh);

    // 32 later processes push out the one used longest ago; it is extracted again when asked.
    for (std::uint32_t i = 0; i < 32; ++i) Seeded(0x7FFF0000u + i, L"C:\\Seed.exe");
    // The cache holds 32 processes. The app's entry was last used before all 32 seeds, so it is
    // the one that goes, and the first seed is still there.
    EXPECT_FALSE(Cached(app.pid()));
    EXPECT_TRUE(Cached(0x7FFF0000u));
    // Storing the app again makes 33 once more, and now the first seed is the oldest and drops
    // out.
    const SharedPixels evicted = GetWindowIconPixels(app.window(), 64);
    EXPECT_NE(evicted, fresh);
    EXPECT_TRUE(Cached(app.pid()));
    EXPECT_FALSE(Cached(0x7FFF0000u));
    ClearCache();
}

TEST(AppWindowsUnderWine, AnAppIsFoundByItsTitleOrItsProgramName) {
    vm::test::TempDir dir(L"velmoran-app-windows");
    const std::wstring word = Unique(L"Zarvento");
    // The program name shares nothing with the searched word, so a match can only come through the
    // title. The next two windows are there to be found by their program names.
    SourceWindow titled(dir.fs_path(), L"writer_host.exe", Unique(L"WriterMain"), L"Report - " + word + L" Writer");
    SourceWindow untitled(dir.fs_path(), L"Quillory.exe", Unique(L"QuilloryMain"), L"");
    SourceWindow shortName(dir.fs_path(), L"qz.exe", Unique(L"QzMain"), L"");
    ASSERT_NE(titled.window(), nullptr);
    ASSERT_NE(untitled.window(), nullptr);
    ASSERT_NE(shortName.window(), nullptr);

    struct Case { std::wstring app; DWORD want; };
    // A title has to contain the searched name. For program names it works both ways: "Quill" is
    // part of quillory, and "qz tool" contains qz. The made-up name that merely ends in the
    // title's word finds nothing.
    const Case cases[] = {
        {LowerText(word), titled.pid()},                      // in the title, another letter case
        {L"REPORT - " + word, titled.pid()},
        {L"Quill", untitled.pid()},                           // part of the program's name
        {L"Quillory Notes Deluxe", untitled.pid()},           // holds the program's name
        {L"qz tool", shortName.pid()},                        // so does a program of 2 letters
        {L"Florbnik" + word, 0},
        {L"", 0},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that an entry for the wanted process can only come from this
        // search and shows which window was chosen.
        ClearCache();
        const SharedPixels icon = FindAppWindowIcon(c.app);
        if (c.want) {
            EXPECT_NE(icon, nullptr) << Narrow(c.app);
            EXPECT_TRUE(Cached(c.want)) << Narrow(c.app);
        } else {
            EXPECT_EQ(icon, nullptr) << Narrow(c.app);
        }
    }
    ClearCache();
}

TEST(AppWindowsUnderWine, ShellAndDockWindowsAreNeverCredited) {
    vm::test::TempDir dir(L"velmoran-app-windows");
    struct Case { const wchar_t* exe; const wchar_t* cls; const wchar_t* title; bool want; };
    // The first three rows use neutral program names and the shell's window classes in unusual
    // letter case, so only a comparison that ignores case can catch them. The next two are caught
    // by program name, and the two after that by the dock's name in the title, at its start or
    // further in. The one ordinary window shows the rule does not reject everything.
    const Case cases[] = {
        {L"tray_a.exe", L"SHELL_TRAYWND", L"Taskbar", true},
        {L"tray_b.exe", L"workerw", L"Desktop", true},
        {L"tray_c.exe", L"ProgMan", L"Program Manager", true},
        {L"explorer.exe", L"CabinetWClass", L"Documents", true},
        {L"VELMORAN.EXE", L"DockBar", L"Dock", true},
        {L"inkwell.exe", L"InkwellMain", L"VELMORAN settings", true},
        {L"inkwell2.exe", L"InkwellMain", L"about velmoran", true},
        {L"inkwell3.exe", L"InkwellMain", L"Notes - Inkwell", false},
        {L"inkwell4.exe", L"InkwellMain", L"", true},  // untitled
    };
    for (const Case& c : cases) {
        // Created inside the loop, so each case has its own helper program under the name being
        // tested.
        SourceWindow w(dir.fs_path(), c.exe, std::wstring(c.cls), c.title);
        ASSERT_NE(w.window(), nullptr) << Narrow(c.exe);
        wchar_t title[80] = {};
        // The check takes the title as an argument, so it is read back from the live window rather
        // than from the table.
        GetWindowTextW(w.window(), title, 80);
        EXPECT_EQ(IsShellOrDockWindow(w.window(), title), c.want) << Narrow(c.exe) << " " << Narrow(c.title);
    }
}
