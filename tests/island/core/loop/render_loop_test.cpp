// The render loop of a real island in this process (needs an X display): what it presents.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "island_lifecycle.h"
#include "island/core/island_test_util.h"
#include "state/island_shared.h"

using namespace island_test;

namespace {

// True when no present came for a whole `quiet` stretch (the counter read every 100 ms).
bool QuietFor(std::chrono::milliseconds quiet) {
    const std::uint64_t before = PresentCount.load();
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < ULONGLONG(quiet.count())) {
        if (PresentCount.load() != before) return false;
        Sleep(100);
    }
    return true;
}

}  // namespace

TEST(IslandRenderLoop, OpenTextEntryPresentsOnlyForItsCaretAndStopsWhenItCloses) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path() / L"Velmoran");
    WriteBytes(temp.path() / L"Velmoran" / L"island.ini",
               "[Settings]\r\nModules.Weather=0\r\nModules.QuickLookup=1\r\nBehavior.AutoHideIdleSeconds=0\r\n");
    const std::filesystem::path scene = temp.path() / L"scene.txt";
    WriteBytes(scene,
               "lookup.active = 1\nlookup.endTime = 600\nlookup.phase = 0\n"
               "lookupInput.text = word\nlookupInput.caret = 4\ntextEntryActive = 1\n");
    SetEnvironmentVariableW(L"APPDATA", temp.path().c_str());
    SetEnvironmentVariableW(L"VELMORAN_TEST_SCENE", scene.c_str());
    SetCursorPos(5, 1070);
    ASSERT_TRUE(StartIsland());
    const std::uint64_t started = PresentCount.load();
    ASSERT_TRUE(WaitUntil([&] { return PresentCount.load() > started + 5; }));

    // Open, long after the panel has stopped growing: the caret blinks by itself, so no second
    // passes without a frame, but the view is drawn again only every fifth of a second, not at
    // the frame rate.
    Sleep(3000);
    const std::uint64_t before = PresentCount.load();
    const ULONGLONG from = GetTickCount64();
    for (int second = 0; second < 6; ++second) EXPECT_FALSE(QuietFor(std::chrono::milliseconds(1000))) << second;
    const double seconds = double(GetTickCount64() - from) / 1000.0;
    // At most one caret frame a fifth of a second, and one for the clock's minute.
    EXPECT_LE(double(PresentCount.load() - before), seconds * 5 + 2) << seconds << " s";

    // Closed: the idle pill settles and nothing more is presented.
    WriteBytes(scene, "lookup.active = 0\ntextEntryActive = 0\n");
    EXPECT_TRUE(WaitUntil([] { return !TextEntryActive.load(); }));
    EXPECT_TRUE(WaitUntil([] { return QuietFor(std::chrono::milliseconds(1500)); }, std::chrono::seconds(60)));
    StopIsland();
}
