#pragma once
// Where the dock's windows and back bars go and when they show: the pure rules behind
// place_dock_window, the anchors of slots, launch marks, bounces and remembered window
// rectangles. No windows.h; placement_win.cpp applies them.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bar/layout.h"

namespace vm {

using DockClock = std::chrono::steady_clock;

// The full back bar: the monitor cut to the reserved strip (or the work area's inset
// at the dock's edge when Windows left more, up to a third of the monitor).
ScreenRect full_back_bar_rect(const DockGeometry& g, const std::optional<ScreenRect>& primary_monitor,
                              const std::optional<ScreenRect>& primary_work);

// The strip the hidden Windows taskbar leaves in the work area; empty when there is none,
// when it lies on the dock's own edge or when Windows does not keep it out of the work area.
ScreenRect taskbar_back_bar_rect(DockEdge edge, const ScreenRect& monitor,
                                 const std::optional<ScreenRect>& work,
                                 const std::optional<ScreenRect>& taskbar);

// Back-bar pixels: alpha at least 236, colours premultiplied; BGRA as a DIB holds them.
std::uint8_t back_bar_alpha(std::uint8_t alpha);
std::uint32_t back_bar_pixel(std::uint32_t rgba);  // red in the lowest byte, alpha highest

struct PlacementState {
    bool fullscreen_front = false;
    bool dodging = false;
    bool reveal_at_rest = true;
    bool pointer_inside = false;
    bool dragging = false;
    bool auto_hide = false;
    bool click_through = false;
    bool full_bar = true;
};

bool visual_window_shown(const PlacementState& s);
bool input_window_shown(const PlacementState& s);
bool full_back_bar_shown(const PlacementState& s, std::int32_t appbar_thickness);
bool taskbar_back_bar_shown(const PlacementState& s, const ScreenRect& strip);
ScreenRect input_window_rect(const DockGeometry& g, const PlacementState& s);

// The click-through region: the icon rectangles relative to the input window's corner;
// none means the whole input window takes the mouse.
std::optional<std::vector<ScreenRect>> input_region_rects(const DockGeometry& g,
                                                          const PlacementState& s,
                                                          ScreenPoint window_origin);

// Where the visual window's transparent pixels are shown with the least alpha, in its own
// pixels, so that its outline does not change there as the bar magnifies (Wine shapes the window
// from the alpha): only where the input window takes the pointer (its larger rectangle while the
// pointer is in the dock or an item is dragged). Empty while the input window is hidden.
std::vector<ScreenRect> alpha_floor_rects(const DockGeometry& g, const PlacementState& s);

// A top-level window in the system's stacking order: which of the dock's windows it is, if any.
enum class StackedRole : std::uint8_t { Other, Bubble, Visual, Backdrop, Input };
struct StackedWindow {
    StackedRole role = StackedRole::Other;
    bool visible = false;
    bool topmost = false;
};

// Whether the dock's windows already stand as placing the dock leaves them, read from the top
// of the stacking order down to the input window: the shown bubble, directly above the visual
// window, then the input window, all topmost, with no shown window above or between them. Hidden
// windows show nothing there, and the backdrop keeps its own place below the visual window.
bool dock_stands_in_order(std::span<const StackedWindow> from_top, bool bubble_shown);

// How placing the dock changes the stacking order, one window at a time.
enum class DockRestack : std::uint8_t {
    Keep,            // the order stands
    UnderTheBubble,  // the shown bubble to the top, the visual window below it, the input window below that
    FromTheVisual,   // the visual window to the top, the input window below it
    FromTheInput,    // the input window to the top, then the visual window
};
// `screen_lags`: the screen gives a window its place only when it comes to the top of the order,
// and the pointer goes by the screen's order (Wine under X): a window shown later may stand above
// the dock there whatever the order says. Never a moment with the visual window above the shown
// bubble; the input window stands above the visual window only between the two calls that bring
// them to the top on such a screen.
DockRestack dock_restack(bool in_order, bool bubble_shown, bool screen_lags);

// The centre of a slot's magnified rectangle on its screen-centre side.
std::optional<ScreenPoint> item_anchor_point(const DockGeometry& g, float cursor, float amount,
                                             std::size_t index);
// Where a click takes the slot, on screen: its stretch of the bar (half the gap on each side)
// across the bar and the magnified icon.
std::optional<ScreenRect> item_click_rect(const DockGeometry& g, float cursor, float amount, std::size_t index);
// Like the anchor, but at the top of the fully magnified icon so it does not follow the animation.
std::optional<ScreenPoint> preview_anchor_point(const DockGeometry& g, float cursor, float amount,
                                                std::size_t index, bool magnification);

struct PendingLaunch {
    std::string id;
    DockClock::time_point at;
};

struct Bounce {
    bool has_duration = false;
    float duration = 2.1f;  // seconds: three bounces of 0.7 s
    DockClock::time_point start;
};

// Drops the marks of this app and those 20 s old, then records one when `mark` is set.
void note_launch_mark(std::vector<PendingLaunch>& marks, const std::string& id,
                      DockClock::time_point now, bool mark);

struct BounceRules {
    bool reduced_motion = false;
    bool animations_on = true;
    bool bounce_on_open = true;
};
// True when the loop must animate (a bounce was added or already runs).
bool start_bounce(std::map<std::string, Bounce>& bounces, const std::string& id, bool attention,
                  DockClock::time_point now, const BounceRules& rules);

// The last normal rectangle of each application window; a maximised one is forgotten.
template <class Rects, class Window>
void remember_rect(Rects& rects, Window window, const ScreenRect& rect, bool maximised) {
    if (maximised) rects.erase(window);
    else rects[window] = rect;
}

}  // namespace vm
