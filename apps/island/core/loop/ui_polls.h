#pragma once
// The UI thread's polls of system values: their rules (pure, over readings) and the runner
// the render loop calls each pass (ui_polls_win.cpp, over the system's readers).
#include <cstdint>
#include <string>
#include <vector>

#include "state/live_state.h"

struct PowerReading {
    bool onAc = false;
    int percent = 100;  // 255 (unknown) already read as 100
    int secondsRemaining = -1;
};
struct BatteryBaseline {
    bool taken = false;
};
// Applies a battery sample; true when a banner is due (the caller surfaces the island).
bool ApplyBatterySample(BatteryActivity& battery, BatteryBaseline& baseline, const PowerReading& r, double now);

// The display's level (0..100) from its brightness record and the power source.
int BrightnessLevel(bool onAc, std::uint8_t policy, std::uint8_t acLevel, std::uint8_t dcLevel);
struct BrightnessBaseline {
    bool known = false;
    int level = 0;
    bool onAc = false;
};
// True when a banner was raised; a level change that comes with a charger change raises none.
bool ApplyBrightnessSample(BrightnessActivity& activity, BrightnessBaseline& baseline, int level, bool onAc,
                           bool moduleOn, double now);

struct ProcessorTimes {
    std::uint64_t idle = 0, kernel = 0, user = 0;  // kernel includes idle
};
// The busy share between two samples; false when the interval holds no time.
bool ProcessorPercent(const ProcessorTimes& previous, const ProcessorTimes& current, int& percent);
// The free share of a disk; false when the total is 0.
bool DiskFreePercent(std::uint64_t freeBytes, std::uint64_t totalBytes, int& percent);
// Composed frames per second between two samples; false when the count went backwards.
bool FrameRateBetween(std::uint64_t previousFrames, std::uint64_t previousTick, std::uint64_t frames,
                      std::uint64_t tick, int& rate);
// GPU load from the 3D engines' utilisation values.
struct CounterValue {
    std::wstring instance;
    double value = 0;
};
int GpuLoad(const std::vector<CounterValue>& engines);
double SumNetworkValues(const std::vector<CounterValue>& interfaces);

// A window above the island as the topmost check sees it.
struct WindowAbove {
    bool self = false, topmost = true, visible = true, minimised = false, readable = true;
    std::wstring className;
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The windows above the island in order (nearest first): does one cover an eighth of it?
bool IslandCovered(const PixelRect& island, const std::vector<WindowAbove>& above);

// The island is calm: no size spring moving, no page animation lately.
bool IslandCalm(double widthX, double widthV, double widthTarget, double heightX, double heightV,
                double heightTarget, double lastPageAnimation, double now);
