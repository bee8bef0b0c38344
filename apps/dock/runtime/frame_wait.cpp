#include "frame_wait.h"

#ifdef VELMORAN_HAVE_COMP
#include "comp/frame_clock.h"

namespace vm {

void wait_for_next_frame() {
    thread_local auto clock = comp::FrameClock::create();
    clock->wait_for_next_frame();
}

}  // namespace vm

#else

#include <windows.h>
#include <dwmapi.h>

#include <chrono>

namespace vm {

namespace {

struct Pacer {
    int timed = 0;
    int quick = 0;
    bool dwm_paces = true;
    HANDLE timer = nullptr;

    void timer_wait() {
        if (!timer) {
            timer = CreateWaitableTimerExW(nullptr, nullptr, 0x2 /* HIGH_RESOLUTION */, TIMER_ALL_ACCESS);
            if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
        if (!timer) {
            Sleep(16);
            return;
        }
        LARGE_INTEGER due;
        due.QuadPart = -166667;  // 16.67 ms in 100 ns units, relative
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) WaitForSingleObject(timer, 100);
        else Sleep(16);
    }
};

}  // namespace

void wait_for_next_frame() {
    thread_local Pacer pacer;
    if (!pacer.dwm_paces) {
        pacer.timer_wait();
        return;
    }
    auto start = std::chrono::steady_clock::now();
    HRESULT hr = DwmFlush();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    bool quick = FAILED(hr) || ms < 2.0;
    if (pacer.timed < 4) {
        ++pacer.timed;
        if (quick) ++pacer.quick;
        if (pacer.timed == 4 && pacer.quick == 4) pacer.dwm_paces = false;
    }
    // A quick flush never paces: wait on the timer too, so the loop never spins.
    if (quick) pacer.timer_wait();
}

}  // namespace vm

#endif
