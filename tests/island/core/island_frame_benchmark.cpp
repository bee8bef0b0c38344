// Benchmark, not a test: presents per second, CPU per second and wake-ups per second of the
// island, settled (the idle pill shown, the system polls running on their schedules), while
// animating (also with a 144 Hz monitor put in place of the one Wine reports), with the lookup
// entry open and only its caret blinking, and hidden, with the intervals
// between the frames of each run of frames. CPU is this process's own time; "loop wake-ups" are the render loop's returns from
// its waits. Before and after each phase it prints "@begin <phase>" and "@end <phase>", at which
// tests/island/core/island_bench.sh reads the Wine process's figures from Linux (CPU of every
// thread, context switches, private memory). Run that script, or this program alone under Wine
// with an X display:
//   build/wine-run.sh build/testbin/island_frame_benchmark.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "input/hotkeys.h"
#include "island_lifecycle.h"
#include "state/island_shared.h"

namespace {

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

// The intervals between the presents numbered [from, to) that belong to one run of frames (the
// pauses between animations are left out): 10th, 50th and 90th percentile in milliseconds.
void PrintIntervals(const char* label, std::uint64_t from, std::uint64_t to) {
    if (to - from > kPresentTimeSlots) from = to - kPresentTimeSlots;
    std::vector<double> gaps;
    for (std::uint64_t i = from + 1; i < to; ++i) {
        const double ms = double(PresentTimesNs[i % kPresentTimeSlots] - PresentTimesNs[(i - 1) % kPresentTimeSlots]) / 1e6;
        if (ms > 0 && ms < 40) gaps.push_back(ms);
    }
    if (gaps.size() < 10) return;
    std::sort(gaps.begin(), gaps.end());
    auto at = [&](double q) { return gaps[std::size_t(q * double(gaps.size() - 1))]; };
    std::printf("%-22s frame intervals ms: p10 %.2f  median %.2f  p90 %.2f  (%zu intervals)\n", label, at(0.1), at(0.5),
                at(0.9), gaps.size());
}

void Measure(const char* label, double seconds, bool animate, bool pages = false) {
    std::printf("@begin %s\n", label);
    std::fflush(stdout);
    const std::uint64_t presents = PresentCount.load();
    const std::uint64_t wakes = LoopWakeCount.load();
    const double cpu = CpuSeconds();
    const ULONGLONG start = GetTickCount64();
    bool inside = false;
    if (!animate) Sleep(DWORD(seconds * 1000));  // one sleep: the benchmark itself wakes once
    while (animate && GetTickCount64() - start < ULONGLONG(seconds * 1000)) {
        inside = !inside;
        if (pages) SwitchPage(inside ? 1 : -1);  // the pointer stays on the expanded island
        else SetCursorPos(inside ? 960 : 5, inside ? 48 : 1070);
        Sleep(400);
    }
    const double elapsed = double(GetTickCount64() - start) / 1000.0;
    std::printf("@end %s\n", label);
    std::fflush(stdout);
    Sleep(1500);  // the script reads /proc meanwhile
    std::printf("%-22s presents/s %.1f  cpu ms/s %.1f (own times)  loop wake-ups/s %.1f\n", label,
                double(PresentCount.load() - presents) / elapsed, (CpuSeconds() - cpu) / elapsed * 1000,
                double(LoopWakeCount.load() - wakes) / elapsed);
    PrintIntervals(label, presents, PresentCount.load());
    std::fflush(stdout);
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::filesystem::path appdata = std::filesystem::path(temp) / L"velmoran-island-bench";
    std::filesystem::create_directories(appdata / L"Velmoran");
    SetEnvironmentVariableW(L"APPDATA", appdata.c_str());
    std::ofstream(appdata / L"Velmoran" / L"island.ini") << "[Settings]\r\nModules.Weather=0\r\nModules.QuickLookup=1\r\n";
    SetCursorPos(5, 1070);
    if (!StartIsland()) {
        std::printf("the island did not start\n");
        return 1;
    }
    Sleep(3000);
    for (const char* run : {"settled (1)", "settled (2)", "settled (3)"}) Measure(run, 5, false);
    Measure("animating", 5, true);
    // A 144 Hz monitor (Wine reports 60): springs are paced on the frame grid at its rate.
    RefreshRateOverrideHz = 144;
    Sleep(2500);  // the rate is read again after two seconds
    Measure("animating at 144 Hz", 5, true);
    RefreshRateOverrideHz = 0;
    Sleep(2500);
    // Hovered: the widget carousel; its page spring presents frames while it moves, and the
    // presents stop once it rests.
    SetCursorPos(960, 48);
    Sleep(1500);
    Measure("carousel moving", 5, true, true);
    Sleep(6000);  // slow frames advance the spring by at most 0.05 s each
    Measure("carousel at rest", 5, false);
    SetCursorPos(5, 1070);
    // The lookup entry open as its hotkey opens it, once its panel has grown: only the caret
    // blinks, and the view is drawn again about five times a second for it.
    Sleep(1500);
    PostMessageW(IslandWindow.load(), WM_HOTKEY, HOTKEY_LOOKUP, 0);
    Sleep(2500);
    if (!TextEntryActive.load()) std::printf("the lookup entry did not open\n");
    Measure("lookup entry open, only the caret blinking", 5, false);
    PostMessageW(IslandWindow.load(), WM_HOTKEY, HOTKEY_LOOKUP, 0);  // the hotkey closes it again
    Sleep(1500);
    // Hidden by hand: the loop waits without a time-out.
    ManuallyHiddenFlag = true;
    PostMessageW(IslandWindow.load(), WM_NULL, 0, 0);
    Sleep(1000);
    Measure("hidden", 5, false);
    ManuallyHiddenFlag = false;
    StopIsland();
    std::error_code ec;
    std::filesystem::remove_all(appdata, ec);
    return 0;
}
