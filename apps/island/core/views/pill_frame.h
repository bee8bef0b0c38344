#pragma once
// The frame painter: the pill's shape, shadow, body, depth, bloom and contour, the outline
// effects of some activities, and in the pill's layout units the view of the activity on show.
#include <string>

#include "island_kinds.h"
#include "render/island_renderer.h"
#include "settings/island_settings.h"
#include "state/live_state.h"
#include "state/lookup_input.h"
#include "state/pill_texts.h"

struct FramePaint {
    const IslandSettings* settings = nullptr;
    const FrameSnapshot* snapshot = nullptr;
    ActivityKind kind = ActivityKind::Idle;
    D2D1_RECT_F rect{};
    float pop = 1.0f;
    double now = 0;
    bool closing = false;  // target size below a pixel and not expanded
    std::wstring clockText;
    const LookupInputRecord* lookupInput = nullptr;  // the text entry's, when null
};

void DrawIslandFrame(IslandRenderer& renderer, const FramePaint& paint);

// The frame's colours and the smoothed accent, before the role brushes are prepared.
void PrepareFramePalette(IslandRenderer& renderer, const IslandSettings& settings, const FrameSnapshot& live,
                         double now);
// The accent's target colour for the settings and the shown media.
IslandColor AccentTarget(const IslandSettings& settings, const FrameSnapshot& live);

// The clock text in the user's format (a module's service).
std::wstring FormatClockTime(const SYSTEMTIME& time, bool followSystem, bool use24h, bool showSeconds);
// The pill clock's text for the local time now.
std::wstring PillClockText(const IslandSettings& settings);
// The idle pill's and the media pill clock's widths, measured with the renderer's clock format
// (its small format when that is missing) and its two width memos.
IdlePillMetrics MeasureIdlePill(IslandRenderer& renderer, const FrameSnapshot& snapshot,
                                const IslandSettings& settings, double now);
MediaPillClockMetrics MeasureMediaPillClock(IslandRenderer& renderer, const IslandSettings& settings);
// The same with the clock's text already made for this frame.
IdlePillMetrics MeasureIdlePill(IslandRenderer& renderer, const std::wstring& clockText, const FrameSnapshot& snapshot,
                                const IslandSettings& settings, double now);
MediaPillClockMetrics MeasureMediaPillClock(IslandRenderer& renderer, const std::wstring& clockText,
                                            const IslandSettings& settings);
