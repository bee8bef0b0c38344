#pragma once
// The dock's geometry in bar coordinates: metrics, the fit to the monitor, the base
// layout, the placement per edge, the derived window rectangles and the magnified
// layout under the pointer. Pure arithmetic in 32-bit floats, no windows.h.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/screen_rect.h"

namespace vm {

// The dock core's own edge numbering.
enum class DockEdge : std::uint8_t { Bottom = 0, Top = 1, Left = 2, Right = 3 };

inline bool is_vertical(DockEdge e) { return e == DockEdge::Left || e == DockEdge::Right; }

// Screen values; the runtime knows them as RectI, PointI and PointF (geometry.h).
struct FloatPoint {
    float x = 0, y = 0;
    bool operator==(const FloatPoint&) const = default;
};

// Halves away from zero, as every length of the dock is rounded.
float round_px(float v);
std::int32_t round_to_int(float v);

struct DockMetrics {
    float icon = 0;       // S
    float gap = 0;        // G
    float padding = 0;    // P
    float sep_width = 0;  // T
    float sep_margin = 0; // M
    bool operator==(const DockMetrics&) const = default;
};

struct ItemRect {
    float x = 0, y = 0, width = 0, height = 0;
    std::uint8_t shape = 0;  // 0 icon, 1 separator
    bool operator==(const ItemRect&) const = default;
};

struct DockLayout {
    std::vector<ItemRect> items;
    float length = 0;     // rounded
    float thickness = 0;  // rounded
};

using MagRect = ItemRect;

struct MagnifiedLayout {
    std::vector<ItemRect> rects;
    float start = 0, end = 0;
};

// Icon size, gap and padding from the configuration in pixels of the primary monitor.
DockMetrics requested_metrics(std::uint32_t icon_size, std::uint32_t icon_gap,
                              std::uint32_t padding, float scale);
// K: magnified size over icon size, 1 when magnification is off or motion reduced.
float magnification_factor(bool magnification, bool reduced_motion,
                           std::uint32_t icon_size, std::uint32_t magnified_size);

struct BaseLayout {
    std::vector<ItemRect> items;
    float raw_length = 0;
};
BaseLayout base_layout(const std::vector<std::uint8_t>& shapes, const DockMetrics& m);
DockLayout make_dock_layout(const std::vector<std::uint8_t>& shapes, const DockMetrics& m);

// Shrinks the metrics (at most three times) until the bar and its magnification fit.
DockMetrics fit_dock_metrics(const std::vector<std::uint8_t>& shapes, DockMetrics m, float k,
                             float extent_along, float extent_across, float scale);

MagnifiedLayout magnify_layout(const DockLayout& layout, float cursor, float amount,
                               float range, float k);

float genie_bend_ease(float x);
float genie_shift_ease(float x);

// Everything the dock derives from one layout and the monitor.
struct DockGeometry {
    DockLayout layout;
    DockEdge edge = DockEdge::Bottom;
    ScreenRect monitor;  // the layout's monitor rectangle
    ScreenRect visual_window_rect;
    float magnify_range = 0;
    float magnify_factor = 1;
    ScreenPoint bar_origin;
    FloatPoint bar_offset;
    ScreenRect input_rect, input_rect_active, reveal_strip;
    float icon_px = 0, gap_px = 0, scale = 1;
    float hide_distance = 0;
    std::int32_t appbar_thickness = 0;
};

struct GeometryInput {
    ScreenRect monitor;
    float scale = 1;
    DockEdge edge = DockEdge::Bottom;
    std::uint32_t edge_gap = 0;
    bool auto_hide = false;
    float k = 1;
    DockMetrics metrics;  // fitted
};

DockGeometry compute_geometry(const std::vector<std::uint8_t>& shapes, const GeometryInput& in);

// Screen position of the bar's top-left corner.
ScreenPoint place_bar(DockEdge edge, const ScreenRect& monitor, std::int32_t gap,
                      float length, float thickness);

// Bar coordinates to screen coordinates (unrounded), and rectangles rounded outward.
FloatPoint bar_to_screen(DockEdge edge, ScreenPoint origin, float thickness, FloatPoint p);
ScreenPoint bar_to_screen_rounded(DockEdge edge, ScreenPoint origin, float thickness, FloatPoint p);
ScreenRect bar_rect_to_screen(DockEdge edge, ScreenPoint origin, float thickness, float x0,
                              float y0, float x1, float y1);

}  // namespace vm
