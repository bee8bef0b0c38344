#pragma once
// Critically damped springs that drive the dock's hide, magnification and reveal amounts.
// Pure, no windows.h.

namespace vm {

struct Spring {
    float value = 0;
    float velocity = 0;
    float target = 0;
    float omega = 0;

    bool at_rest() const { return value == target && velocity == 0; }
    // Puts the spring at rest on its target.
    void jump() { value = target; velocity = 0; }
};

inline constexpr float kHideOmega = 24, kMagnifyOmega = 28, kRevealOmega = 40;

// Exact step of a critically damped spring by t seconds; it settles when close enough.
void step_spring(Spring& s, float t);

// Frame time: elapsed seconds (0 when the clock went backwards) scaled by the animation speed
// in percent, clamped to 50..200.
float frame_seconds(double elapsed_seconds, unsigned animation_speed);

}  // namespace vm
