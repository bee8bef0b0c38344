/*
 * Works out one frame's look from the inputs alone; FrameMemory is the only state carried over, so
 * the same memory must be passed every frame. DecideFrame starts from the compact sizes and lets
 * later steps override earlier ones: expanded view, game overlay, thin strip and finally zero
 * size. That makes the order of the steps part of the result. ShouldHideAfterCollapse then takes
 * the decision and the moved springs and tells when the window itself can go.
 */
#include "state/frame_state.h"

#include <algorithm>
#include <cmath>

#include "state/activity_choice.h"

void CompactSize(ActivityKind kind, const FrameSnapshot& snap, const IslandSettings& s, float& w, float& h) {
    switch (kind) {
        case ActivityKind::Media: w = 150; h = 44; return;
        case ActivityKind::Progress: w = 230; h = 48; return;
        case ActivityKind::Clipboard: w = 340; h = 56; return;
        case ActivityKind::Notification: w = 300; h = 48; return;
        case ActivityKind::Volume: w = 210; h = 38; return;
        case ActivityKind::Brightness: w = 300; h = 54; return;
        case ActivityKind::Battery: w = 290; h = 52; return;
        case ActivityKind::LockKeys: w = 180; h = 42; return;
        case ActivityKind::Device: w = 240; h = 50; return;
        case ActivityKind::Bluetooth: w = 280; h = 54; return;
        case ActivityKind::Timer: w = 260; h = 54; return;
        case ActivityKind::DoNotDisturb: w = 220; h = 42; return;
        case ActivityKind::Lookup: w = 380; h = 42; return;
        case ActivityKind::SongRecognition: {
            bool found = snap.songRecognition.state == 2;
            w = found ? 380.f : 310.f;
            h = found ? 78.f : 58.f;
            return;
        }
        default:
            w = s.weather ? 170.f : 96.f;
            h = 36;
            // With -1 the resting pill has no size at all, except while the microphone or camera
            // is in use. DecideFrame keeps that zero through its later width steps unless the view
            // expands or the game overlay takes over.
            if (s.autoHideIdleSeconds == -1 && !snap.system.microphoneInUse && !snap.system.cameraInUse) w = h = 0;
            return;
    }
}

FrameDecision DecideFrame(const FrameInputs& in, FrameMemory& mem) {
    // Both pointers are followed unchecked, so the caller must set settings and snapshot although
    // they default to null.
    const IslandSettings& s = *in.settings;
    const FrameSnapshot& snap = *in.snapshot;
    const double now = in.now;
    const float sc = s.scale;
    FrameDecision d;
    d.kind = in.kinds.empty() ? ActivityKind::Idle : in.kinds[0];
    d.hasSecondary = in.kinds.size() >= 2;
    if (d.hasSecondary) d.secondary = in.kinds[1];

    // 1. Targets.
    CompactSize(d.kind, snap, s, d.w1, d.h1);
    d.w1 *= sc;
    d.h1 *= sc;
    if (d.hasSecondary) {
        CompactSize(d.secondary, snap, s, d.w2, d.h2);
        d.w2 *= sc;
        d.h2 *= sc;
    }
    // 2. Show restart on a change of kind.
    if (d.kind != mem.previousKind) {
        mem.lastShowTime = now;
        // Falling back to Idle, or to Media in strip mode, resets the idle clock but does not
        // replay the show.
        if (d.kind != ActivityKind::Idle && !(d.kind == ActivityKind::Media && s.stripMode)) d.restartShow = true;
    }
    // 3. Hover and media auto-expand.
    const bool hover = in.hover;
    // Leaving the pill ends an expansion made by click; the caller has to clear its own flag when
    // told so.
    if (!hover) d.clearExpandedByClick = in.expandedByClick;
    const bool expandedByClick = hover && in.expandedByClick;
    // The view opens by itself for five seconds after a track change: a change at 100 counts at
    // 104.9 and no longer at 105. Playback and a title are required as well.
    d.mediaAutoExpand = s.mediaAutoExpand && d.kind == ActivityKind::Media &&
                        !MediaExpandBlocked(snap.media, s.mediaExpandBlocklist) && snap.media.playing &&
                        !snap.media.title.empty() && now - snap.media.trackChangedAt < 5.0;
    d.transient = IsTransientKind(d.kind) || d.mediaAutoExpand;
    const bool pinned = in.pinned;
    // 4. Idle time-out.
    const int n = s.autoHideIdleSeconds;
    bool idleExpired = false;
    if (now >= in.visibleUntil) {
        // At -1 there is no waiting time, so only a transient kind or a pin prevents expiry. A
        // positive value counts from lastShowTime, and 0 never expires.
        if (n == -1 && !d.transient && !pinned) idleExpired = true;
        else idleExpired = n >= 1 && now - mem.lastShowTime > n;
    }
    // The wake rectangle counts as well as the pill: the pointer that woke the island keeps it
    // while it rests there. With the pill alone, a pointer resting in the wake area beside the
    // pill let it collapse, and the collapsed pill's hover rectangle (the wake rectangle) grew it
    // again: it pulsed for as long as the pointer stayed.
    const bool unhideHover = s.unhideOnHover && (hover || in.inWakeRect);
    // 5. Expansion.
    const bool wanted = (hover && !s.expandOnHover) ? expandedByClick : (s.expandOnHover && hover);
    const bool gameOverlayShown = d.kind == ActivityKind::Idle && (s.gameOverlay || in.gameOverlayPinned);
    // Once expired with unhideOnHover off, lastShowTime is left alone, so hovering cannot revive
    // the island.
    if (idleExpired && !s.unhideOnHover) {
        d.expanded = false;
    } else {
        d.expanded = wanted && !gameOverlayShown;
        // Each reason to be seen restarts the countdown: with a time-out of 10 and the last hover
        // at 50, auto-hide starts after 60.
        if (now < in.visibleUntil || d.expanded || pinned || d.transient || unhideHover) mem.lastShowTime = now;
    }
    // The first matching case wins. The visible period overrides everything, -1 hides at once
    // unless pinned, 0 never hides, and a positive value waits out the countdown.
    if (now < in.visibleUntil) d.autoHide = false;
    else if (n == -1 && !d.transient && !d.expanded && !unhideHover) d.autoHide = !pinned;
    else if (n <= 0 || unhideHover) d.autoHide = false;
    else d.autoHide = now - mem.lastShowTime > n;
    // 6. Wanted visible.
    const bool micDot = snap.system.microphoneInUse && s.privacyDots && s.privacyDotsMic;
    const bool camDot = snap.system.cameraInUse && s.privacyDots && s.privacyDotsCam;
    d.privacyDot = micDot || camDot;
    const bool timerDone = snap.timer.done && now < snap.timer.doneUntil;
    d.visibleWanted = pinned || d.transient || d.privacyDot || timerDone || !s.stripMode || hover;
    // 7. Full-screen suppression (the caller refreshes the flag every 0.5 s).
    d.suppress = in.fullscreenSuppressed && !in.shownOverFullscreen;
    // 8. Size overrides.
    const bool idleLike = !(d.kind >= ActivityKind::Media && d.kind <= ActivityKind::SongRecognition) ||
                          int(d.kind) == 13;
    if (idleLike) {
        if (!in.fullscreenSuppressed && (d.expanded || pinned)) {
            d.w1 = 380 * sc;
            d.h1 = 184 * sc;
        } else if (d.w1 > 0) {
            // Reached only with a width above zero; otherwise the measured width would bring back
            // a pill that CompactSize had removed.
            d.w1 = in.idlePillWidth * sc;
        }
    }
    if (!in.fullscreenSuppressed && d.kind == ActivityKind::Idle && (s.gameOverlay || in.gameOverlayPinned)) {
        const bool c = s.gameOverlayCompact;
        const int m = s.gameOverlayShowCpu + s.gameOverlayShowGpu + s.gameOverlayShowRam + s.gameOverlayShowDisk;
        float base = s.gameOverlayShowFps ? (c ? 101.f : 120.f) : (c ? 20.f : 24.f);
        // Every figure adds its own width and there is a gap between neighbours. The full layout
        // with FPS and two figures gives 120 + 7 + 148 = 275 before scaling; narrow results are
        // raised to 140.
        float width = m > 0 ? base + (m - 1) * (c ? 6 : 7) + m * (c ? 62 : 74) : base;
        d.w1 = std::max(width, 140.0f) * sc;
        d.h1 = (c ? 56.f : 68.f) * sc;
    }
    if (d.kind == ActivityKind::Media) {
        if (!in.fullscreenSuppressed && (d.expanded || pinned || d.mediaAutoExpand)) {
            d.w1 = 380 * sc;
            d.h1 = 184 * sc;
        } else {
            const float slot = s.mediaPillClock ? in.mediaClockSlot : 0;
            if (s.collapsedLyrics && s.media && snap.media.active) d.w1 = (slot + 320) * sc;
            else if (s.mediaPillClock) d.w1 = (slot + 150) * sc;
        }
    }
    if (d.kind == ActivityKind::Lookup && d.w1 > 1) d.h1 = in.lookupPanelHeight * sc;
    // A pill that is not wanted shrinks to a thin strip, while one of zero width stays at zero.
    // The secondary pill is dropped so that it adds nothing to the total.
    if (d.w1 > 0 && !d.visibleWanted) {
        d.w1 = 64 * sc;
        d.h1 = 5 * sc;
        d.hasSecondary = false;
    }
    // Placed after all size steps so that hiding beats them. The exceptions are repeated because
    // autoHide or suppress can be true while something still has to stay visible.
    if ((d.autoHide || d.suppress) && !d.privacyDot && !pinned && !d.expanded && !d.transient) {
        d.w1 = d.h1 = 0;
        d.hasSecondary = false;
    }
    // 9. Spectrum.
    d.spectrumWanted = snap.media.playing && s.media && d.visibleWanted &&
                       ((d.kind == ActivityKind::Media && d.w1 > 1 && d.h1 > 1) ||
                        (d.hasSecondary && d.secondary == ActivityKind::Media && d.w2 > 1 && d.h2 > 1));
    // 10. Total target.
    if (d.hasSecondary) {
        // The 12 is the gap between the two pills: widths of 210 and 150 at scale 1 make 372.
        d.targetWidth = d.w1 + d.w2 + 12 * sc;
        d.targetHeight = std::max(d.h1, d.h2);
    } else {
        d.targetWidth = d.w1;
        d.targetHeight = d.h1;
    }
    // 11. Snap instead of growing from nothing.
    d.snap = in.justShown || (now < in.visibleUntil && in.currentWidth < 0.5 && d.targetWidth > 1);
    // 13. Pop.
    d.pop = (s.expandOnHover && ((hover && !gameOverlayShown) || pinned)) ? 1.025f : 1.0f;
    // 14. Click-through.
    const bool interactive =
        (d.kind != ActivityKind::Idle || hover || in.leftButtonInPill || pinned) && d.visibleWanted;
    d.ctrlHover = hover && in.ctrlDown && !in.textEntryActive;
    d.clickThrough = !interactive || d.ctrlHover;
    // 15. Opacity of the frame.
    d.opacity = s.pillOpacity;
    if (d.ctrlHover) {
        // An opacity of 1 fades to 0.35, while 0.3 would fall to 0.105 and is held at 0.15, so the
        // pill stays visible.
        d.opacity = std::clamp(d.opacity * 0.35f, 0.15f, 0.45f);
    } else if (s.themeIndex == 1 && in.pillOpacityOverride < 0) {
        d.opacity = (d.expanded || pinned || d.transient) ? 0.98f : (in.currentWidth > 260 ? 0.98f : 0.88f);
    }
    // 16. What shows the system figures.
    d.gameOverlayOnShow = d.kind == ActivityKind::Idle && !in.fullscreenSuppressed && d.visibleWanted &&
                          (s.gameOverlay || in.gameOverlayPinned);
    if ((d.kind == ActivityKind::Idle || d.kind == ActivityKind::Media) && (d.expanded || pinned) &&
        !in.fullscreenSuppressed && !gameOverlayShown) {
        std::vector<int> pages = MediaPageList(s);
        // The page index counts without an unavailable lyrics page. If that page were pinned first
        // and left in the list, every later page would be off by one.
        if (!in.lyricsPageAvailable) std::erase(pages, int(IslandPage::Lyrics));
        // Raised to 0 before the cast, since a negative index would become a huge unsigned number.
        const size_t at = size_t(std::max(in.currentPageIndex, 0));
        d.hardwarePageOnShow = at < pages.size() && pages[at] == int(IslandPage::HardwareMonitor);
    }
    // Stored last, because the show restart above needs the kind of the previous frame.
    mem.previousKind = d.kind;
    return d;
}

bool ShouldHideAfterCollapse(const FrameDecision& d, const IslandSprings& sp, bool manuallyHidden, bool pinned) {
    if (d.expanded || d.transient || d.mediaAutoExpand || d.privacyDot || manuallyHidden || pinned) return false;
    if (!(d.autoHide || d.suppress)) return false;
    // Speed is tested along with size, because a spring can pass through zero while still moving;
    // hiding then would cut the motion short.
    return sp.width.x < 0.5 && std::fabs(sp.width.v) < 0.5 && sp.height.x < 0.5 && std::fabs(sp.height.v) < 0.5;
}
