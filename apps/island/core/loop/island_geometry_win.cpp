// The island's geometry on the real monitors.
#include "loop/island_geometry.h"

#include <windows.h>

#include "loop/island_files.h"
#include "state/island_shared.h"
#include "settings/settings_load.h"

// When the monitor cannot be queried, the result is the primary screen's full size, taskbar
// included.
IslandRectI IslandWorkArea(int targetMonitor) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromIndex(targetMonitor), &mi)) {
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    return {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
}

// With no monitor known from the kept list, this falls back to the handle query, which has its own
// last resort.
IslandRectI IslandWorkAreaAt(int targetMonitor, int cursorX, int cursorY) {
    IslandMonitor m;
    if (!MonitorFromIndexAt(targetMonitor, POINT{cursorX, cursorY}, m)) return IslandWorkArea(targetMonitor);
    return {m.work.left, m.work.top, m.work.right, m.work.bottom};
}

IslandRectI GetIslandWakeRect() {
    IslandSettings fields;
    {
        // Only the fields the rectangle needs; the lock is held for the copy alone.
        ReadOnlyHold hold(SettingsMutex);
        const IslandSettings& s = PublishedSettings();
        // These are the fields IslandWakeRect reads, plus the monitor choice. One that it reads
        // but is not copied here would silently keep its default.
        fields.position = s.position;
        fields.targetMonitor = s.targetMonitor;
        fields.scale = s.scale;
        fields.offsetX = s.offsetX;
        fields.offsetY = s.offsetY;
        fields.borderMergedMode = s.borderMergedMode;
        fields.shapeNotch = s.shapeNotch;
    }
    // Runs after the hold has ended, since the monitor lookup takes another lock and may enumerate
    // the monitors.
    return IslandWakeRect(fields, IslandWorkArea(fields.targetMonitor));
}
