#pragma once
// The flights' rules as values (no windows.h): strips, durations, the genie's constants and
// start values, the kept snapshots, and where a minimised window's flight starts.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/screen_rect.h"
#include "comp/genie.h"
#include "comp/types.h"
#include "imaging/image.h"

namespace vm {

// One strip per three rows of the basis, at most 400; one strip below three rows.
std::uint32_t strip_count(std::uint32_t basis);

struct StripRows {
    float top = 0;     // first picture row
    float height = 0;  // rows in the strip
};
// The strips of a picture of height rows: whole rows when the basis is the picture's height.
std::vector<StripRows> strip_rows(std::uint32_t height, std::uint32_t basis);

// Seconds of one genie animation at the configured speed (clamped to 50..200).
double genie_duration_seconds(std::uint32_t animation_speed);

// A constant as the genie's texts would carry it: three decimals.
float round3(float v);

// The native evaluation of one strip: constants rounded, rows mapped onto the window.
comp::GenieStripParams genie_strip_params(const comp::RectF& from, const comp::RectF& to, float picture_width,
                                          float picture_height, const StripRows& strip);

struct GenieValues {
    float bend = 0, shift = 0;
};
// The genie's scalars at the start (x = 0) or the end (x = 1) of the animation.
GenieValues genie_values_at(float x, float from_top, float to_bottom);

// The window's rectangle of a snapshot: truncated, saturating, moved by the area's corner.
ScreenRect snapshot_screen_rect(const comp::RectF& from, const ScreenRect& area);

// Keeps at most four snapshots, oldest out.
template <class T>
void keep_snapshot(std::vector<T>& kept, T entry) {
    if (kept.size() >= 4) kept.erase(kept.begin());
    kept.push_back(std::move(entry));
}

// --- Where a minimise flight starts ---

struct MinimizeGate {
    bool preview_or_side = false;
    bool genie = true;
    bool reduced_motion = false;
    bool bottom = true;
    bool client_area_animation = true;
    bool flight_running = false;
    bool monitor_known = true;
};
bool minimize_animation_allowed(const MinimizeGate& gate);

struct MinimizeSource {
    bool restore_maximized = false;
    std::optional<ScreenRect> nearest_work;  // the window's monitor's work area
    bool thick_frame = false;
    std::int32_t frame = 0;                  // SM_CXFRAME + SM_CXPADDEDBORDER at the window's DPI
    std::optional<ScreenRect> remembered;    // the last normal rectangle the dock saw
    ScreenRect normal;                       // the placement's, in workspace coordinates
    std::optional<ScreenRect> primary_monitor, primary_work;  // read again for the workspace move
};
// The window's rectangle on the screen, or none (the window is skipped).
std::optional<ScreenRect> minimize_source_rect(const MinimizeSource& source);
// The source cut to the monitor; none when nothing is left.
std::optional<ScreenRect> clip_to_monitor(const ScreenRect& source, const ScreenRect& monitor);
// The screen rectangle a flight window covers: all the picture passes through between its place
// and the item, on the monitor. Nothing shows below the item's bottom, so the path ends there.
// None when nothing is left.
std::optional<ScreenRect> flight_path_rect(const ScreenRect& picture, const ScreenRect& target,
                                           const ScreenRect& monitor);
// A screen rectangle relative to the area's corner, as floats.
comp::RectF relative_to(const ScreenRect& r, const ScreenRect& area);

// The part of a window's picture (taken at the size of its rectangle) that lies within its
// visible frame and on the monitor, with that part's screen rectangle.
struct CutPicture {
    BgraBitmap picture;
    ScreenRect rect;
};
std::optional<CutPicture> cut_window_picture(const BgraBitmap& picture, const ScreenRect& window_rect,
                                             const ScreenRect& visible_frame, const ScreenRect& monitor);

}  // namespace vm
