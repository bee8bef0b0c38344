// Benchmark: the CPU time velmoran.exe uses per second while idle, while its auto-hide
// spring animates (the setting is switched back and forth through the reload message), and
// while the pointer sweeps the bar with its icons and labels, then rests away from it; the
// slowest answer to WM_NULL during a storm of reloads and "TaskbarCreated"; and while the window
// poll runs with nothing changing.
// Prints the figures; asserts nothing.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "support/dock_program.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"

using namespace vm;
using namespace vm::test;

namespace {

double cpu_seconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    auto value = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
    return value(kernel) + value(user);
}

double wall_seconds() { return GetTickCount64() / 1000.0; }

// A row of the screen through the dock's icons and the room above them, as one value.
std::uint64_t bar_row_hash(HDC screen, int y) {
    std::uint64_t h = 1469598103934665603ull;
    for (int x = 0; x < 1920; x += 3) h = (h ^ GetPixel(screen, x, y)) * 1099511628211ull;
    return h;
}

// The pointer sweeps the bar from end to end and back: the CPU the dock spends on magnifying
// icons and showing their labels, then with the pointer resting away from the dock. Reading
// the screen costs the dock's process CPU under Wine, so the changed pictures seen on the
// screen are counted in separate runs of the same motion.
void measure_pointer_sweep(Started& dock) {
    HDC screen = GetDC(nullptr);
    const int bar_y = 1080 - 40, label_y = 1080 - 110;
    const auto run = [&](bool sweeping, double seconds, bool read_screen, int& changes) {
        changes = 0;
        std::uint64_t last = read_screen ? bar_row_hash(screen, bar_y) ^ bar_row_hash(screen, label_y) : 0;
        const double c0 = cpu_seconds(dock.process()), t0 = wall_seconds();
        int x = 500, dx = 8;
        while (wall_seconds() - t0 < seconds) {
            if (sweeping) {
                x += dx;
                if (x < 500 || x > 1420) dx = -dx;
                SetCursorPos(x, bar_y);
            }
            Sleep(8);
            if (!read_screen) continue;
            const std::uint64_t now = bar_row_hash(screen, bar_y) ^ bar_row_hash(screen, label_y);
            if (now != last) ++changes;
            last = now;
        }
        return (cpu_seconds(dock.process()) - c0) / (wall_seconds() - t0);
    };
    const auto leave = [] {
        SetCursorPos(960, 300);
        Sleep(3000);  // the icons shrink back
    };
    int unused = 0, sweep_changes = 0, rest_changes = 0;
    const double sweep = run(true, 10, false, unused);
    leave();
    const double rest = run(false, 5, false, unused);
    run(true, 5, true, sweep_changes);
    leave();
    run(false, 5, true, rest_changes);
    ReleaseDC(nullptr, screen);
    std::printf("pointer sweeping the bar: CPU %.4f s/s (%d changed pictures seen in 5 s); "
                "at rest afterwards: CPU %.4f s/s (%d changed pictures seen in 5 s)\n",
                sweep, sweep_changes, rest, rest_changes);
}

// The slowest answer of a window to WM_NULL, in milliseconds, while config.json reloads that
// change the island's settings keep arriving every 50 ms and "TaskbarCreated" every 700 ms (each
// one's re-hide runs, 600 ms after it, before the next); the median and the 99th percentile of
// the answers are printed beside it under `name` (one slow answer can be the machine's).
double slowest_null_answer_during_reload_storm(UserFolders& folders, HWND target, const char* name) {
    const UINT changed = RegisterWindowMessageW(L"Velmoran.ConfigChanged");
    const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    std::atomic<bool> storming{true};
    const char* part = std::getenv("VELMORAN_BENCH_STORM");
    const bool only_reload = part && std::string(part) == "reload", only_taskbar = part && std::string(part) == "taskbar";
    std::thread storm([&] {
        Config record = Config::defaults();
        record.islandEnabled = true;
        for (int i = 0; storming; ++i) {
            record.islandPosition = i % 2 ? "bottom-center" : "top-center";
            if (!only_taskbar) {
                (void)save_config(folders.config_file(), record);
                PostMessageW(target, changed, 0, 0);
            }
            if (!only_reload && i % 14 == 0) PostMessageW(target, taskbar_created, 0, 0);
            Sleep(50);
        }
    });
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> answers;
    const double until = wall_seconds() + 12;
    while (wall_seconds() < until) {
        DWORD_PTR result = 0;
        QueryPerformanceCounter(&before);
        SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        QueryPerformanceCounter(&after);
        answers.push_back(double(after.QuadPart - before.QuadPart) * 1000.0 / double(frequency.QuadPart));
        Sleep(5);
    }
    storming = false;
    storm.join();
    std::sort(answers.begin(), answers.end());
    if (answers.empty()) return 0;
    std::printf("%s: WM_NULL answers during the storm: p50 %.1f ms, p99 %.1f ms, slowest %.1f ms\n", name,
                answers[answers.size() / 2], answers[answers.size() * 99 / 100], answers.back());
    return answers.back();
}

// The machine's load as Linux reports it (Wine shows the host's files under Z:).
std::string host_load() {
    FILE* f = _wfopen(L"Z:\\proc\\loadavg", L"rb");
    if (!f) return "unknown";
    char line[128] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    std::string text(line, n);
    if (auto end = text.find(' ', text.find(' ', text.find(' ') + 1) + 1); end != std::string::npos) text.resize(end);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return text + " (1, 5, 15 min) on " + std::to_string(info.dwNumberOfProcessors) + " cores";
}

// The floor: a plain window idling in GetMessage, taking the same storm (it ignores the messages),
// shows what answering WM_NULL costs here at all.
double storm_floor(UserFolders& folders) {
    auto plain = start_captured(helper_path(L"plain_window.exe"), {});
    if (!plain) return -1;
    HWND window = nullptr;
    wait_until([&] {
        const auto found = windows_of_class(L"VelmoranPlainWindow", plain->pid());
        if (!found.empty()) window = found.front().hwnd;
        return window != nullptr;
    });
    double slowest = -1;
    if (window) {
        Sleep(2000);
        slowest = slowest_null_answer_during_reload_storm(folders, window, "plain window (floor)");
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (!plain->wait(std::chrono::seconds(10))) plain->terminate();
    return slowest;
}

void print_storm(double dock, double floor) {
    std::printf("dock slowest WM_NULL answer during reloads and TaskbarCreated (island on): %.1f ms "
                "(goal under 50 on a quiet machine, under 200 under load); floor %.1f ms; ratio %.1f; load %s\n",
                dock, floor, floor > 0 ? dock / floor : 0.0, host_load().c_str());
}

std::uint64_t last_write(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The window poll with an application window open and nothing changing: the CPU it costs, and
// whether the record was written again (a poll that finds nothing changed saves nothing).
void window_poll_section(Started& dock, const std::wstring& config_file) {
    HWND open_window = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                                       nullptr, nullptr, nullptr, nullptr);
    Sleep(3000);  // the dock reads it once
    const std::uint64_t written = last_write(config_file);
    double c0 = cpu_seconds(dock.process()), t0 = wall_seconds();
    for (int i = 0; i < 100; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(100);
    }
    double polling = (cpu_seconds(dock.process()) - c0) / (wall_seconds() - t0);
    std::printf("dock CPU seconds per second with the window poll and nothing changing: %.4f; record %s\n", polling,
                last_write(config_file) == written ? "not written again" : "WRITTEN AGAIN");
    if (open_window) DestroyWindow(open_window);
}

}  // namespace

int main(int argc, char** argv) {
    // "storm": only the WM_NULL answers during the reload storm (to compare builds side by side).
    const bool storm_only = argc > 1 && std::string(argv[1]) == "storm";
    UserFolders folders;
    auto dock = start_captured(velmoran_exe(), {});
    if (!dock) return 1;
    if (!wait_until([&] { return windows_of_class(L"VelmoranWindow", dock->pid()).size() == 2; })) {
        stop_dock(*dock);
        std::fprintf(stderr, "the dock did not start\n");
        return 1;
    }
    Sleep(5000);  // start-up work settles
    if (storm_only) {
        const double slowest =
            slowest_null_answer_during_reload_storm(folders, FindWindowW(L"VelmoranWindow", nullptr), "dock");
        stop_dock(*dock);
        if (std::getenv("VELMORAN_BENCH_DOCK_ERR")) std::fprintf(stderr, "%s", dock->err().c_str());
        print_storm(slowest, storm_floor(folders));
        return 0;
    }

    double c0 = cpu_seconds(dock->process()), t0 = wall_seconds();
    Sleep(10000);
    double idle = (cpu_seconds(dock->process()) - c0) / (wall_seconds() - t0);

    UINT message = RegisterWindowMessageW(L"Velmoran.ConfigChanged");
    HWND main = FindWindowW(L"VelmoranWindow", nullptr);
    Config record = Config::defaults();
    c0 = cpu_seconds(dock->process());
    t0 = wall_seconds();
    for (int i = 0; i < 10; ++i) {
        record.autoHide = !record.autoHide;
        (void)save_config(folders.config_file(), record);
        PostMessageW(main, message, 0, 0);
        Sleep(1000);
    }
    double animating = (cpu_seconds(dock->process()) - c0) / (wall_seconds() - t0);
    record.autoHide = false;
    (void)save_config(folders.config_file(), record);
    PostMessageW(main, message, 0, 0);
    Sleep(2000);
    measure_pointer_sweep(*dock);
    const double slowest_null = slowest_null_answer_during_reload_storm(folders, main, "dock");
    window_poll_section(*dock, folders.config_file());
    stop_dock(*dock);
    std::printf("dock CPU seconds per second: idle %.4f, auto-hide spring animating %.4f\n", idle, animating);
    print_storm(slowest_null, storm_floor(folders));
    return 0;
}
