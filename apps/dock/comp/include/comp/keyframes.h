#pragma once
// Scalar key-frame animation as values: normalised keys with easing, duration and iterations.
// Pure logic; the compositor samples it once per frame.
#include <optional>
#include <vector>

#include "comp/types.h"

namespace vm::comp {

// Linear when no control points are given; otherwise a cubic Bézier from (0,0) to (1,1).
struct Easing {
    bool linear = true;
    Vec2 p1{}, p2{};

    static Easing make_linear() { return {}; }
    static Easing cubic_bezier(Vec2 p1, Vec2 p2) { return {false, p1, p2}; }
    // Eased progress for time progress t in [0, 1].
    float apply(float t) const;
    friend bool operator==(const Easing&, const Easing&) = default;
};

struct ScalarKeyFrame {
    float progress = 0;  // normalised 0..1
    float value = 0;
    Easing easing;       // shapes the segment that ends at this key
};

// Iteration count below 1 runs forever.
struct ScalarKeyFrames {
    std::vector<ScalarKeyFrame> keys;  // kept sorted by progress
    Duration duration = from_seconds(1);
    int iteration_count = 1;

    // A key at the same progress as an existing one replaces it.
    void insert(float progress, float value, Easing easing = {});

    // Value at elapsed time since start; start_value fills in for a missing key at 0.
    float sample(Duration elapsed, float start_value) const;
    // Value within one iteration at normalised progress p (0..1).
    float sample_progress(float p, float start_value) const;
    bool finished(Duration elapsed) const;
};

}  // namespace vm::comp
