/*
 * Turns window coordinates into positions on the drawn island and decides which control lies
 * there. MapToIslandPoint runs first and removes the pill's offset and scale; the hit tests take
 * its result, and those for zoomed media controls pass it through UndoMediaZoom. Misses come back
 * as -1, false or an empty hit, also when the point is invalid. The functions keep no state, so
 * the fixed distances here must match what is drawn.
 */
#include "input/pointer_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "state/island_shared.h"

IslandPoint MapToIslandPoint(const PillGeometryValue* g, std::uint64_t nowTick, int wx, int wy) {
    IslandPoint p;
    // Geometry older than 500 ms, never stamped, or stamped in the future yields an invalid point,
    // so clicks are not matched to an outdated layout.
    if (!g || g->tick == 0 || nowTick < g->tick || nowTick - g->tick > 500) return p;
    const float w = g->right - g->left, h = g->bottom - g->top;
    if (!(w > 1) || !(h > 1)) return p;
    const float cx = (g->left + g->right) / 2, cy = (g->top + g->bottom) / 2;
    // A scale near zero would throw the division far off, so it counts as 1. Scaling is about the
    // centre: for a pill from 100 to 300 at scale 0.5, window x 150 maps to 0, the left edge.
    const float s = g->scale < 0.05f ? 1.0f : g->scale;
    p.valid = true;
    p.x = (float(wx) - cx) / s + cx - g->left;
    p.y = (float(wy) - cy) / s + cy - g->top;
    p.width = w;
    p.height = h;
    return p;
}

IslandPoint UndoMediaZoom(IslandPoint p, float progress, bool undoY) {
    if (!(progress > 0.001f)) return p;
    // The factor falls from 1 to 0.9 as progress goes to 1. At full progress and width 400, x 290
    // becomes 300; vertically 176 is the fixed point, so y 149 becomes 146.
    const float k = 1.0f + (0.9f - 1.0f) * progress;
    p.x = (p.x - p.width / 2) / k + p.width / 2;
    if (undoY) p.y = (p.y - 176) / k + 176;
    return p;
}

bool HitCoverArt(const IslandPoint& p, float progress) {
    if (!p.Expanded()) return false;
    // The cover jumps to its small box halfway through the transition and is tested without
    // undoing the zoom.
    if (progress > 0.5f) return p.x >= 38 && p.x <= 64 && p.y >= 12 && p.y <= 38;
    return p.x >= 24 && p.x <= 88 && p.y >= 20 && p.y <= 84;
}

int HitTransportButton(const IslandPoint& p0, float progress) {
    if (!p0.Expanded()) return -1;
    const IslandPoint p = UndoMediaZoom(p0, progress);
    struct Button { float offset, radius; int id; };
    static constexpr Button buttons[] = {{-64, 16, 0}, {0, 22, 1}, {64, 16, 2}};
    for (const Button& b : buttons) {
        // Square areas, 6 wider than the radius on each side. At width 400 the middle one spans
        // 172 to 228 and the left one 114 to 158, so they do not overlap.
        if (std::fabs(p.y - 148) <= b.radius + 6 && std::fabs(p.x - (p.width / 2 + b.offset)) <= b.radius + 6) return b.id;
    }
    return -1;
}

namespace {
float SeekFraction(float x, float w) {
    // The track runs from 72 to w - 72. At width 400, x 200 gives 128 / 256 = 0.5, and anything
    // beyond an end sticks to 0 or 1. Callers ensure w exceeds 145.
    const float f = (std::min(std::max(x, 72.0f), w - 72) - 72) / (w - 144);
    return std::clamp(f, 0.0f, 1.0f);
}
}  // namespace

float HitSeekBar(const IslandPoint& p0, float progress) {
    if (!p0.Expanded() || !(p0.width - 144 > 1)) return -1;
    const IslandPoint p = UndoMediaZoom(p0, progress);
    if (std::fabs(p.y - 114) > 14 || p.x < 66 || p.x > p.width - 66) return -1;
    return SeekFraction(p.x, p.width);
}

// For a drag in progress: needs only a valid point, not an expanded island, and ignores y.
float SeekFractionAt(const IslandPoint& p0, float progress) {
    if (!p0.valid || !(p0.width - 144 > 1)) return -1;
    const IslandPoint p = UndoMediaZoom(p0, progress, false);
    return SeekFraction(p.x, p.width);
}

bool HitLyricsToggle(const IslandPoint& p0, float progress) {
    if (!p0.Expanded()) return false;
    const IslandPoint p = UndoMediaZoom(p0, progress);
    return std::fabs(p.x - (p.width - 38)) <= 20 && std::fabs(p.y - 148) <= 20;
}

SessionChipHit ChipAt(const IslandPoint& p0, float progress, const std::vector<std::wstring>& ids,
                      const std::wstring& shownId) {
    SessionChipHit hit;
    const int sessions = int(ids.size());
    if (!p0.Expanded() || sessions < 2) return hit;
    int shown = -1;
    for (int i = 0; i < sessions; ++i) {
        if (ids[i] == shownId) { shown = i; break; }
    }
    const int chips = sessions > 3 ? 3 : sessions;
    const IslandPoint p = UndoMediaZoom(p0, progress);
    if (std::fabs(p.y - 148) > 15 || p.x < 20 || p.x > 28.0f * chips + 22) return hit;
    // The hit area is slightly wider than the chips, so x 20 gives -1 and x 106 gives 3; the clamp
    // brings them to the first and last chip.
    const int chip = std::clamp(int(std::floor((p.x - 21) / 28)), 0, chips - 1);
    hit.chip = chip;
    if (sessions > 3 && chip == 2) {
        hit.isMore = true;
        return hit;
    }
    // With more than three sessions the middle chip stands for the shown one, unless that is first
    // or not found. Of five with index 3 shown, it gives 3; with index 0 shown, it gives 1.
    const int session = sessions > 3 && chip == 1 ? std::max(shown, 1) : chip;
    hit.appId = ids[session];
    hit.isShownSession = session == shown;
    return hit;
}

int ClampTrayScroll(int scroll, int n) { return std::clamp(scroll, 0, std::max(n - 3, 0)); }

int HitTrayRow(const IslandPoint& p, int n, int scroll) {
    if (!p.Expanded() || n <= 0) return -1;
    const float w = p.width, h = p.height;
    if (p.x < 26 || p.x > w - 26 || p.y < 46 || p.y > h - 16) return -1;
    const int r = int((p.y - 46) / 36);
    // Rows are 30 high at a pitch of 36. Row 1 covers 82 to 112, and the gap of 6 below it belongs
    // to no row.
    if (p.y > 36.0f * r + 76) return -1;
    const int visible = std::max(int((h - 56) / 36), 1);
    const int s = ClampTrayScroll(scroll, n);
    if (r >= visible || r >= n - s) return -1;
    return r;
}

int HitTrayPagerArrow(const IslandPoint& p, int n, bool pagerOn) {
    if (!p.Expanded() || !pagerOn || n <= 3 || p.y < 16 || p.y > 40) return -1;
    if (p.x >= p.width - 107 && p.x <= p.width - 83) return 1;
    if (p.x >= p.width - 159 && p.x <= p.width - 135) return 0;
    return -1;
}

bool HitTrayPasteButton(const IslandPoint& p) {
    return p.Expanded() && p.x >= p.width - 81 && p.x <= p.width - 51 && p.y >= 13 && p.y <= 43;
}

bool HitTrayClearAll(const IslandPoint& p, int n) {
    return p.Expanded() && n > 0 && p.x >= p.width - 53 && p.x <= p.width - 23 && p.y >= 13 && p.y <= 43;
}

bool HitTrayRemoveButton(const IslandPoint& p, int r) {
    return p.Expanded() && r >= 0 && std::fabs(p.x - (p.width - 42)) <= 12 && std::fabs(p.y - (36.0f * r + 61)) <= 12;
}

// Rows list the items from the end of the vector. With five items and no scroll, row 0 is item 4;
// scrolled by 2, row 2 is item 0. Callers still check the range.
int TrayItemForRow(int row, int n, int scroll) { return n - 1 - (row + ClampTrayScroll(scroll, n)); }

int HitPageDot(const IslandPoint& p, int m) {
    if (!p.valid || p.height < 80 || m <= 0 || p.x < p.width - 22) return -1;
    // Dots are 9 apart and centred on the height. Three dots at height 180 sit at 81, 90 and 99,
    // and y 94 rounds to dot 1.
    const float first = p.height / 2 - 4.5f * (m - 1);
    const int t = int(std::floor((p.y - first) / 9 + 0.5f));
    if (t < 0 || t >= m || std::fabs(p.y - (first + 9.0f * t)) > 6) return -1;
    return t;
}

int MediaPageIndex(const IslandSettings& s, bool lyricsAvailable) {
    return s.lyricsPinnedFirst && s.lyrics && lyricsAvailable ? 1 : 0;
}

int FileTrayPageIndex(const IslandSettings& s, bool lyricsAvailable) {
    // Optional pages push the tray back: pinned lyrics with weather on and the monitor off give 1
    // + 2 + 1 = 4.
    return MediaPageIndex(s, lyricsAvailable) + 2 + (s.weather ? 1 : 0) + (s.hardwareMonitor ? 1 : 0);
}

int IslandHitTest(const PillHitRectValue* pill, int w, int h, int x, int y, bool flushTop) {
    if (pill && pill->valid) {
        const float fx = float(x), fy = float(y);
        return fx >= pill->left && fx <= pill->right && fy >= pill->top && fy <= pill->bottom ? 1 : -1;
    }
    // Without a valid pill, fixed margins apply. The side margins take 56, so a narrower window
    // would have no inside at all and counts as hit everywhere.
    if (w < 57) return 1;
    const int top = flushTop ? 0 : 22;
    const int bottom = h - 22;
    if (bottom <= top) return 1;
    return x >= 28 && x <= w - 28 && y >= top && y <= bottom ? 1 : -1;
}
