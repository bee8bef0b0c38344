/*
 * Places the island on a work rectangle from the settings and the pill's size alone, with no state
 * kept between calls. The window's size follows only the scale, so a growing pill changes its
 * place inside the window, and the window itself moves only where a separate expanded offset
 * applies. The hover area is built from that window and pill, or is the wake area while there is
 * no pill to point at.
 */
#include "loop/island_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Position 3 is bottom centre, 4 bottom left and 5 bottom right; 1 and 2 are the top corners, and
// any other value falls through to top centre.
bool Bottom(int p) { return p >= 3 && p <= 5; }
bool Left(int p) { return p == 1 || p == 4; }
bool Right(int p) { return p == 2 || p == 5; }
bool EdgeFlush(const IslandSettings& s) { return s.borderMergedMode || s.shapeNotch; }

// The offsets are any int the user wrote: positions are summed wide and kept where a window's
// coordinates, with its size and the pill's place added, still fit an int.
constexpr long long kMostCoordinate = 1LL << 30;
int Coordinate(long long v) { return int(std::clamp(v, -kMostCoordinate, kMostCoordinate)); }

}  // namespace

int RoundHalfAway(double x) { return int(std::lround(x)); }

IslandWindowRect ComputeIslandWindowRect(const IslandSettings& s, IslandRectI work, float pillWidth, float pillHeight) {
    IslandWindowRect r;
    const float sc = s.scale;
    r.width = int(std::ceil(880.0f * sc + 56.0f));
    r.height = int(std::ceil(320.0f * sc + 44.0f));
    const float w = std::max(pillWidth, 0.0f);
    if (Left(s.position)) {
        // The window starts 12 px outside the work area and the pill 28 px inside the window,
        // which leaves a 16 px gap, the same as in the wake rectangle.
        r.x = work.left - 12;
        r.pillLeft = 28;
    } else if (Right(s.position)) {
        r.x = work.right - r.width + 12;
        r.pillLeft = float(r.width) - 28 - w;
    } else {
        r.x = work.left + (work.right - work.left - r.width) / 2;
        r.pillLeft = (float(r.width) - w) * 0.5f;
    }
    r.x = Coordinate(static_cast<long long>(r.x) + s.offsetX);
    long long v = s.offsetY;
    if (s.separateExpandedOffsetY) {
        // Blends the two offsets by the pill's unscaled height, from 0 at 44 to 1 at 184. At scale
        // 1, a height of 114 with offsets 10 and 50 gives e = 0.5 and v = 30. The floor of 0.05
        // keeps a zero scale from dividing by zero.
        double e = std::clamp((std::max(pillHeight, 0.0f) / std::max(sc, 0.05f) - 44.0) / 140.0, 0.0, 1.0);
        v = std::llround(s.offsetY + (double(s.offsetYExpanded) - s.offsetY) * e);
    }
    if (Bottom(s.position)) {
        r.y = Coordinate(static_cast<long long>(work.bottom) - r.height - 40 + v);
        r.pillTop = float(r.height) - 22 - pillHeight;
    } else {
        r.y = Coordinate(work.top + v + (EdgeFlush(s) ? 0 : 8));
        r.pillTop = EdgeFlush(s) ? 0 : 22;
    }
    return r;
}

IslandRectI IslandWakeRect(const IslandSettings& s, IslandRectI work) {
    const int W = int(std::max(340.0f * s.scale, 280.0f));
    const int H = int(std::max(56.0f * s.scale, 48.0f));
    int x = Left(s.position) ? work.left + 16
            : Right(s.position) ? work.right - W - 16
                                : work.left + (work.right - work.left - W) / 2;
    int y = Bottom(s.position) ? work.bottom - H - 40 : work.top + (EdgeFlush(s) ? 0 : 8);
    x = Coordinate(static_cast<long long>(x) + s.offsetX);
    y = Coordinate(static_cast<long long>(y) + s.offsetY);
    IslandRectI r{x, 0, x + W, 0};
    // The area is stretched to the work area's edge, so a pointer pushed against that edge still
    // wakes an island that is offset inwards.
    if (Bottom(s.position)) {
        r.top = y;
        r.bottom = std::max(work.bottom, y + H + 20);
    } else {
        r.top = std::min(work.top, y);
        r.bottom = y + H;
    }
    return r;
}

IslandRectI IslandHoverRect(const IslandSettings& s, IslandRectI work, float pillWidth, float pillHeight,
                            float showOffset) {
    if (pillWidth <= 1 || pillHeight <= 1) return s.unhideOnHover ? IslandWakeRect(s, work) : IslandRectI{};
    IslandWindowRect R = ComputeIslandWindowRect(s, work, pillWidth, pillHeight);
    float d = showOffset;
    // A flush pill stays attached to the edge, so a negative show offset must not lift its hover
    // area.
    if (EdgeFlush(s) && d < 0) d = 0;
    const double t = R.pillTop + d;
    IslandRectI r{R.x + RoundHalfAway(R.pillLeft), R.y + RoundHalfAway(t), R.x + RoundHalfAway(R.pillLeft + pillWidth),
                  R.y + RoundHalfAway(t + pillHeight)};
    if (s.stripMode) {
        const int sens = s.stripSensitivity;
        // The margin goes from k times its size on a thin strip to exactly 24 by 14 (scaled) on a
        // tall pill. At scale 1 and sensitivity 3, a 5 px strip gets 53 and 31 px.
        const double k = sens < 1 ? 0 : sens == 1 ? 0.4 : sens == 2 ? 1.0 : sens == 3 ? 2.2 : 4.0;
        const double sc = s.scale;
        const double e = std::clamp((pillHeight - 5 * sc) / std::max(184 * sc - 5 * sc, 1.0), 0.0, 1.0);
        const double f = (1 - e) * k + e;
        const int dx = RoundHalfAway(sc * 24 * f), dy = RoundHalfAway(sc * 14 * f);
        r.left -= dx;
        r.right += dx;
        r.top -= dy;
        r.bottom += dy;
    }
    return r;
}
