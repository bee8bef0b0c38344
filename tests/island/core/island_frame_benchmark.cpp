// Benchmark, not a test: presents per second, CPU per second and wake-ups per second of the
// island, settled (the idle pill shown, the system polls running on their schedules) and while
// animating. CPU is this process's own time; wake-ups are the context switches Linux counts for
// the Wine process's threads (read through Wine's Z: drive; "n/a" elsewhere). Run it under Wine
// with an X display:
//   build/wine-run.sh build/testbin/island_frame_benchmark.exe
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "island_lifecycle.h"
#include "island_shared.h"

namespace {

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

// Context switches of every thread of this process as Linux counts them; -1 when unreadable.
long long Wakeups() {
    std::error_code ec;
    long long total = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(L"Z:\\proc\\self\\task", ec)) {
        std::ifstream status(task.path() / L"status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stoll(line.substr(line.find(':') + 1));
                any = true;
            }
        }
    }
    return any ? total : -1;
}

void Measure(const char* label, double seconds, bool animate, bool pages = false) {
    const std::uint64_t presents = PresentCount.load();
    const double cpu = CpuSeconds();
    const long long wakeups = Wakeups();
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
    const long long woke = Wakeups();
    char wake[32] = "n/a";
    if (wakeups >= 0 && woke >= 0) std::snprintf(wake, sizeof wake, "%.1f", double(woke - wakeups) / elapsed);
    std::printf("%-10s presents/s %.1f  cpu ms/s %.1f  wake-ups/s %s\n", label,
                double(PresentCount.load() - presents) / elapsed, (CpuSeconds() - cpu) / elapsed * 1000, wake);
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
    // Hovered: the widget carousel; its page spring presents frames while it moves, and the
    // presents stop once it rests.
    SetCursorPos(960, 48);
    Sleep(1500);
    Measure("carousel moving", 5, true, true);
    Sleep(6000);  // slow frames advance the spring by at most 0.05 s each
    Measure("carousel at rest", 5, false);
    SetCursorPos(5, 1070);
    StopIsland();
    std::error_code ec;
    std::filesystem::remove_all(appdata, ec);
    return 0;
}
