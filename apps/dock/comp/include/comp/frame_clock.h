#pragma once
// The dock loop's frame clock on the real system: DwmFlush, or a high-resolution waitable
// timer on the monitor's refresh where DwmFlush does not wait (see frame_pacer.h).
#include <windows.h>

#include <memory>

#include "comp/frame_pacer.h"

namespace vm::comp {

class FrameClock {
public:
    // monitor: whose refresh rate paces the timer; the primary monitor when null.
    static std::unique_ptr<FrameClock> create(HMONITOR monitor = nullptr);
    ~FrameClock();
    void wait_for_next_frame();
    PacingMode mode() const;

private:
    FrameClock() = default;
    std::unique_ptr<FrameTimeSource> source_;
    std::unique_ptr<FramePacer> pacer_;
};

// Refresh rate of a monitor in Hz; 0 or 1 (unknown, as under Wine) counts as 60.
double monitor_refresh_hz(HMONITOR monitor);

}  // namespace vm::comp
