// The render loop of a real island in this process (needs an X display): what it presents.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "island_lifecycle.h"
#include "island_names.h"
#include "island/core/island_test_util.h"
#include "state/island_shared.h"
#include "state/live_state.h"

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

// island.ini with these settings and a scene file with this text in `temp`, both named to the
// island this process starts; the scene's path.
std::filesystem::path SetUpIsland(const TempFolder& temp, const std::string& settings, const std::string& scene_text) {
    std::filesystem::create_directories(temp.path() / L"Velmoran");
    WriteBytes(temp.path() / L"Velmoran" / L"island.ini", "[Settings]\r\n" + settings);
    const std::filesystem::path scene = temp.path() / L"scene.txt";
    WriteBytes(scene, scene_text);
    SetEnvironmentVariableW(L"APPDATA", temp.path().c_str());
    SetEnvironmentVariableW(L"VELMORAN_TEST_SCENE", scene.c_str());
    return scene;
}

}  // namespace

TEST(IslandRenderLoop, OpenTextEntryPresentsOnlyForItsCaretAndStopsWhenItCloses) {
    TempFolder temp;
    const std::filesystem::path scene =
        SetUpIsland(temp, "Modules.Weather=0\r\nModules.QuickLookup=1\r\nBehavior.AutoHideIdleSeconds=0\r\n",
                    "lookup.active = 1\nlookup.endTime = 600\nlookup.phase = 0\n"
                    "lookupInput.text = word\nlookupInput.caret = 4\ntextEntryActive = 1\n");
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

// A change drawn while the window refuses its layered update (no longer a layered window, as a
// failed present) reaches the screen once the window takes updates again, with nothing else
// changing meanwhile.
TEST(IslandRenderLoop, AChangeWhosePresentFailedIsShownOnceThePresentWorksAgain) {
    TempFolder temp;
    // A strip without the idle pill: no clock, nothing that repaints by itself.
    const std::filesystem::path scene = SetUpIsland(
        temp, "Modules.Weather=0\r\nAppearance.StripMode=1\r\nBehavior.AutoHideIdleSeconds=0\r\n", "battery.percent = 80\n");
    SetCursorPos(960, 700);
    ASSERT_TRUE(StartIsland());
    const auto percent = [] {
        std::lock_guard guard(LiveStateMutex);
        return SharedLiveState().battery.percent;
    };
    ASSERT_TRUE(WaitUntil([&] { return percent() == 80 && PresentCount.load() > 0; }));
    ASSERT_TRUE(WaitUntil([] { return QuietFor(std::chrono::milliseconds(1500)); }, std::chrono::seconds(60)));
    HWND island = FindWindowW(kIslandWindowClass, nullptr);
    ASSERT_NE(island, nullptr);
    const LONG style = GetWindowLongW(island, GWL_EXSTYLE);
    ASSERT_TRUE(style & WS_EX_LAYERED);

    SetWindowLongW(island, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
    const std::uint64_t presents = PresentCount.load();
    WriteBytes(scene, "battery.percent = 79\n\n");
    ASSERT_TRUE(WaitUntil([&] { return percent() == 79; }));
    // The pass that took the change has painted it and ended: two later passes took a message.
    for (int pass = 0; pass < 2; ++pass) {
        DWORD_PTR answer = 0;
        ASSERT_NE(SendMessageTimeoutW(island, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0);
    }
    EXPECT_EQ(PresentCount.load(), presents) << "the update was taken";

    SetWindowLongW(island, GWL_EXSTYLE, style);
    EXPECT_TRUE(WaitUntil([&] { return PresentCount.load() > presents; }, std::chrono::seconds(10)));
    StopIsland();
}
