#include "comp/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace vm::comp {

double next_tick(double origin, double period, double now) {
    if (!(period > 0)) period = 1.0 / 60;
    double n = std::floor((now - origin) / period + 1e-9) + 1;
    double t = origin + n * period;
    // A tick less than half a millisecond away has in effect come; wait for the one after.
    if (t - now < 0.0005) t += period;
    return t;
}

void FramePacer::wait_for_tick() {
    double now = src_.now();
    double period = src_.refresh_period();
    if (!(period > 0)) period = 1.0 / 60;
    if (!have_grid_) {
        grid_origin_ = now;
        have_grid_ = true;
    }
    src_.wait_until(next_tick(grid_origin_, period, now));
}

void FramePacer::wait_for_next_frame() {
    if (mode_ == PacingMode::Timer) {
        wait_for_tick();
        return;
    }
    double before = src_.now();
    bool ok = src_.flush();
    double took = src_.now() - before;
    bool quick = !ok || took < quick_flush;
    if (mode_ == PacingMode::Probing) {
        ++probes_;
        if (!ok) failed_probe_ = true;
        if (quick) ++quick_probes_;
        if (probes_ >= probe_frames) {
            // One wait that really waited may be luck; most of them must.
            mode_ = (failed_probe_ || quick_probes_ * 2 > probes_) ? PacingMode::Timer : PacingMode::Flush;
        }
    }
    if (quick) wait_for_tick();
}

}  // namespace vm::comp
