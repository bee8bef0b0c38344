/*
 * Works out the numbers behind a flight without calling the system, so the same inputs give the
 * same results. A minimise flight passes the gate, gets its source rectangle, is clipped to the
 * monitor and widened to the path it sweeps; flights built from a picture use the same clipping
 * and path steps. The picture is then cut into strips whose rows are mapped onto the window, and
 * the genie's duration and scalars are derived from the speed and the two ends. Rectangles come in
 * screen coordinates until relative_to moves them into the flight window's space. An empty
 * optional means there is nothing to animate.
 */
#include "flight/flight_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vm {

std::uint32_t strip_count(std::uint32_t basis) {
    // The division below would give no strips at all here. A basis of 600 gives 200 strips, and
    // anything from 1200 up gives 400.
    if (basis < 3) return 1;
    return std::min<std::uint32_t>(basis / 3, 400);
}

std::vector<StripRows> strip_rows(std::uint32_t height, std::uint32_t basis) {
    const std::uint32_t n = strip_count(basis);
    // With height and basis both 10 there are 3 strips; the edges 0, 3.33, 6.67 and 10 are floored
    // to 0, 3, 6 and 10, giving 3, 3 and 4 rows. Each strip's end is computed exactly like the
    // next one's start, so no gaps or overlaps appear.
    const bool whole = basis == height;
    std::vector<StripRows> out;
    out.reserve(n);
    const double h = height;
    for (std::uint32_t i = 0; i < n; ++i) {
        double y0 = h * i / n, y1 = h * (i + 1) / n;
        if (whole) {
            y0 = std::floor(y0);
            y1 = std::floor(y1);
        }
        out.push_back({static_cast<float>(y0), static_cast<float>(y1 - y0)});
    }
    return out;
}

double genie_duration_seconds(std::uint32_t animation_speed) {
    // Clamping also rules out a division by zero. Speed 50 takes 0.84 s, 100 takes 0.42 s and 200
    // takes 0.21 s.
    const double speed = static_cast<double>(std::clamp<std::uint32_t>(animation_speed, 50, 200)) / 100.0;
    return 0.42 / speed;
}

float round3(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 1000.0) / 1000.0); }

comp::GenieStripParams genie_strip_params(const comp::RectF& from, const comp::RectF& to, float picture_width,
                                          float picture_height, const StripRows& strip) {
    comp::GenieStripParams p;
    p.rects.from = {round3(from.left), round3(from.top), round3(from.right), round3(from.bottom)};
    p.rects.to = {round3(to.left), round3(to.top), round3(to.right), round3(to.bottom)};
    p.picture_width = round3(picture_width);
    // Screen pixels per picture row. A 600-row picture on a window from y = 100 to 400 gives 0.5,
    // so a strip at row 60 with 3 rows covers 130 to 131.5. A picture without height collapses all
    // strips onto the window's top.
    const float k = picture_height > 0 ? (from.bottom - from.top) / picture_height : 0;
    p.y0 = strip.top * k + from.top;
    p.y1 = strip.height * k + p.y0;
    p.rows = strip.height;
    return p;
}

GenieValues genie_values_at(float x, float from_top, float to_bottom) {
    // The shift's full distance runs from the window's top to the item's bottom, 948 for 100 and
    // 1048; an item above the window gives 0 instead of a backward shift.
    return {comp::genie_bend_ease(x), comp::genie_shift_ease(x) * std::max(to_bottom - from_top, 0.0f)};
}

namespace {

// Converting NaN or an out-of-range double to an integer is undefined, so those cases are settled
// before the cast, which drops the fraction towards zero.
std::int32_t saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t add_saturating(std::int32_t a, std::int32_t b) {
    // A double holds the sum of two 32-bit integers exactly, so overflow is caught by saturate
    // instead of wrapping.
    return saturate(static_cast<double>(a) + static_cast<double>(b));
}

}  // namespace

ScreenRect snapshot_screen_rect(const comp::RectF& from, const ScreenRect& area) {
    return {add_saturating(saturate(from.left), area.left), add_saturating(saturate(from.top), area.top),
            add_saturating(saturate(from.right), area.left), add_saturating(saturate(from.bottom), area.top)};
}

bool minimize_animation_allowed(const MinimizeGate& g) {
    return !g.preview_or_side && g.genie && !g.reduced_motion && g.bottom && g.client_area_animation &&
           !g.flight_running && g.monitor_known;
}

// Sources are tried in order: the work area for a window that restores maximised, then the
// remembered rectangle, then the placement's. Only the last needs moving, as the others are in
// screen coordinates already.
std::optional<ScreenRect> minimize_source_rect(const MinimizeSource& s) {
    if (s.restore_maximized) {
        if (!s.nearest_work) return std::nullopt;
        ScreenRect r = *s.nearest_work;
        // A maximised window with a sizing frame reaches past the work area by that frame: 0,0 to
        // 1920,1040 with a frame of 8 becomes -8,-8 to 1928,1048.
        if (s.thick_frame) r = {r.left - s.frame, r.top - s.frame, r.right + s.frame, r.bottom + s.frame};
        return r;
    }
    if (s.remembered) return *s.remembered;
    ScreenRect r = s.normal;
    if (s.primary_monitor && s.primary_work) {
        // Workspace coordinates count from the primary work area's corner. With a 40-pixel bar
        // along the top, dy is 40 and a stored top of 100 lies at 140 on the screen.
        const std::int32_t dx = s.primary_work->left - s.primary_monitor->left;
        const std::int32_t dy = s.primary_work->top - s.primary_monitor->top;
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    if (!(r.left < r.right && r.top < r.bottom)) return std::nullopt;
    return r;
}

std::optional<ScreenRect> clip_to_monitor(const ScreenRect& s, const ScreenRect& m) {
    ScreenRect r{std::max(s.left, m.left), std::max(s.top, m.top), std::min(s.right, m.right),
                 std::min(s.bottom, m.bottom)};
    if (r.empty()) return std::nullopt;
    return r;
}

// Spans both rectangles on three sides, but the bottom is the item's even when the picture reaches
// lower.
std::optional<ScreenRect> flight_path_rect(const ScreenRect& picture, const ScreenRect& target,
                                           const ScreenRect& monitor) {
    // A window over the whole monitor is one Wine hands to the window manager, and destroying
    // it then waits two seconds for one under a bare X server; a smaller window also costs less
    // to show and to present.
    const ScreenRect path{std::min(picture.left, target.left), std::min(picture.top, target.top),
                          std::max(picture.right, target.right), target.bottom};
    return clip_to_monitor(path, monitor);
}

comp::RectF relative_to(const ScreenRect& r, const ScreenRect& area) {
    return {static_cast<float>(r.left - area.left), static_cast<float>(r.top - area.top),
            static_cast<float>(r.right - area.left), static_cast<float>(r.bottom - area.top)};
}

}  // namespace vm

namespace vm {

// For a window at 93,50 whose visible frame is 100,50 to 900,650, well inside the monitor, columns
// 7 to 807 and rows 0 to 600 are kept. Offsets are 64-bit, so subtracting distant coordinates
// cannot overflow.
std::optional<CutPicture> cut_window_picture(const BgraBitmap& picture, const ScreenRect& window_rect,
                                             const ScreenRect& visible_frame, const ScreenRect& monitor) {
    auto part = clip_to_monitor(visible_frame, monitor);
    if (!part) return std::nullopt;
    // In picture coordinates, limited to the picture.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t(part->left) - window_rect.left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t(part->top) - window_rect.top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(part->right) - window_rect.left, picture.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(part->bottom) - window_rect.top, picture.height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // The row copies below rely on a full buffer; a shorter one would be read past its end.
    if (picture.pixels.size() < std::size_t(picture.width) * picture.height * 4) return std::nullopt;
    CutPicture out;
    out.picture.width = static_cast<std::uint32_t>(x1 - x0);
    out.picture.height = static_cast<std::uint32_t>(y1 - y0);
    out.picture.pixels.resize(std::size_t(out.picture.width) * out.picture.height * 4);
    // Copied row by row because the source rows are as wide as the whole picture, while the
    // output's are packed.
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* src = picture.pixels.data() + (std::size_t(y) * picture.width + std::size_t(x0)) * 4;
        std::copy(src, src + std::size_t(out.picture.width) * 4,
                  out.picture.pixels.data() + std::size_t(y - y0) * out.picture.width * 4);
    }
    // Built from the limited offsets, so the rectangle matches the cut picture's size even when
    // the picture is smaller than the window.
    out.rect = {static_cast<std::int32_t>(window_rect.left + x0), static_cast<std::int32_t>(window_rect.top + y0),
                static_cast<std::int32_t>(window_rect.left + x1), static_cast<std::int32_t>(window_rect.top + y1)};
    return out;
}

}  // namespace vm
