/*
 * Turns pointer positions, wheel deltas and ticks into page steps and list scrolling. Both wheel
 * machines add deltas until they reach a full notch of 120 and drop a partial sum when the
 * direction reverses. Negative wheel deltas mean next page or further down.
 */
#include "input/gestures.h"

#include <algorithm>
#include <cstdlib>

int SwipeDirection(std::uint64_t pressTick, std::uint64_t now, int ox, int oy, int x, int y) {
    // The order check precedes the subtraction because unsigned ticks would wrap.
    if (pressTick == 0 || now < pressTick || now - pressTick > 499) return 0;
    const int dx = x - ox, dy = y - oy;
    // The longer axis decides, horizontal on a tie: dx -60 with dy 30 gives -60, hence +1.
    const int d = std::abs(dy) <= std::abs(dx) ? dx : dy;
    if (std::abs(d) <= 40) return 0;
    return d <= 0 ? 1 : -1;
}

std::uint64_t MessageArrivalTick(std::uint32_t messageTime, std::uint64_t nowTick) {
    // Signed: a stamp may run a little ahead of a coarse tick, and the gaps between stamps must
    // stay exact.
    const std::int64_t age = std::int32_t(std::uint32_t(nowTick) - messageTime);
    // An age beyond the clock's own value would wrap below zero.
    if (age > 0 && std::uint64_t(age) > nowTick) return 0;
    return std::uint64_t(std::int64_t(nowTick) - age);
}

int WheelPager::Step(int delta, std::uint64_t now) {
    if (delta == 0) return 0;
    // Never lets time run backwards, which would wrap the gaps below.
    now = std::max({now, lastWheel, lastSwitch});
    if (now - lastWheel > 220 || (accumulator != 0 && (accumulator > 0) != (delta > 0))) accumulator = 0;
    lastWheel = now;
    accumulator += delta;
    if (std::abs(accumulator) < 120) return 0;
    const std::uint64_t gap = std::abs(delta) < 120 ? 200 : 85;
    if (everSwitched && now - lastSwitch < gap) {
        // Too soon after a page turn: holds one notch, so the next delta in this direction can
        // turn the page once the gap has passed, but a burst cannot store several.
        accumulator = accumulator > 0 ? 120 : -120;
        return 0;
    }
    lastSwitch = now;
    everSwitched = true;
    const int page = accumulator <= 0 ? 1 : -1;
    accumulator = 0;
    return page;
}

TrayWheel::Result TrayWheel::Step(int delta, std::uint64_t now, int n, int& scroll) {
    const int max = std::max(n - 3, 0);
    const int s = std::clamp(scroll, 0, max);
    const bool down = delta <= 0;
    const bool canMove = down ? s < max : s > 0;
    if (!canMove) {
        // Swallowed messages renew the tick, so a continuous spin stays at the end; paging needs a
        // pause of 300 ms.
        if (seen && now - lastTick <= 299) {
            lastTick = now;
            return Result::Swallowed;
        }
        accumulator = 0;
        return Result::Pass;
    }
    lastTick = now;
    seen = true;
    if (accumulator != 0 && (accumulator > 0) != (delta > 0)) accumulator = 0;
    accumulator += delta;
    if (std::abs(accumulator) >= 120) {
        const int steps = std::abs(accumulator) / 120;
        // Keeps the remainder: 300 scrolls two steps and leaves 60.
        accumulator = accumulator > 0 ? accumulator - steps * 120 : accumulator + steps * 120;
        scroll = std::clamp(down ? s + steps : s - steps, 0, max);
    }
    return Result::Scrolled;
}
