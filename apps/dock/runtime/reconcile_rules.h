#pragma once
// The decisions of window reconciliation, over values read beforehand: which windows closed,
// how the item model and the minimised list follow the windows, when a launch bounce ends,
// whether the foreground window is full-screen, whether the side dock stands aside, and what
// the tray buttons show. No system calls here.
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bar/dock_model.h"
#include "bar/placement.h"
#include "base/screen_rect.h"
#include "shell/audio.h"
#include "shell/network_state.h"
#include "shell/window_tracker.h"

namespace vm {

// A window that still exists, is visible and is not cloaked by its app only stopped being an
// application window; it did not close. A failed cloak query (none) counts as not cloaked.
bool counts_as_closed(bool exists, bool visible, std::optional<std::uint32_t> cloaked);

// Windows of the previous reading, not minimised then, missing from the new one, that the test
// calls closed, in the previous order.
template <class ClosedTest>
std::vector<HWND> closed_windows(const std::vector<TrackedWindow>& previous, const std::vector<TrackedWindow>& now,
                                 ClosedTest closed) {
    std::vector<HWND> out;
    for (const auto& w : previous) {
        if (w.minimized) continue;
        bool still = false;
        for (const auto& n : now) still = still || n.hwnd == w.hwnd;
        if (!still && closed(w.hwnd)) out.push_back(w.hwnd);
    }
    return out;
}

// Drops launches 20 s old or more; returns the index of the first new, open window of a launched
// app, whose launches are then removed.
std::optional<std::size_t> take_launched_window(std::vector<PendingLaunch>& pending,
                                                const std::vector<TrackedWindow>& previous,
                                                const std::vector<TrackedWindow>& now, DockClock::time_point at);

struct ModelChange {
    bool visible_changed = false;
    bool recent_changed = false;
};
// Running, unpinned-running and recent follow the windows; an app that stopped goes to the
// front of the recent list.
ModelChange follow_windows(DockModel& model, const std::vector<TrackedWindow>& windows);

// What the slow window poll (no shell hook) reads each second: the foreground window and the
// style bits of every tracked window and of the windows made lately. That is one call into the
// window system per window and one for the foreground; new windows are announced by their
// creation event, and one made hidden is watched for a while until it shows. Reading every window
// in full sends several calls per window, so the poll asks for a full read only when this
// changed, or as a safety net every kFullReadEvery polls (a window shown in the background long
// after it was made, a new title).
struct WindowPollStamp {
    HWND foreground = nullptr;
    std::vector<std::uint8_t> tracked_state;  // bit 0 visible, bit 1 minimised; 0 once destroyed
    std::vector<std::uint8_t> watched_state;  // the same of the windows made lately
    bool operator==(const WindowPollStamp&) const = default;
};
// The stamp's bits of a top-level window's style (0 for a window that no longer exists).
std::uint8_t window_poll_bits(std::uint32_t style);
inline constexpr int kFullReadEvery = 120;
// Polls a newly made window stays watched.
inline constexpr int kWatchNewWindowPolls = 5;
class WindowPollGate {
public:
    // Whether this poll must read the windows in full.
    bool must_read(WindowPollStamp now) {
        // A window watched since the last poll counts as hidden before: shown by now, it is news.
        if (last_ && last_->watched_state.size() < now.watched_state.size())
            last_->watched_state.resize(now.watched_state.size(), 0);
        const bool changed = !last_ || *last_ != now;
        last_ = std::move(now);
        // A watch that ends takes its bits out of the kept stamp too: its end is no change.
        for (std::size_t i = watched_.size(); i-- > 0;)
            if (--watched_[i].second <= 0) {
                watched_.erase(watched_.begin() + std::ptrdiff_t(i));
                if (i < last_->watched_state.size())
                    last_->watched_state.erase(last_->watched_state.begin() + std::ptrdiff_t(i));
            }
        if (changed || ++quiet_polls_ >= kFullReadEvery) {
            quiet_polls_ = 0;
            return true;
        }
        return false;
    }
    // What a full read just saw: the next poll compares with it.
    void rebase(HWND foreground, std::vector<std::uint8_t> tracked_state) {
        if (!last_) last_.emplace();
        last_->foreground = foreground;
        last_->tracked_state = std::move(tracked_state);
        quiet_polls_ = 0;
    }
    // A window just made: watched for the next kWatchNewWindowPolls polls.
    void watch(HWND window) {
        for (auto& w : watched_)
            if (w.first == window) {
                w.second = kWatchNewWindowPolls;
                return;
            }
        watched_.emplace_back(window, kWatchNewWindowPolls);
    }
    std::vector<HWND> watched() const {
        std::vector<HWND> out;
        for (const auto& w : watched_) out.push_back(w.first);
        return out;
    }

private:
    std::optional<WindowPollStamp> last_;
    int quiet_polls_ = 0;
    std::vector<std::pair<HWND, int>> watched_;
};

// A launch bounce without an end finishes the 0.7 s jump it is in once its app runs.
void settle_launch_bounces(std::map<std::string, Bounce>& bounces, const std::vector<std::string>& running,
                           DockClock::time_point now);
float settled_bounce_duration(float elapsed_seconds);

// Minimised windows oldest first: entries stay while minimised or held by a flight; new ones
// are appended in window order.
std::vector<HWND> follow_minimized(const std::vector<HWND>& old, const std::vector<TrackedWindow>& windows,
                                   const std::vector<HWND>& flight_windows);
std::vector<HWND> newly_added(const std::vector<HWND>& old, const std::vector<HWND>& now);

// What the full-screen test reads of the foreground window.
struct ForegroundProbe {
    bool exists = false;
    std::wstring class_name;
    bool own_process = false;
    bool maximized = false, resizable = false;
    std::optional<ScreenRect> rect;
};
bool is_fullscreen_front(const ForegroundProbe& fg, const ScreenRect& monitor);

// The side dock stands aside while an application window lies on the monitor and the desktop
// does not have the focus.
struct OverlapProbe {
    bool has_foreground = false;
    std::wstring foreground_class;
    // The rectangles of non-minimised application windows (none: unreadable).
    std::vector<std::optional<ScreenRect>> open_windows;
};
bool windows_overlap(const OverlapProbe& probe, const std::optional<ScreenRect>& monitor);

// The tray's values.
struct TrayReading {
    std::uint8_t network_kind = 0;  // 255: network button off
    std::uint8_t wifi_level = 0;
    std::uint32_t volume_percent = 0;
    std::uint8_t volume_state = 2;  // 0 sound, 1 muted, 2 no output
    bool notifications_waiting = false;
    bool operator==(const TrayReading&) const = default;
};
struct TrayInputs {
    bool network_on = false;
    NetworkState network;
    bool volume_on = false;
    bool registered_volume_readable = false;  // the watched endpoint answered level and mute
    std::optional<MasterVolume> volume;       // the default endpoint's reading
    bool notifications_on = false;
    std::size_t notification_count = 0;
};
TrayReading tray_reading(const TrayInputs& in);
std::uint32_t volume_percent(float level);

}  // namespace vm
