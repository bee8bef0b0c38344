#pragma once
// Where the island window, the pill inside it, the wake area and the hover area lie (pure).
#include "settings/island_settings.h"

struct IslandRectI {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IslandRectI&) const = default;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct IslandWindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    float pillLeft = 0, pillTop = 0;
};

IslandWindowRect ComputeIslandWindowRect(const IslandSettings& s, IslandRectI work, float pillWidth, float pillHeight);
IslandRectI IslandWakeRect(const IslandSettings& s, IslandRectI work);
// Empty (all 0) when there is no hover area.
IslandRectI IslandHoverRect(const IslandSettings& s, IslandRectI work, float pillWidth, float pillHeight,
                            float showOffset);
int RoundHalfAway(double x);

// The work rectangle of the island's monitor (MonitorFromIndex; "follow" tracks the pointer).
IslandRectI IslandWorkArea(int targetMonitor);
// The same with the pointer position the frame has already read.
IslandRectI IslandWorkAreaAt(int targetMonitor, int cursorX, int cursorY);
// The wake rectangle from the published settings, read under SettingsMutex; the mouse hook
// thread and the frame use it.
IslandRectI GetIslandWakeRect();
