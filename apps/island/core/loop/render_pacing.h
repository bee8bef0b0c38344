#pragma once
// Frame rate, bitmap capacity, dirty rectangles and the repaint signature of the render loop
// (pure).
#include <cstdint>
#include <string>

#include "loop/island_geometry.h"

// Frames per second: the configured rate when at least 1, else the monitor's refresh
// (60 when unknown); at most 1000, below 31 becomes 30.
int ChooseFrameRate(int targetFps, int refreshHz);
// The DIB grows in steps of 64 x 32 with one spare step.
void BitmapCapacity(int width, int height, int& capacityWidth, int& capacityHeight);
// The pill's area with its margins, clipped to the window.
IslandRectI ContentRect(float pillLeft, float pillTop, float pillRight, float pillBottom, int width, int height);
IslandRectI UnionRect(const IslandRectI& a, const IslandRectI& b);
// Constant alpha of the window for a pill opacity.
std::uint8_t WindowAlpha(float opacity);

// When the render loop asks the system where the cursor is. Without a stamp of the last input:
// every pass. With one: for a moment after it changes (it may change before the move lands),
// and at least every half second for moves it does not show.
struct CursorPoll {
    static constexpr double kAfterInput = 0.1, kSafetyNet = 0.5;
    std::uint64_t stamp = 0;
    double changedAt = -1e9, readAt = -1e9;
    bool Due(bool stampKnown, std::uint64_t inputStamp, double now);
};

// What a painted frame showed; a change repaints.
struct ContentSignature {
    std::uint64_t thumbnailId = 0, iconId = 0;
    std::wstring mediaTitle;
    bool mediaPlaying = false;
    std::uint64_t notificationIconId = 0, clipboardIconId = 0;
    int volumeLevel = 0;
    bool volumeMuted = false;
    int brightness = 0, batteryPercent = 0;
    bool batteryAc = false;
    int progress = 0;
    int cpu = -1, memoryLoad = -1, disk = -1;
    int minute = -1, second = -1;
    bool operator==(const ContentSignature&) const = default;
};
