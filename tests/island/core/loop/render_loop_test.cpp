// The render loop of a real island in this process (needs an X display): what it presents.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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

    // Open, long after the panel has stopped growing: the caret blinks by itself, so frames keep
    // coming (never a second without one), but the view is drawn again only a fifth of a second
    // after its last frame, and the loop rests in its still waits meanwhile (a loop that paints
    // every pass waits at most once a frame, or not at all when painting takes longer).
    Sleep(3000);
    const std::uint64_t presents = PresentCount.load(), wakes = LoopWakeCount.load();
    std::uint64_t seen = presents;
    const ULONGLONG from = GetTickCount64();
    ULONGLONG lastPresent = from, longestGap = 0;
    while (GetTickCount64() - from < 4000) {
        Sleep(20);
        const std::uint64_t n = PresentCount.load();
        const ULONGLONG t = GetTickCount64();
        if (n != seen) {
            seen = n;
            lastPresent = t;
        }
        longestGap = std::max(longestGap, t - lastPresent);
    }
    const double seconds = double(GetTickCount64() - from) / 1000.0;
    const std::uint64_t painted = PresentCount.load() - presents, waited = LoopWakeCount.load() - wakes;
    EXPECT_LT(longestGap, 1000u);
    // At most one caret frame a fifth of a second, and one for the clock's minute.
    EXPECT_LE(double(painted), seconds * 5 + 2) << seconds << " s";
    EXPECT_GE(waited, 2 * painted) << painted << " frames";

    // Closed: the idle pill settles and nothing more is presented.
    WriteBytes(scene, "lookup.active = 0\ntextEntryActive = 0\n");
    EXPECT_TRUE(WaitUntil([] { return !TextEntryActive.load(); }));
    EXPECT_TRUE(WaitUntil([] { return QuietFor(std::chrono::milliseconds(1500)); }, std::chrono::seconds(60)));
    StopIsland();
}
