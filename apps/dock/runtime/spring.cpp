/*
 * Advances a spring by the closed formula for critical damping, so long frames stay stable, and
 * converts elapsed time into the step length.
 */
#include "runtime/spring.h"

#include <algorithm>
#include <cmath>

namespace vm {

void step_spring(Spring& s, float t) {
    float d = s.value - s.target;
    float c = d * s.omega + s.velocity;
    float e = std::exp(-s.omega * t);
    float dt = (d + c * t) * e;
    float v = (c - (d + c * t) * s.omega) * e;
    // Both must be small: a spring crossing its target has no offset but still moves.
    if (std::fabs(dt) < 0.001f && std::fabs(v) < 0.01f) {
        s.value = s.target;
        s.velocity = 0;
        return;
    }
    s.value = s.target + dt;
    s.velocity = v;
}

float frame_seconds(double elapsed_seconds, unsigned animation_speed) {
    if (!(elapsed_seconds > 0)) return 0;
    double speed = std::clamp(animation_speed, 50u, 200u) / 100.0;
    return static_cast<float>(elapsed_seconds * speed);
}

}  // namespace vm
