#pragma once
// The mouse's small state machines: swipes, wheel paging and tray-list scrolling (pure; ticks
// in milliseconds are handed in).
#include <cstdint>

// +1 next page (left or up), -1 previous, 0 no swipe. `pressTick` 0 when no press is pending.
int SwipeDirection(std::uint64_t pressTick, std::uint64_t nowTick, int originX, int originY, int x, int y);

// The 64-bit tick at which a message stamped `messageTime` (GetMessageTime: the low 32 bits of
// the same millisecond clock) arrived, read at `nowTick`. A slow frame can hold wheel messages
// back, so the gaps between them are taken from their own stamps, not from when they are handled.
std::uint64_t MessageArrivalTick(std::uint32_t messageTime, std::uint64_t nowTick);

// Wheel paging: returns +1 (next page), -1 (previous) or 0. Ticks are the messages' arrivals; one
// stamped before the previous message counts as arriving with it.
struct WheelPager {
    int accumulator = 0;
    std::uint64_t lastWheel = 0, lastSwitch = 0;
    bool everSwitched = false;
    int Step(int delta, std::uint64_t now);
};

// Scrolling of the tray list by the wheel.
struct TrayWheel {
    int accumulator = 0;
    std::uint64_t lastTick = 0;
    bool seen = false;
    // Outcome of one wheel message over the list: the new scroll, or that the message was
    // swallowed at an end, or that it goes on to paging.
    enum class Result { Scrolled, Swallowed, Pass };
    Result Step(int delta, std::uint64_t now, int count, int& scroll);
};

// The seek drag sends at most one seek per 0.15 s.
inline bool SeekDue(double now, double lastSeekTime) { return now - lastSeekTime >= 0.15; }
