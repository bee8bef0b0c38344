// By hand under Wine: the cost of one panel frame (paint and present) against a present of an
// empty bitmap of the same size, and that a panel left open and still draws no frames.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "base/win.h"
#include "panel/panel_window.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_services.h"

using namespace vm;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps the thread's messages flowing for the given time, so timers and window messages are
// handled as they would be in a running program. The short sleep avoids a busy loop and lets the
// wait overrun slightly.
void pump_for(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
}

// Returns the mean time of one round in milliseconds. Creating and freeing the bitmap and its
// contexts is inside the timing, while creating the window is not.
double empty_present_ms(int width, int height, int rounds) {
    HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0,
                             width, height, nullptr, nullptr, nullptr, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP dib = vm::create_top_down_dib(memory, width, height, &bits);
        HGDIOBJ old = SelectObject(memory, dib);
        POINT dst{0, 0}, src{0, 0};
        SIZE size{width, height};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(w, screen, &dst, &size, memory, &src, 0, &blend, ULW_ALPHA);
        // The bitmap must leave the context before it can be deleted. Freeing everything each
        // round keeps handles from piling up over the rounds.
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    DestroyWindow(w);
    return ms;
}

}  // namespace

int wmain() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dock_globals().ui_language = 2;
    constexpr int kRounds = 200;
    const std::uint8_t pages[] = {0, 1, 2, 3};
    // Each pass ends by hiding the panel, so the next toggle opens a page instead of switching
    // from one that is still shown.
    for (std::uint8_t page : pages) {
        if (!toggle_panel(page, PointI{960, 1000}, 0, 0)) {
            std::printf("panel could not open\n");
            return 1;
        }
        pump_for(std::chrono::milliseconds(400));  // past the opening animation
        auto view = panel_view_copy();
        // Adds 28 pixels of shadow on each side, so the empty present moves as many pixels as the
        // panel's window.
        const int w = view->panel_rect.width() + 56, h = view->panel_rect.height() + 56;
        // Taken as a difference around one second of handled messages. It must be read before the
        // timed loop, which presents frames itself.
        const std::size_t still_before = panel_frames_presented();
        pump_for(std::chrono::milliseconds(1000));
        const std::size_t still = panel_frames_presented() - still_before;
        const auto start = Clock::now();
        // Calls the present directly without handling messages between frames, so the mean holds
        // no waiting time.
        for (int i = 0; i < kRounds; ++i) present_panel(panel_window());
        const double frame = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
        const double empty = empty_present_ms(w, h, kRounds);
        std::printf("page %u (%dx%d): panel frame %.3f ms, empty present %.3f ms, frames while still: %zu\n",
                    unsigned(page), w, h, frame, empty, still);
        hide_panel();
    }
    return 0;
}
