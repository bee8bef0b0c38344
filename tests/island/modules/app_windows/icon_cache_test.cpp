// The per-process icon cache and the program-name rules of the window search.
#include <gtest/gtest.h>

#include <memory>

#include "app_windows/app_windows.h"
#include "app_windows/icon_cache.h"
#include "state/island_shared.h"

namespace {

SharedPixels Icon(std::uint32_t size) {
    auto p = std::make_shared<BitmapPixels>();
    p->width = p->height = size;
    p->pixels.assign(size_t(size) * size * 4, 1);
    p->id = NextImageId();
    return p;
}

}  // namespace

TEST(ProcessIconCache, HitsOtherSizesReusedIdsAndEviction) {
    ProcessIconCacheMap cache;
    const SharedPixels icon = Icon(64);
    cache.Insert(10, L"C:\\a.exe", icon);
    EXPECT_EQ(cache.Find(10, L"C:\\a.exe", 64), icon);
    EXPECT_EQ(cache.Find(10, L"C:\\a.exe", 32), nullptr);   // another size extracts again
    EXPECT_EQ(cache.Find(10, L"C:\\b.exe", 64), nullptr);   // a reused id of another program
    cache.Insert(10, L"C:\\a.exe", Icon(32));
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.Find(10, L"C:\\a.exe", 64), nullptr);  // the other size replaced it

    ProcessIconCacheMap lru;
    for (std::uint32_t pid = 1; pid <= 32; ++pid) lru.Insert(pid, L"p", Icon(8));
    EXPECT_NE(lru.Find(1, L"p", 8), nullptr);  // 1 used again: 2 is now the oldest
    lru.Insert(33, L"p", Icon(8));
    EXPECT_EQ(lru.Size(), 32u);
    EXPECT_TRUE(lru.Holds(1));
    EXPECT_FALSE(lru.Holds(2));
    EXPECT_TRUE(lru.Holds(33));
}

TEST(AppWindowSearch, ProgramNames) {
    struct Path { const wchar_t* path; const wchar_t* want; };
    for (const Path& c : {Path{L"C:\\Apps\\Mail.EXE", L"mail"}, {L"C:/x/Player.exe", L"player"}, {L"a.exe", L"a"}, {L".exe", L".exe"},
                          {L"ab.exe", L"ab"}, {L"tool", L"tool"}, {L"", L""}}) {
        EXPECT_EQ(ProgramNameOfPath(c.path), c.want) << std::string(c.path, c.path + wcslen(c.path));
    }
    struct Match { const wchar_t* program; const wchar_t* app; bool want; };
    const Match cases[] = {
        {L"thunderbird", L"thunder", true},      // the program holds the app name
        {L"mail", L"windows mail", true},        // the app name holds the program
        {L"vlc", L"vlc media player", true},     // however short the program's name
        {L"mpv", L"mpv", true},
        {L"abc", L"abc", true},                  // equal still matches
        {L"", L"x", false}, {L"player", L"editor", false},
    };
    for (const Match& c : cases) {
        EXPECT_EQ(ProgramNameMatches(c.program, c.app), c.want)
            << std::string(c.program, c.program + wcslen(c.program)) << " / " << std::string(c.app, c.app + wcslen(c.app));
    }
}
