// Benchmark: the CPU time velmoran.exe uses per second while idle, and while its auto-hide
// spring animates (the setting is switched back and forth through the reload message), and
// while the window poll runs with nothing changing.
// Prints the figures; asserts nothing.
#include <cstdint>
#include <cstdio>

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

int main() {
    UserFolders folders;
    auto dock = start_captured(velmoran_exe(), {});
    if (!dock) return 1;
    if (!wait_until([&] { return windows_of_class(L"VelmoranWindow", dock->pid()).size() == 2; })) {
        stop_dock(*dock);
        std::fprintf(stderr, "the dock did not start\n");
        return 1;
    }
    Sleep(5000);  // start-up work settles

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
    window_poll_section(*dock, folders.config_file());
    stop_dock(*dock);
    std::printf("dock CPU seconds per second: idle %.4f, auto-hide spring animating %.4f\n", idle, animating);
    return 0;
}
