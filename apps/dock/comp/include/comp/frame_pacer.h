#pragma once
// Frame pacing as logic over an injected time source (no windows.h).
// The dock waits for the next composition frame with DwmFlush. Where DwmFlush fails or
// returns at once (as under Wine) frames wait for the next tick of the monitor's refresh on a
// timer instead. A quick flush is always followed by a timer wait, so the loop never spins.
#include <cstdint>

namespace vm::comp {

class FrameTimeSource {
public:
    virtual ~FrameTimeSource() = default;
    virtual double now() = 0;                 // seconds, monotonic
    virtual bool flush() = 0;                 // DwmFlush; false when it failed
    virtual void wait_until(double when) = 0; // high-resolution timer wait
    virtual double refresh_period() = 0;      // seconds per refresh of the monitor
};

enum class PacingMode { Probing, Flush, Timer };

class FramePacer {
public:
    static constexpr int probe_frames = 4;
    static constexpr double quick_flush = 0.002;  // a flush shorter than this did not wait

    explicit FramePacer(FrameTimeSource& source) : src_(source) {}

    // Blocks until the next frame should be drawn.
    void wait_for_next_frame();
    PacingMode mode() const { return mode_; }

private:
    void wait_for_tick();

    FrameTimeSource& src_;
    PacingMode mode_ = PacingMode::Probing;
    int probes_ = 0;
    int quick_probes_ = 0;
    bool failed_probe_ = false;
    double grid_origin_ = 0;
    bool have_grid_ = false;
};

// Next tick of a refresh grid strictly after now (half a millisecond of slack counts as now).
double next_tick(double origin, double period, double now);

}  // namespace vm::comp
