// Benchmark: the CPU time velmoran.exe uses per second while idle, and while its auto-hide
// spring animates (the setting is switched back and forth through the reload message).
// Prints the figures; asserts nothing.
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
    stop_dock(*dock);
    std::printf("dock CPU seconds per second: idle %.4f, auto-hide spring animating %.4f\n", idle, animating);
    return 0;
}
