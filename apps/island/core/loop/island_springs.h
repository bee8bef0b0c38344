#pragma once
// The size, show and volume springs (pure). They integrate in double precision: with
// float state and 0.5 ms sub-steps a pill near 380 px never registers the last tiny steps
// and would never settle.

struct Spring {
    double x = 0, v = 0, target = 0;
};

struct IslandSprings {
    Spring width, height, show, volume;

    void Init(double scale, bool hiddenWhenIdle);
    // One pass: `dt` already clamped and multiplied by the speed factor.
    void Step(double dt, int animationStyle, bool volumeActive, double volumeTarget, double latestVolume);
    void Snap();
    void RestartShow() { show.x = -6; show.v = 0; }
    // Moving by the fine thresholds (repaint decision).
    bool Moving() const;
    // Animating by the coarse thresholds (frame rate choice).
    bool Animating() const;
    double DrawWidth() const { return width.x > 0 ? width.x : 0; }
    double DrawHeight() const { return height.x > 0 ? height.x : 0; }
};

// dt of a pass from the time since the last pass (seconds) and the speed factor.
double SpringTimeStep(double elapsed, double speed);
