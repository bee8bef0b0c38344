/*
 * Decides how often the island's loop runs, what it repaints and how it waits. Most of it is plain
 * calculation on the arguments; CursorPoll and RestingPasses also remember earlier passes, so
 * their non-const calls change later answers. Times are passed in, and the polling checks treat a
 * clock that ran backwards as due.
 */
#include "loop/render_pacing.h"

#include <algorithm>
#include <cmath>

int ChooseFrameRate(int targetFps, int refreshHz) {
    // A target of 0 on a 144 Hz screen gives 144, a refresh rate below 2 counts as unknown and
    // gives 60, and a target of 5 is raised to 30.
    int fps = targetFps >= 1 ? targetFps : (refreshHz >= 2 ? refreshHz : 60);
    fps = std::min(fps, 1000);
    return fps < 31 ? 30 : fps;
}

void BitmapCapacity(int width, int height, int& cw, int& ch) {
    // Rounds up and adds a spare block, so small size changes keep the same capacity: 936 by 364
    // gives 1024 by 416.
    cw = (width + 63) / 64 * 64 + 64;
    ch = (height + 31) / 32 * 32 + 32;
}

IslandRectI ContentRect(float l, float t, float r, float b, int width, int height) {
    // Rounds outwards before clipping to the bitmap. Content wholly outside gives an inverted
    // rectangle, which UnionRect takes as empty.
    return {std::max(0, int(std::floor(l - 28 - 4))), std::max(0, int(std::floor(t - 22 - 12))),
            std::min(width, int(std::ceil(r + 28 + 4))), std::min(height, int(std::ceil(b + 22 + 12)))};
}

IslandRectI UnionRect(const IslandRectI& a, const IslandRectI& b) {
    const bool aEmpty = a.right <= a.left || a.bottom <= a.top;
    const bool bEmpty = b.right <= b.left || b.bottom <= b.top;
    if (aEmpty) return b;
    if (bEmpty) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Opacity below 0.35 is raised to it, so the result stays between 89 and 255.
std::uint8_t WindowAlpha(float opacity) { return std::uint8_t(std::clamp(opacity, 0.35f, 1.0f) * 255.0f); }

bool CursorPoll::StampWouldBeDue(bool hovered, double now) const {
    return hovered || now - changedAt < kAfterInput || now - stampReadAt >= kStampAway || now < stampReadAt;
}

// Records the reading when due, so ask once per pass; StampWouldBeDue answers the same without
// recording.
bool CursorPoll::StampDue(bool hovered, double now) {
    const bool due = StampWouldBeDue(hovered, now);
    if (due) stampReadAt = now;
    return due;
}

bool RestingPasses::MayRest(const RestWatch& now, bool stampDue) {
    // The count only rises here, so after kLightPasses light passes the answer stays false until
    // it is reset elsewhere.
    if (!resting || light >= kLightPasses || stampDue || !(now == watched)) return false;
    ++light;
    return true;
}

bool EndsAtRest(const RestWatch& copy, const PassSaw& saw) {
    // A mark of 5 matches a copy that saw 4; a mark of 0 never counts as rest.
    return copy.liveSeen == saw.liveSeen && saw.settingsMark != 0 && copy.settingsSeen == saw.settingsMark - 1 &&
           !(copy.flags & (RestWatch::kRepaint | RestWatch::kAudioDeviceChanged));
}

bool CursorPoll::Due(bool stampKnown, std::uint64_t inputStamp, double now) {
    if (inputStamp != stamp) {
        stamp = inputStamp;
        changedAt = now;
    }
    // Without a known stamp every pass is due; otherwise a changed stamp keeps polling on for
    // kAfterInput, and kSafetyNet limits the gap after that.
    const bool due = !stampKnown || now - changedAt < kAfterInput || now - readAt >= kSafetyNet || now < readAt;
    if (due) readAt = now;
    return due;
}

bool ContinuousContent(const ContinuousInputs& in) {
    auto either = [&](ActivityKind k) { return in.kind == k || (in.hasSecondary && in.secondary == k); };
    // Song recognition counts only as the main activity, the others also as the secondary one.
    // Media must also be wanted visible and be playing, expanded or pinned.
    return in.kind == ActivityKind::SongRecognition ||
           (either(ActivityKind::Media) && in.visibleWanted && (in.mediaPlaying || in.expanded || in.pinned)) ||
           either(ActivityKind::Clipboard) || either(ActivityKind::Notification) || either(ActivityKind::Battery) ||
           (in.statusCountdownProgress &&
            (either(ActivityKind::Device) || either(ActivityKind::Bluetooth) || either(ActivityKind::DoNotDisturb)));
}

// Does not update drawnAt, so it stays due until the caller notes the drawing.
bool CaretRefresh::Due(bool textEntryActive, ActivityKind kind, double now) const {
    if (!textEntryActive || kind != ActivityKind::Lookup) return false;
    return now - drawnAt >= kInterval || now < drawnAt;
}

FrameWait ChooseFrameWait(const FrameWaitInputs& in) {
    if (!in.dirty) return FrameWait::Still;
    return in.automaticRate && in.animating ? FrameWait::Compositor : FrameWait::Deadline;
}

int StillWaitMs(bool animating, bool visibleWanted) { return animating || visibleWanted ? 16 : 50; }

DeadlineWait NextDeadlineWait(std::int64_t deadline, std::int64_t now, double intervalMs, bool animating) {
    DeadlineWait w;
    // Stepping from the old deadline keeps one late frame from delaying all later ones. A deadline
    // already missed restarts at now, so lost frames are not made up in a burst.
    w.deadline = deadline + std::int64_t(intervalMs * 1e6);
    if (w.deadline <= now) {
        w.deadline = now;
        return w;
    }
    const double remainingMs = double(w.deadline - now) / 1e6;
    // Wakes at least half a millisecond early, as a sleep can overrun: 13 ms left gives a sleep of
    // 12.
    if (remainingMs >= 1.5) w.sleepMs = int(remainingMs - 0.5);
    w.spin = animating && intervalMs < 10.0;
    return w;
}
