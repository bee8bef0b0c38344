// Flights built at once from a picture (restore, opening, closing) and the re-aiming of the
// minimise flights at their dock items once the dock knows where those are.
#include <algorithm>

#include "bar/recompose.h"
#include "bar/scene.h"
#include "flight/flight_rules.h"
#include "flight/flight_win.h"
#include "runtime/app.h"
#include "runtime/dock_graphics.h"
#include "runtime/screen_space.h"
#include "shell/taskbar.h"

namespace vm {

namespace {

// Strict comparisons: rectangles that only share an edge do not overlap, so a window starting at x
// = 1920 is not on a monitor ending at 1920.
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// The common part: a surface over the picture's path, clipped below the destination, with the
// strips bound to a genie at its first values; the first step shows it and starts the motion.
// Any failure drops the half-made flight with its window.
std::optional<Flight> make_genie_flight(App& app, HWND window, const BgraBitmap& picture,
                                        const ScreenRect& picture_rect, const ScreenRect& target,
                                        const ScreenRect& monitor, bool outbound) {
    // Graphics may be absent; the caller then simply goes on without an animation.
    if (!app.graphics || !app.graphics->compositor || !app.graphics->device) return std::nullopt;
    if (!overlaps(picture_rect, monitor)) return std::nullopt;
    auto clipped = clip_to_monitor(picture_rect, monitor);
    if (!clipped) return std::nullopt;
    auto path = flight_path_rect(*clipped, target, monitor);
    if (!path) return std::nullopt;
    comp::Compositor& compositor = *app.graphics->compositor;
    auto surface = create_flight_surface(compositor, *path);
    if (!surface) return std::nullopt;
    // From here the Flight owns the flight window, so each early return below destroys it through
    // the destructor.
    Flight flight;
    flight.flight_window = surface->flight_window;
    flight.target = std::move(surface->target);
    flight.root = std::move(surface->root);
    flight.window = window;
    flight.area = *path;
    // Both ends are stored relative to the flight window's corner, the space its visuals live in.
    // A picture at 400,100 to 1200,700 and an item at 900,1000 to 948,1048 give a path of 400,100
    // to 1200,1048; from becomes 0,0 to 800,600 and to becomes 500,900 to 548,948.
    flight.from = relative_to(*clipped, *path);
    flight.to = relative_to(target, *path);
    flight.target_known = true;
    clip_visual_bottom(compositor, *flight.root, flight.to.bottom, path->top, path->bottom);
    // Outbound strips are counted from the window's height on the screen, inbound ones from the
    // picture's own height, which makes strip_rows cut at whole rows. An outbound window 900
    // pixels high gets 300 strips, whatever height its picture has.
    const std::uint32_t basis =
        outbound ? static_cast<std::uint32_t>(clipped->bottom - clipped->top) : picture.height;
    auto strips = build_picture_strips(compositor, *app.graphics->device, *flight.root, picture, basis);
    if (!strips) return std::nullopt;
    // The last argument binds outbound strips at the end state, at the item; together with reverse
    // below, the motion then runs from the item back to the window.
    auto genie = attach_genie_expressions(compositor, flight.from, flight.to, strips.value(),
                                          static_cast<float>(picture.width), static_cast<float>(picture.height),
                                          outbound);
    if (!genie) return std::nullopt;
    FlightAnimating animating;
    animating.started = false;
    animating.reverse = outbound;
    animating.genie = std::move(genie.value());
    flight.phase = std::move(animating);
    // Only an outbound flight finishes on a window, so only it lingers and asks for that window to
    // be activated.
    flight.linger = outbound;
    flight.activate_at_end = outbound;
    return flight;
}

}  // namespace

// From the dock item to the window's place.
std::optional<Flight> make_outbound_flight(App& app, HWND window, const BgraBitmap& picture,
                                           const ScreenRect& picture_rect, const ScreenRect& target,
                                           const ScreenRect& monitor) {
    return make_genie_flight(app, window, picture, picture_rect, target, monitor, true);
}

// From the window's place into the dock item.
std::optional<Flight> make_inbound_flight(App& app, HWND window, const BgraBitmap& picture,
                                          const ScreenRect& picture_rect, const ScreenRect& target,
                                          const ScreenRect& monitor) {
    return make_genie_flight(app, window, picture, picture_rect, target, monitor, false);
}

std::optional<Flight> start_restore_flight(App& app, HWND window, const WindowSnapshot& snapshot,
                                           const ScreenRect& monitor) {
    const std::int32_t h = snapshot.rect.bottom - snapshot.rect.top;
    // A height of zero or less is taken as 1, which keeps the division defined.
    const float aspect =
        static_cast<float>(snapshot.width) / static_cast<float>(h < 2 ? 1 : h);
    const SlotPoint slot = window_slot_point(app, window, aspect);
    if (slot.kind != SlotPoint::Kind::Found) return std::nullopt;
    // Copies the pixels, so the caller's snapshot stays usable whether or not a flight comes of
    // it.
    BgraBitmap picture{snapshot.pixels, snapshot.width, snapshot.height};
    return make_outbound_flight(app, window, picture, snapshot.rect, slot.rect, monitor);
}

// The index must be within the list. Erasing keeps the order of the rest, which keep_snapshot
// needs to drop the oldest first, but moves every later entry down by one.
WindowSnapshot remove_snapshot_at(std::vector<WindowSnapshot>& list, std::size_t index) {
    WindowSnapshot out = std::move(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return out;
}

// Works in two passes: slots are looked up first and applied afterwards, so a return for a missing
// layout leaves no flight half aimed. The stored pointers hold because app.flights neither grows
// nor shrinks in between. A flight whose slot is not found keeps target_known false and is tried
// again on the next call.
void retarget_flights(App& app) {
    std::vector<std::pair<Flight*, ScreenRect>> found;
    for (Flight& f : app.flights) {
        if (f.target_known) continue;
        // The floor of 1 guards against a flat rectangle; 800 by 600 gives about 1.33.
        const float aspect = (f.from.right - f.from.left) / std::max(f.from.bottom - f.from.top, 1.0f);
        const SlotPoint slot = window_slot_point(app, f.window, aspect);
        // Without a layout nothing is aimed yet; the next pass does them all.
        if (slot.kind == SlotPoint::Kind::NoLayout) return;
        if (slot.kind == SlotPoint::Kind::Found) found.emplace_back(&f, slot.rect);
    }
    for (auto& [f, rect] : found) {
        // The area was fixed when the flight window was made, so the new target is expressed in
        // that same space.
        f->to = relative_to(rect, f->area);
        f->target_known = true;
        if (f->root && app.graphics && app.graphics->compositor)
            clip_visual_bottom(*app.graphics->compositor, *f->root, f->to.bottom, f->area.top, f->area.bottom);
        if (!app.config.showMinimized) place_flight_below(*f, app.visual_window);
    }
}

}  // namespace vm

namespace vm {

// Returns true only once a flight has been added; every false leaves app.flights untouched. A
// flight already running also blocks it.
bool start_opening_flight(App& app) {
    if (!app.opening_window || !app.flights.empty() || !genie_allowed_now(app)) return false;
    const OpeningWindow& opening = *app.opening_window;
    if (is_window_hidden(opening.window)) return false;
    auto monitor = primary_monitor_info();
    if (!monitor) return false;
    const ScreenRect saved = opening.saved_rect;
    // Must come before the casts to unsigned below, where a negative size would wrap to a huge
    // one.
    if (saved.right <= saved.left || saved.bottom <= saved.top) return false;
    // Asked for at the size of the saved rectangle, because cut_window_picture maps screen to
    // picture pixels one to one.
    auto picture = capture_window(opening.window, static_cast<std::uint32_t>(saved.right - saved.left),
                                  static_cast<std::uint32_t>(saved.bottom - saved.top));
    if (!picture) return false;
    auto cut = cut_window_picture(*picture, saved, opening.visible_frame, monitor->monitor);
    if (!cut) return false;
    const ScreenRect& frame = opening.visible_frame;
    // Uses the whole visible frame, not the part cut to the monitor, so the item keeps the
    // window's proportions even when it hangs over an edge.
    const float aspect = static_cast<float>(frame.right - frame.left) /
                         static_cast<float>(std::max(frame.bottom - frame.top, 1));
    auto target = item_screen_point(app, opening.app_id, aspect);
    if (!target) return false;
    auto flight = make_outbound_flight(app, opening.window, cut->picture, cut->rect, *target, monitor->monitor);
    if (!flight) return false;
    app.flights.push_back(std::move(*flight));
    app.last_frame = Clock::now();
    return true;
}

// Starts at most one flight per call. Windows are tried in order, and one without a picture, an
// item or a place on the monitor is passed over for the next.
void start_closing_flight(App& app, const std::vector<TrackedWindow>& closed,
                          const std::vector<WindowSnapshot>& pictures, const ScreenRect& monitor) {
    for (const TrackedWindow& w : closed) {
        HWND window = w.hwnd;
        auto picture = std::find_if(pictures.begin(), pictures.end(),
                                    [&](const WindowSnapshot& p) { return p.window == window; });
        if (picture == pictures.end()) continue;
        const std::int32_t h = picture->rect.bottom - picture->rect.top;
        const float aspect = static_cast<float>(picture->rect.right - picture->rect.left) /
                             static_cast<float>(h < 2 ? 1 : h);
        // Looked up by application rather than by window, since the window has closed.
        auto target = item_screen_point(app, w.app_id, aspect);
        if (!target || !overlaps(picture->rect, monitor)) continue;
        BgraBitmap pixels{picture->pixels, picture->width, picture->height};
        auto flight = make_inbound_flight(app, window, pixels, picture->rect, *target, monitor);
        if (!flight) continue;
        app.flights.push_back(std::move(*flight));
        app.last_frame = Clock::now();
        // The first flight made ends the search; the remaining closed windows get no animation.
        return;
    }
}

}  // namespace vm
