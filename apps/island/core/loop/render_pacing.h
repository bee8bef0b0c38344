#pragma once
// Frame rate, bitmap capacity, dirty rectangles and the repaint signature of the render loop
// (pure).
#include <cstdint>
#include <string>

#include "island_kinds.h"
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
// The stamp itself is a server call under Wine, as dear as the pass's wait: over the island and
// for a moment after input it is read every pass, with the pointer away every 0.1 s (well
// inside the system's own hover time of 0.4 s).
struct CursorPoll {
    static constexpr double kAfterInput = 0.1, kSafetyNet = 0.5, kStampAway = 0.1;
    std::uint64_t stamp = 0;
    double changedAt = -1e9, readAt = -1e9, stampReadAt = -1e9;
    bool StampDue(bool hovered, double now);
    // StampDue's answer, leaving the poll as it is.
    bool StampWouldBeDue(bool hovered, double now) const;
    bool Due(bool stampKnown, std::uint64_t inputStamp, double now);
};

// What a resting island's passes compare: the release counts of the live state and of the
// settings, and the flags and values other threads set.
struct RestWatch {
    // The bits of `flags` for the two flags that ask for a pass; the other flags follow them.
    static constexpr std::uint32_t kRepaint = 1u << 0, kAudioDeviceChanged = 1u << 1;
    static constexpr int kFirstOtherFlag = 2;
    std::uint64_t liveSeen = 0, settingsSeen = 0;
    std::uint32_t flags = 0;
    double visibleUntil = 0;
    int pillOpacityOverride = 0, refreshOverride = 0;
    bool operator==(const RestWatch&) const = default;
};
// What a full pass read of other threads' work: the live state's release count as it copied the
// record, and the settings as RefreshSettingsSnapshot keeps them (their release count + 1, 0
// before the first copy).
struct PassSaw {
    std::uint64_t liveSeen = 0, settingsMark = 0;
};
// Whether a full pass that is otherwise at rest may rest on `copy`, the one copy of what it
// watches taken as it ends: nothing was released after the pass read it and neither flag asks
// for a pass. The copy itself becomes the baseline, so a write that lands before it is seen
// here and one that lands after it differs from it: no change is ever the baseline of a rest.
bool EndsAtRest(const RestWatch& copy, const PassSaw& saw);
// A still island's pass after a wait that timed out: when a full pass ended at rest and nothing
// it watches changed since, the pass only waits again. The input stamp falling due (every 0.1 s
// away from the island) makes a full pass, so hover answers as fast, and at most five passes
// in a row rest: what time alone changes (the clock's minute, an activity's end, a poll falling
// due) is seen within a tenth of a second. Per-second content never rests.
struct RestingPasses {
    static constexpr int kLightPasses = 5;
    bool resting = false;
    int light = 0;
    int waitMs = 16;
    RestWatch watched;
    // A full pass starts: nothing rests until it says how it ended.
    void FullPassBegins() { resting = false; }
    void FullPassRests(const RestWatch& w, int ms) {
        resting = true;
        light = 0;
        watched = w;
        waitMs = ms;
    }
    // True when this pass may only wait again (counted as one of the light passes in a row).
    bool MayRest(const RestWatch& now, bool stampDue);
};

// Content that moves by itself, repainted every frame (at most 60 a second).
struct ContinuousInputs {
    ActivityKind kind = ActivityKind::Idle;
    bool hasSecondary = false;
    ActivityKind secondary = ActivityKind::Idle;
    bool visibleWanted = false, mediaPlaying = false, expanded = false, pinned = false;
    bool statusCountdownProgress = false;
};
bool ContinuousContent(const ContinuousInputs& in);

// The open text entry's caret blinks at its own period; the lookup view is drawn again once a
// fifth of a second has passed since a frame last showed it, not every frame. Counted from the
// end of that frame's present, so a slow machine still rests between caret frames.
struct CaretRefresh {
    static constexpr double kInterval = 0.2;
    double drawnAt = -1e9;
    bool Due(bool textEntryActive, ActivityKind kind, double now) const;
    // A frame with the entry open was presented at `now`.
    void Drawn(double now) { drawnAt = now; }
};

// How a pass ends: the compositor's clock, the frame grid, or the still island's tick.
enum class FrameWait { Compositor, Deadline, Still };
struct FrameWaitInputs {
    bool dirty = false, automaticRate = false, animating = false, visibleWanted = false;
};
FrameWait ChooseFrameWait(const FrameWaitInputs& in);
// A still pass waits 16 ms while something animates or the island is wanted visible, else 50.
int StillWaitMs(bool animating, bool visibleWanted);

// One wait on the frame grid (steady-clock nanoseconds): the deadline moves on by the interval;
// the thread sleeps to within half a millisecond of it (cut short, never rounded up), and an
// animation faster than 10 ms a frame spins out the rest. A deadline already past restarts the
// grid at now.
struct DeadlineWait {
    std::int64_t deadline = 0;
    int sleepMs = 0;
    bool spin = false;
};
DeadlineWait NextDeadlineWait(std::int64_t deadline, std::int64_t now, double intervalMs, bool animating);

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
