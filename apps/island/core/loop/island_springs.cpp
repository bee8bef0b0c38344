/*
 * Moves the pill's size, show offset and volume level towards their targets as damped springs. The
 * caller sets the size targets, turns elapsed time into dt with SpringTimeStep and calls Step once
 * a pass; Moving and Animating then tell how much motion is left. A spring that comes close enough
 * is put exactly on its target, so the motion ends.
 */
#include "loop/island_springs.h"

#include <algorithm>
#include <cmath>

namespace {

void Integrate(Spring& s, double dt, double k, double c) {
    double remaining = dt;
    while (remaining > 1e-12) {
        double h = std::min(remaining, 0.0005);
        // Velocity is updated before position, and the position uses the new velocity; together
        // with the short sub-steps this keeps stiff springs stable. A 16 ms pass takes 32 of them.
        s.v += (-k * (s.x - s.target) - c * s.v) * h;
        s.x += s.v * h;
        remaining -= h;
    }
}

bool FineMoving(const Spring& s) { return std::fabs(s.v) >= 0.01 || std::fabs(s.x - s.target) >= 0.01; }

void SettleSize(Spring& s) {
    bool moving = FineMoving(s);
    if (!moving) s.x = s.target;
    // A size that swings below zero loses its speed, so it is pulled back from rest instead of
    // sinking further.
    if (!moving || s.x < 0) s.v = 0;
}

void SizeStep(Spring& s, double dt, double stiff, double damp) {
    double k, c;
    // Growing is underdamped and overshoots a little, while shrinking is close to critical
    // damping. The pair is chosen once a pass, so a pill past its larger target returns with the
    // shrinking pair.
    if (s.target > s.x) { k = 380 * stiff; c = 26 * damp; }
    else if (s.target < s.x) { k = 200 * stiff; c = 28 * damp; }
    else { k = 280 * stiff; c = 24 * damp; }
    Integrate(s, dt, k, c);
    SettleSize(s);
}

}  // namespace

// After a 2 s stall, a pass at speed 1 still advances only 50 ms.
double SpringTimeStep(double elapsed, double speed) { return std::clamp(elapsed, 0.001, 0.05) * speed; }

void IslandSprings::Init(double scale, bool hiddenWhenIdle) {
    width = {hiddenWhenIdle ? 0 : 120 * scale, 0, hiddenWhenIdle ? 0 : 120 * scale};
    height = {hiddenWhenIdle ? 0 : 36 * scale, 0, hiddenWhenIdle ? 0 : 36 * scale};
    show = volume = Spring{};
}

void IslandSprings::Step(double dt, int style, bool volumeActive, double volumeTarget, double latestVolume) {
    if (dt <= 0) return;
    double d = 1.0, st = 1.0;
    switch (style) {
        case 0: d = 1.35; break;
        case 2: d = 0.7; st = 1.1; break;
        case 3: d = 1.25; st = 1.5; break;
        default: break;
    }
    SizeStep(width, dt, st, d);
    SizeStep(height, dt, st, d);
    Integrate(show, dt, 280 * st, 24 * d);
    show.target = 0;
    if (std::fabs(show.x) < 0.01 && std::fabs(show.v) < 0.01) show.x = show.v = 0;
    if (volumeActive) {
        volume.target = volumeTarget;
        Integrate(volume, dt, 520, 46);
        if (!FineMoving(volume)) { volume.x = volume.target; volume.v = 0; }
    } else {
        // While inactive the level follows the latest volume without motion, so the next animation
        // starts from there.
        volume = {latestVolume, 0, latestVolume};
    }
}

// The volume spring is left as it is, so Moving can still be true afterwards.
void IslandSprings::Snap() {
    width.x = width.target; width.v = 0;
    height.x = height.target; height.v = 0;
    show.x = show.v = 0;
}

bool IslandSprings::Moving() const {
    return FineMoving(width) || FineMoving(height) || std::fabs(show.x) >= 0.01 || std::fabs(show.v) >= 0.01 ||
           FineMoving(volume);
}

bool IslandSprings::Animating() const {
    // A width 0.2 px from its target at low speed still counts as moving but no longer as
    // animating.
    auto coarse = [](const Spring& s) { return std::fabs(s.x - s.target) > 0.5 || std::fabs(s.v) > 0.5; };
    return coarse(width) || (FineMoving(height) && coarse(height)) || std::fabs(show.x) > 0.5 ||
           std::fabs(show.v) > 0.5 || (FineMoving(volume) && coarse(volume));
}
