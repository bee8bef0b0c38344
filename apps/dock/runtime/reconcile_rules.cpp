/*
 * Works out window, launch, minimised-list and tray decisions purely from the arguments, keeping
 * no state between calls, so a caller has to hand the previous reading or list back in. Handles
 * are matched by linear scans, and the order of the input lists carries through to the results.
 * follow_windows, take_launched_window and settle_launch_bounces change the containers they are
 * given; the rest return fresh values. The full-screen and overlap tests share one notion of the
 * desktop, so it counts for neither.
 */
#include "runtime/reconcile_rules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vm {
namespace {

bool has_window(const std::vector<TrackedWindow>& list, HWND w) {
    return std::any_of(list.begin(), list.end(), [&](const TrackedWindow& t) { return t.hwnd == w; });
}

bool has_handle(const std::vector<HWND>& list, HWND w) { return std::find(list.begin(), list.end(), w) != list.end(); }

}  // namespace

bool counts_as_closed(bool exists, bool visible, std::optional<std::uint32_t> cloaked) {
    constexpr std::uint32_t kCloakedByApp = 1;
    // Only the app's own cloak bit counts. A value of 2, cloaked by the shell as on another
    // virtual desktop, leaves the bit clear, and the window is not taken as closed.
    return !exists || !visible || (cloaked && (*cloaked & kCloakedByApp));
}

std::optional<std::size_t> take_launched_window(std::vector<PendingLaunch>& pending,
                                                const std::vector<TrackedWindow>& previous,
                                                const std::vector<TrackedWindow>& now, DockClock::time_point at) {
    // Expiry comes before matching, so a launch exactly 20 s old can no longer claim a window.
    std::erase_if(pending, [&](const PendingLaunch& p) { return at - p.at >= std::chrono::seconds(20); });
    if (pending.empty()) return std::nullopt;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto& w = now[i];
        if (w.minimized || has_window(previous, w.hwnd)) continue;
        if (std::none_of(pending.begin(), pending.end(), [&](const PendingLaunch& p) { return p.id == w.app_id; }))
            continue;
        // Every launch of this app goes at once: two launches followed by one window leave nothing
        // pending for the second. The index returned refers to now, not to previous.
        std::erase_if(pending, [&](const PendingLaunch& p) { return p.id == w.app_id; });
        return i;
    }
    return std::nullopt;
}

ModelChange follow_windows(DockModel& model, const std::vector<TrackedWindow>& windows) {
    const auto old_recent = model.recent;
    const auto old_visible = model.visible_apps();
    std::vector<std::string> running;
    for (const auto& w : windows)
        if (!contains_id(running, w.app_id)) running.push_back(w.app_id);
    std::vector<std::string> stopped;
    // The predicate also collects what it removes. Only apps leaving unpinned_running reach the
    // recent list; a pinned app, which the loop below never adds there, does not.
    std::erase_if(model.unpinned_running, [&](const std::string& id) {
        if (contains_id(running, id)) return false;
        stopped.push_back(id);
        return true;
    });
    for (const auto& id : running)
        if (!contains_id(model.pinned, id) && !contains_id(model.unpinned_running, id))
            model.unpinned_running.push_back(id);
    std::erase_if(model.recent, [&](const std::string& id) { return contains_id(running, id); });
    for (const auto& id : stopped) model.add_recent(id);
    // Moved last, because the steps above still read running.
    model.running = std::move(running);
    ModelChange change;
    change.recent_changed = model.recent != old_recent;
    change.visible_changed = change.recent_changed || model.visible_apps() != old_visible;
    return change;
}

// Rounds up to whole jumps, with at least one: 1.0 s is 1.43 jumps, so 2 jumps and 1.4 s; 0 s or
// less gives 0.7 s.
float settled_bounce_duration(float elapsed_seconds) {
    constexpr float kJump = 0.7f;
    const float t = std::max(elapsed_seconds, 0.0f);
    // A hair of tolerance so an elapsed time of exactly n jumps does not round up to n + 1.
    return std::max(std::ceil(t / kJump - 1e-6f), 1.0f) * kJump;
}

void settle_launch_bounces(std::map<std::string, Bounce>& bounces, const std::vector<std::string>& running,
                           DockClock::time_point now) {
    for (auto& [id, bounce] : bounces) {
        // A duration is set once; later calls leave it alone, so the end does not move while the
        // app keeps running.
        if (bounce.has_duration || !contains_id(running, id)) continue;
        const float elapsed = now > bounce.start ? std::chrono::duration<float>(now - bounce.start).count() : 0.0f;
        bounce.duration = settled_bounce_duration(elapsed);
        bounce.has_duration = true;
    }
}

std::vector<HWND> follow_minimized(const std::vector<HWND>& old, const std::vector<TrackedWindow>& windows,
                                   const std::vector<HWND>& flight_windows) {
    std::vector<HWND> minimised_now;
    for (const auto& w : windows)
        if (w.minimized) minimised_now.push_back(w.hwnd);
    std::vector<HWND> out;
    // With old {A, B}, B and C minimised and A still in flight, the result is {A, B, C}; once A's
    // flight is over it is {B, C}.
    for (HWND w : old)
        if (has_handle(minimised_now, w) || has_handle(flight_windows, w)) out.push_back(w);
    for (HWND w : minimised_now)
        if (!has_handle(out, w)) out.push_back(w);
    return out;
}

std::vector<HWND> newly_added(const std::vector<HWND>& old, const std::vector<HWND>& now) {
    std::vector<HWND> out;
    for (HWND w : now)
        if (!has_handle(old, w)) out.push_back(w);
    return out;
}

// The desktop: its shell windows, or the bare desktop window when no shell window takes the
// focus (as when nothing else is in front under Wine).
static bool is_desktop_class(const std::wstring& name) {
    return name == L"Progman" || name == L"WorkerW" || name == L"#32769";
}

bool is_fullscreen_front(const ForegroundProbe& fg, const ScreenRect& monitor) {
    if (!fg.exists || fg.own_process) return false;
    if (fg.class_name == L"Shell_TrayWnd" || is_desktop_class(fg.class_name)) return false;
    // An ordinary maximised window can reach past the monitor's edges by its sizing border and
    // would pass the rectangle test below.
    if (fg.maximized && fg.resizable) return false;
    if (!fg.rect) return false;
    const ScreenRect& r = *fg.rect;
    return r.left <= monitor.left && r.top <= monitor.top && r.right >= monitor.right && r.bottom >= monitor.bottom;
}

bool windows_overlap(const OverlapProbe& probe, const std::optional<ScreenRect>& monitor) {
    if (!probe.has_foreground) return false;
    if (is_desktop_class(probe.foreground_class)) return false;
    // Without a monitor to compare with, one open window is enough, even if its rectangle could
    // not be read.
    if (!monitor) return !probe.open_windows.empty();
    for (const auto& r : probe.open_windows) {
        if (!r) continue;
        // Strict comparisons: a window ending at x = 1920 does not overlap a monitor that starts
        // there.
        if (r->right > monitor->left && r->left < monitor->right && r->top < monitor->bottom &&
            r->bottom > monitor->top)
            return true;
    }
    return false;
}

std::uint8_t window_poll_bits(std::uint32_t style) {
    return std::uint8_t(((style & WS_VISIBLE) ? 1 : 0) | ((style & WS_MINIMIZE) ? 2 : 0));
}

std::uint32_t volume_percent(float level) {
    const double p = std::round(double(level) * 100.0);
    // Written as a negation so that NaN gives 0 too, as negative levels do. The cap below comes
    // before the cast, since converting an out-of-range double is undefined.
    if (!(p > 0)) return 0;
    if (p >= 4294967295.0) return 4294967295u;
    return std::uint32_t(p);
}

TrayReading tray_reading(const TrayInputs& in) {
    TrayReading out;
    if (in.network_on) {
        out.network_kind = in.network.kind;
        out.wifi_level = in.network.level;
    } else {
        out.network_kind = 255;
    }
    // If one of the three is missing, the defaults stand: 0 percent and state 2.
    if (in.volume_on && in.registered_volume_readable && in.volume) {
        out.volume_percent = volume_percent(in.volume->level);
        out.volume_state = in.volume->muted ? 1 : 0;
    }
    out.notifications_waiting = in.notifications_on && in.notification_count > 0;
    return out;
}

}  // namespace vm
