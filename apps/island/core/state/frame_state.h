#pragma once
// The per-frame decision of what the island looks like: target size, secondary pill,
// expansion, visibility, idle time-out, click-through and opacity (pure).
#include <vector>

#include "island_kinds.h"
#include "settings/island_settings.h"
#include "loop/island_springs.h"
#include "state/live_state.h"

struct FrameInputs {
    double now = 0;
    std::vector<ActivityKind> kinds{ActivityKind::Idle};
    const FrameSnapshot* snapshot = nullptr;
    const IslandSettings* settings = nullptr;
    bool hover = false;           // pointer in the hover rectangle, or a drag over the island
    bool inWakeRect = false;      // pointer in the wake rectangle
    bool pinned = false;
    bool expandedByClick = false;
    bool gameOverlayPinned = false;
    double visibleUntil = 0;
    bool fullscreenSuppressed = false;
    bool shownOverFullscreen = false;
    bool justShown = false;
    float idlePillWidth = 72;     // layout units (MeasureIdlePill)
    float mediaClockSlot = 0;     // layout units (MeasureMediaPillClock)
    float lookupPanelHeight = 100;
    bool ctrlDown = false;
    bool textEntryActive = false;
    bool leftButtonInPill = false;
    double currentWidth = 0;      // the width spring's position
    int pillOpacityOverride = -1;
    int currentPageIndex = 0;     // CurrentPageIndex of the settings
    bool lyricsPageAvailable = false;
};

// What lives from one frame to the next.
struct FrameMemory {
    ActivityKind previousKind = ActivityKind::Idle;
    double lastShowTime = 0;
};

struct FrameDecision {
    ActivityKind kind = ActivityKind::Idle;
    bool hasSecondary = false;
    ActivityKind secondary = ActivityKind::Idle;
    float w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    double targetWidth = 0, targetHeight = 0;
    bool restartShow = false;
    bool clearExpandedByClick = false;
    bool transient = false, mediaAutoExpand = false;
    bool expanded = false, visibleWanted = true, autoHide = false, suppress = false;
    bool privacyDot = false;
    bool snap = false;
    float pop = 1.0f;
    bool clickThrough = false;
    bool ctrlHover = false;
    float opacity = 1.0f;
    bool spectrumWanted = false;
    // The frame shows the system figures: their changes repaint it.
    bool gameOverlayOnShow = false, hardwarePageOnShow = false;
};

// Compact target size of a kind in layout units (before scale).
void CompactSize(ActivityKind kind, const FrameSnapshot& snapshot, const IslandSettings& settings, float& w, float& h);

FrameDecision DecideFrame(const FrameInputs& in, FrameMemory& memory);

// After the springs moved: hide the window now (auto-hide or suppress, collapsed to nothing).
bool ShouldHideAfterCollapse(const FrameDecision& d, const IslandSprings& springs, bool manuallyHidden, bool pinned);
