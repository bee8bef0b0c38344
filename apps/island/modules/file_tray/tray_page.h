#pragma once
// The File Tray page of the expanded island.
#include "settings/island_settings.h"
#include "state/live_state.h"
#include "render/island_renderer.h"

void DrawFileTrayPage(IslandRenderer& renderer, const FrameSnapshot& live, const D2D1_RECT_F& rect,
                      const IslandSettings& settings);
// One pager chevron; direction -1 points left, +1 right.
void DrawTrayPagerArrow(IslandRenderer& renderer, D2D1_POINT_2F centre, int direction, bool enabled, bool hovered);
