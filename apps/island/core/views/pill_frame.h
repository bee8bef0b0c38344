#pragma once
// The frame painter. FIXME: the views of each activity and the expanded pages; until they
// exist a frame draws the pill body in its colour and, on the idle pill, the clock.
#include <string>

#include "island_kinds.h"
#include "render/island_renderer.h"
#include "island_settings.h"
#include "live_state.h"
#include "pill_texts.h"

struct FramePaint {
    const IslandSettings* settings = nullptr;
    const FrameSnapshot* snapshot = nullptr;
    ActivityKind kind = ActivityKind::Idle;
    D2D1_RECT_F rect{};
    float pop = 1.0f;
    double now = 0;
    std::wstring clockText;
};

void DrawIslandFrame(IslandRenderer& renderer, const FramePaint& paint);

// The clock text in the user's format (a module's service).
std::wstring FormatClockTime(const SYSTEMTIME& time, bool followSystem, bool use24h, bool showSeconds);
// The pill clock's text for the local time now.
std::wstring PillClockText(const IslandSettings& settings);
// The idle pill's and the media pill clock's widths, measured with the renderer's clock format
// (its small format when that is missing) and its two width memos.
IdlePillMetrics MeasureIdlePill(IslandRenderer& renderer, const FrameSnapshot& snapshot,
                                const IslandSettings& settings, double now);
MediaPillClockMetrics MeasureMediaPillClock(IslandRenderer& renderer, const IslandSettings& settings);
