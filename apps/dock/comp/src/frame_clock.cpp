// The frame clock on the system: DwmFlush, the performance counter and a high-resolution
// waitable timer. Without the high-resolution flag (before Windows 10 1803) a plain waitable
// timer serves; without any timer, Sleep.
#include "comp/frame_clock.h"

#include <dwmapi.h>

#include <cmath>

namespace vm::comp {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// A null monitor, or one whose details can't be read, leaves device null, for which
// EnumDisplaySettingsW answers with the current display. A reported frequency of 0 or 1 stands for
// the hardware's default rate, not a real one, so it gives 60 as a failed call does. The result is
// therefore above 1, and refresh_period() can divide by it.
double monitor_refresh_hz(HMONITOR monitor) {
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    const wchar_t* device = nullptr;
    if (monitor && GetMonitorInfoW(monitor, &mi)) device = mi.szDevice;
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    if (EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &dm) && dm.dmDisplayFrequency > 1) {
        return static_cast<double>(dm.dmDisplayFrequency);
    }
    return 60;
}

namespace {

class SystemTimeSource : public FrameTimeSource {
public:
    // The refresh rate is read once here; refresh_period() keeps answering with it.
    explicit SystemTimeSource(HMONITOR monitor) : hz_(monitor_refresh_hz(monitor)) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        freq_ = static_cast<double>(f.QuadPart);
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    ~SystemTimeSource() override {
        if (timer_) CloseHandle(timer_);
    }
    double now() override {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        return static_cast<double>(c.QuadPart) / freq_;
    }
    // Blocks until the compositor's next present. A failure while FramePacer is still probing
    // makes it choose the timer for good.
    bool flush() override { return SUCCEEDED(DwmFlush()); }
    void wait_until(double when) override {
        double wait = when - now();
        if (wait <= 0) return;
        if (timer_) {
            LARGE_INTEGER due;
            // A negative due time counts from now: 0.5 s becomes -5000000. Rounding up keeps the
            // timer from firing before the tick.
            due.QuadPart = -static_cast<LONGLONG>(std::ceil(wait * 1e7));  // relative, 100 ns
            if (SetWaitableTimerEx(timer_, &due, 0, nullptr, nullptr, nullptr, 0)) {
                // The timeout only bounds the wait should the timer not fire: 0.5 s allows 600 ms.
                WaitForSingleObject(timer_, static_cast<DWORD>(wait * 1000) + 100);
                return;
            }
        }
        // Reached without a timer or when setting it failed; part of a millisecond counts as a
        // whole one.
        Sleep(static_cast<DWORD>(std::ceil(wait * 1000)));
    }
    double refresh_period() override { return 1.0 / hz_; }

private:
    double hz_;
    double freq_ = 1;
    HANDLE timer_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameClock> FrameClock::create(HMONITOR monitor) {
    if (!monitor) monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    std::unique_ptr<FrameClock> c(new FrameClock());
    // The source comes first because the pacer is built on it and reads its time through it.
    c->source_ = std::make_unique<SystemTimeSource>(monitor);
    c->pacer_ = std::make_unique<FramePacer>(*c->source_);
    return c;
}

FrameClock::~FrameClock() = default;

void FrameClock::wait_for_next_frame() { pacer_->wait_for_next_frame(); }

PacingMode FrameClock::mode() const { return pacer_->mode(); }

}  // namespace vm::comp
