#include "comp/keyframes.h"

#include <algorithm>
#include <cmath>

namespace vm::comp {

namespace {

// x(t) or y(t) of a cubic Bézier from 0 to 1 with control values a and b.
double bezier(double t, double a, double b) {
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezier_slope(double t, double a, double b) {
    double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

}  // namespace

float Easing::apply(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    if (linear) return t;
    // Solve x(s) = t for s (Newton, then bisection when the slope is flat), return y(s).
    double s = t;
    for (int i = 0; i < 8; ++i) {
        double err = bezier(s, p1.x, p2.x) - t;
        if (std::abs(err) < 1e-7) break;
        double d = bezier_slope(s, p1.x, p2.x);
        if (std::abs(d) < 1e-6) break;
        s = std::clamp(s - err / d, 0.0, 1.0);
    }
    if (std::abs(bezier(s, p1.x, p2.x) - t) > 1e-5) {
        double lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i) {
            s = (lo + hi) / 2;
            if (bezier(s, p1.x, p2.x) < t) lo = s; else hi = s;
        }
    }
    return static_cast<float>(bezier(s, p1.y, p2.y));
}

void ScalarKeyFrames::insert(float progress, float value, Easing easing) {
    progress = std::clamp(progress, 0.0f, 1.0f);
    auto it = std::lower_bound(keys.begin(), keys.end(), progress,
                               [](const ScalarKeyFrame& k, float p) { return k.progress < p; });
    if (it != keys.end() && it->progress == progress) {
        *it = {progress, value, easing};
    } else {
        keys.insert(it, {progress, value, easing});
    }
}

float ScalarKeyFrames::sample_progress(float p, float start_value) const {
    if (keys.empty()) return start_value;
    p = std::clamp(p, 0.0f, 1.0f);
    ScalarKeyFrame prev{0, start_value, {}};
    for (const auto& k : keys) {
        if (p <= k.progress) {
            if (k.progress <= prev.progress) return k.value;
            float local = (p - prev.progress) / (k.progress - prev.progress);
            float e = k.easing.apply(local);
            return prev.value + (k.value - prev.value) * e;
        }
        prev = k;
    }
    return keys.back().value;  // past the last key: it holds
}

bool ScalarKeyFrames::finished(Duration elapsed) const {
    if (iteration_count < 1) return false;
    return elapsed.count() >= duration.count() * static_cast<int64_t>(iteration_count);
}

float ScalarKeyFrames::sample(Duration elapsed, float start_value) const {
    if (duration.count() <= 0) return sample_progress(1, start_value);
    if (elapsed.count() <= 0) return sample_progress(0, start_value);
    if (finished(elapsed)) return sample_progress(1, start_value);
    int64_t within = elapsed.count() % duration.count();
    // The end of an iteration shows the last key, the next one starts again from the first.
    float p = static_cast<float>(static_cast<double>(within) / static_cast<double>(duration.count()));
    return sample_progress(p, start_value);
}

}  // namespace vm::comp
