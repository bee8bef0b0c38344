// Starts one program for the dock-wide benchmark (tools/dock-wide-bench.sh) and keeps it running
// while the script reads its Linux process from /proc:
//   wide_bench_launch.exe dock|plain|<program path> <stop file>
// "dock" is velmoran.exe with scratch user folders (island on), "plain" the plain window. For
// those two it prints "first_frame_ms <ms>": from the start of the process to the first change of
// the bottom rows of the screen, where both draw. For the dock then "visual <left> <top> <width>
// <height>" (its picture's window) and "bar <left> <top> <right> <bottom>" (its input window at
// rest), or "missing <why>" when it did not find them. Then "ready". Each time "<stop file>.frames"
// appears it prints "frames <n> <ms>" (the bar's frames on the screen so far, asked through the
// dock's VELMORAN_TEST_FRAME_COUNT switch, and the launcher's clock) and "windows <visual> <bubble>"
// (the handles of the visual window and of the name bubble's window, 0x0 while it has none, as
// Wine's traces print them) and removes it. Once <stop file> exists (or after ten minutes) it
// closes the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/win.h"
#include "config/config.h"
#include "support/dock_program.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/wait.h"

using namespace vm;
using namespace vm::test;

namespace {

// The bottom rows of the screen, read in one blit.
class BottomRows {
public:
    BottomRows() : width_(GetSystemMetrics(SM_CXSCREEN)), height_(130), top_(GetSystemMetrics(SM_CYSCREEN) - 130) {
        screen_ = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen_);
        bitmap_ = vm::create_top_down_dib(memory_, width_, height_, &bits_);
        SelectObject(memory_, bitmap_);
    }
    ~BottomRows() {
        DeleteDC(memory_);
        DeleteObject(bitmap_);
        ReleaseDC(nullptr, screen_);
    }
    std::vector<unsigned char> read() {
        BitBlt(memory_, 0, 0, width_, height_, screen_, 0, top_, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const unsigned char*>(bits_);
        return {p, p + std::size_t(width_) * height_ * 4};
    }

private:
    int width_, height_, top_;
    HDC screen_ = nullptr, memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
};

double now_ms() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

void close_windows_of(DWORD pid) {
    struct Target {
        DWORD pid;
    } target{pid};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == reinterpret_cast<Target*>(lp)->pid) PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&target));
}

// A window handle as Wine's traces print it.
unsigned long long handle_number(HWND h) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(h));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wide_bench_launch dock|plain|<program> <stop file>\n");
        return 2;
    }
    const std::string arg = argv[1];
    const std::wstring what(arg.begin(), arg.end());
    const std::string stop_arg = argv[2];
    const std::wstring stop_file(stop_arg.begin(), stop_arg.end());
    const bool dock = what == L"dock", plain = what == L"plain";
    UserFolders folders;
    const std::wstring exe = dock ? velmoran_exe() : plain ? helper_path(L"plain_window.exe") : what;

    BottomRows rows;
    const std::vector<unsigned char> before = rows.read();
    const double start = now_ms();
    auto program = start_captured(exe, {});
    if (!program) {
        std::fprintf(stderr, "could not start the program\n");
        return 1;
    }
    if (dock || plain) {
        double first = -1;
        while (now_ms() - start < 60000 && WaitForSingleObject(program->process(), 0) == WAIT_TIMEOUT) {
            if (rows.read() != before) {
                first = now_ms() - start;
                break;
            }
            Sleep(2);
        }
        std::printf("first_frame_ms %.1f\n", first);
    }
    HWND visual = nullptr, input = nullptr;
    std::string missing;
    if (dock) {
        const bool found =
            wait_until([&] { return windows_of_class(L"VelmoranWindow", program->pid()).size() == 2; });
        const auto windows = windows_of_class(L"VelmoranWindow", program->pid());
        if (found)
            for (const WindowInfo& w : windows) (w.ex_style & WS_EX_LAYERED ? visual : input) = w.hwnd;
        if (!visual || !input) {
            DWORD code = 0;
            GetExitCodeProcess(program->process(), &code);
            missing = std::to_string(windows.size()) + " windows of the dock's class after 60 s, " +
                      (code == STILL_ACTIVE ? "the dock running" : "the dock ended with " + std::to_string(code));
        }
    }
    if (visual && input) {
        RECT v{}, b{};
        // The first frame places the windows, the input window after the picture's: wait until
        // both have their size (an input window read too early gave an empty bar, and a sweep
        // that missed the dock).
        const bool placed = wait_until([&] {
            return GetWindowRect(visual, &v) && v.right > v.left && IsWindowVisible(visual) && GetWindowRect(input, &b) &&
                   b.right > b.left && b.bottom > b.top;
        });
        if (placed)
            std::printf("visual %ld %ld %ld %ld\nbar %ld %ld %ld %ld\n", v.left, v.top, v.right - v.left,
                        v.bottom - v.top, b.left, b.top, b.right, b.bottom);
        else
            missing = "the dock's windows not placed after 60 s (visual " + std::to_string(v.right - v.left) + "x" +
                      std::to_string(v.bottom - v.top) + (IsWindowVisible(visual) ? " shown" : " hidden") +
                      ", input " + std::to_string(b.right - b.left) + "x" + std::to_string(b.bottom - b.top) + ")";
    }
    if (!missing.empty()) std::printf("missing %s\n", missing.c_str());
    // The dock's lines come before it: a script that waits for it reads them all.
    std::printf("ready\n");
    std::fflush(stdout);
    const UINT frames_message = RegisterWindowMessageW(L"Velmoran.TestFramesShown");
    const std::wstring frames_file = stop_file + L".frames";
    // The launcher's own polling is not measured: the script reads the program's process only.
    for (int i = 0; i < 6000 && GetFileAttributesW(stop_file.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        if (input && GetFileAttributesW(frames_file.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DWORD_PTR n = 0;
            SendMessageTimeoutW(input, frames_message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &n);
            std::printf("frames %llu %.1f\n", static_cast<unsigned long long>(n), now_ms());
            const auto bubble = windows_of_class(L"VelmoranNameBubble", program->pid());
            std::printf("windows 0x%llx 0x%llx\n", handle_number(visual),
                        handle_number(bubble.empty() ? nullptr : bubble.front().hwnd));
            std::fflush(stdout);
            DeleteFileW(frames_file.c_str());
        }
        Sleep(100);
    }
    if (dock) stop_dock(*program);
    else {
        close_windows_of(program->pid());
        if (!program->wait(std::chrono::seconds(10))) program->terminate();
    }
    return 0;
}
