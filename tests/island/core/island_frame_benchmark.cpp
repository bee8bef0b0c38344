// Benchmark, not a test: presents per second and CPU seconds per second of the island,
// settled (with the system polls running on their schedules) and while animating. Run it under Wine with an X display:
//   build/wine-run.sh build/testbin/island_frame_benchmark.exe
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "island_lifecycle.h"
#include "island_shared.h"

namespace {

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

void Measure(const char* label, double seconds, bool animate) {
    const std::uint64_t presents = PresentCount.load();
    const double cpu = CpuSeconds();
    const ULONGLONG start = GetTickCount64();
    bool inside = false;
    while (GetTickCount64() - start < ULONGLONG(seconds * 1000)) {
        if (animate) {
            inside = !inside;
            SetCursorPos(inside ? 960 : 5, inside ? 48 : 1070);
        }
        Sleep(animate ? 400 : 100);
    }
    const double elapsed = double(GetTickCount64() - start) / 1000.0;
    std::printf("%-24s presents/s %.1f  cpu s/s %.3f\n", label, double(PresentCount.load() - presents) / elapsed,
                (CpuSeconds() - cpu) / elapsed);
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::filesystem::path appdata = std::filesystem::path(temp) / L"velmoran-island-bench";
    std::filesystem::create_directories(appdata / L"Velmoran");
    SetEnvironmentVariableW(L"APPDATA", appdata.c_str());
    std::ofstream(appdata / L"Velmoran" / L"island.ini") << "[Settings]\r\nModules.Weather=0\r\n";
    SetCursorPos(5, 1070);
    if (!StartIsland()) {
        std::printf("the island did not start\n");
        return 1;
    }
    Sleep(3000);
    Measure("settled, polls running", 5, false);
    Measure("animating", 5, true);
    SetCursorPos(5, 1070);
    StopIsland();
    std::error_code ec;
    std::filesystem::remove_all(appdata, ec);
    return 0;
}
