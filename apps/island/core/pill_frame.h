#pragma once
// The frame painter. FIXME: the views of each activity and the expanded pages; until they
// exist a frame draws the pill body in its colour and, on the idle pill, the clock.
#include <string>

#include "island_kinds.h"
#include "island_renderer.h"
#include "island_settings.h"
#include "live_state.h"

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
