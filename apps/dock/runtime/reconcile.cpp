// Window reconciliation: the dock follows the session's application windows (running, recent
// and minimised lists), stands aside for full-screen windows, lets the side dock fade while an
// app is in front, and reads the tray's network, volume and notification state. Runs on the UI
// thread with the App held.
#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "bar/item_screen_point.h"
#include "base/detached_thread.h"
#include "bar/recompose.h"
#include "runtime/app.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/events.h"
#include "runtime/reconcile_rules.h"
#include "shell/app_id.h"
#include "shell/monitor.h"
#include "shell/system_info.h"
#include "shell/taskbar.h"

namespace vm {
namespace {

// A handle that is no longer a window is closed without further questions. If DWM can't answer,
// cloak stays empty, which keeps "unknown" apart from "not cloaked" (0) for counts_as_closed.
bool closed_now(HWND window) {
    if (!IsWindow(window)) return true;
    DWORD cloaked = 0;
    std::optional<std::uint32_t> cloak;
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked))) cloak = cloaked;
    return counts_as_closed(true, IsWindowVisible(window) != FALSE, cloak);
}

// units counts the terminator, so 128 yields at most 127 characters. GetClassNameW returns the
// length without it, or 0 on failure, which gives an empty name.
std::wstring class_of(HWND window, int units) {
    std::wstring name(std::size_t(units), L'\0');
    int n = GetClassNameW(window, name.data(), units);
    name.resize(n > 0 ? std::size_t(n) : 0);
    return name;
}

std::optional<ScreenRect> rect_of(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return std::nullopt;
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}

bool is_tracked(const App& app, HWND window) {
    return std::any_of(app.windows.begin(), app.windows.end(), [&](const TrackedWindow& w) { return w.hwnd == window; });
}

// With no foreground window the probe keeps its defaults. The window may vanish between the calls:
// pid then stays 0, which never matches this process, and rect is empty.
ForegroundProbe probe_foreground(HWND fg) {
    ForegroundProbe p;
    if (!fg) return p;
    p.exists = true;
    p.class_name = class_of(fg, 128);
    DWORD pid = 0;
    GetWindowThreadProcessId(fg, &pid);
    p.own_process = pid == GetCurrentProcessId();
    const LONG_PTR style = GetWindowLongPtrW(fg, GWL_STYLE);
    p.maximized = (style & WS_MAXIMIZE) != 0;
    p.resizable = (style & WS_THICKFRAME) != 0;
    p.rect = rect_of(fg);
    return p;
}

// A window launched from the dock waits below the whole virtual screen until its flight out of
// the item has its picture. Without a shell hook new windows are found up to a second late, so
// there the window opens as it is.
void hide_for_opening(App& app, const TrackedWindow& w) {
    // One opening at a time, and none while flights run. All the questions that can fail come
    // before the window is touched, so an early return leaves it where its program put it.
    if (app.opening_window || !app.flights.empty() || app.fullscreen_front || !genie_allowed_now(app)) return;
    if (!dock_globals().shell_hook_registered.load()) return;
    const bool zoomed = IsZoomed(w.hwnd) != FALSE;
    RECT r{};
    if (!GetWindowRect(w.hwnd, &r)) return;
    auto bounds = visible_window_bounds(w.hwnd);
    if (!bounds) return;
    auto monitor = primary_monitor_info();
    if (!monitor) return;
    const ScreenRect m = monitor->monitor;
    // The visible part must overlap the primary monitor. Edges that only touch don't count: with a
    // monitor from 0 to 1920, a window whose left is 1920 is left alone.
    if (!(bounds->left < m.right && bounds->right > m.left && bounds->top < m.bottom && bounds->bottom > m.top))
        return;
    // A maximised window is taken only if it is shorter than the monitor: on a height of 1080, one
    // of 1040 passes and one of 1080 doesn't.
    if (zoomed && !(bounds->bottom - bounds->top < m.bottom - m.top)) return;
    // Window transitions are switched off before the move, and the handle is noted once in the
    // App's list.
    set_window_transitions(w.hwnd, false);
    if (std::find(app.transitions_disabled.begin(), app.transitions_disabled.end(), w.hwnd) ==
        app.transitions_disabled.end())
        app.transitions_disabled.push_back(w.hwnd);
    // The virtual screen can start above zero, so its top is added to its height: a top of -1080
    // and a height of 2160 give 1080, and 64 more gives 1144.
    const int below = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) + 64;
    if (!SetWindowPos(w.hwnd, nullptr, r.left, below, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE)) return;
    OpeningWindow opening;
    opening.app_id = w.app_id;
    opening.window = w.hwnd;
    // saved_rect is the full window rectangle, which cancel_window_opening needs for SetWindowPos;
    // visible_frame holds the visible bounds, which can be smaller.
    opening.saved_rect = {r.left, r.top, r.right, r.bottom};
    opening.visible_frame = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    app.opening_window = opening;
    SetTimer(app.input_window, TIMER_OPENING, timer_period(TIMER_OPENING), nullptr);
    // Without the time-out nothing would be sure to bring the window back: it goes back now.
    if (!SetTimer(app.input_window, TIMER_OPENING_TIMEOUT, timer_period(TIMER_OPENING_TIMEOUT), nullptr))
        cancel_window_opening(app);
}

void rebase_window_poll(const std::vector<TrackedWindow>& windows);

void reset_pointer(App& app) {
    app.pointer_inside = false;
    // Replaces the whole spring, so the magnification drops at once instead of easing back.
    app.magnify_spring = Spring{0, 0, 0, kMagnifyOmega};
}

}  // namespace

// Reads the windows afresh, compares them with the previous list and hands each difference on:
// launches, closings, model, minimised windows, layout. The new list must be in place first,
// because the helpers below look windows up in app.windows. If the recompose fails the function
// returns early, and neither windows_read_once nor the poll's baseline is updated.
Status reconcile_windows(App& app) {
    std::vector<TrackedWindow> previous = std::move(app.windows);
    app.windows = tracked_windows(app.window_ids);
    const auto now = Clock::now();

    // On the first read every window would look new, so none is taken for a launched one until a
    // full read has gone before.
    if (app.windows_read_once && !app.pending_launches.empty())
        if (auto index = take_launched_window(app.pending_launches, previous, app.windows, now))
            hide_for_opening(app, app.windows[*index]);

    // The foreground window's picture is kept fresh only while there are windows to take it of.
    if (!app.snapshot_timer_armed && !is_side_mode() && !app.windows.empty()) {
        // The flag keeps later reads from arming the timer again: SetTimer restarts a running
        // timer, so frequent reads would keep putting it off.
        app.snapshot_timer_armed = true;
        arm_timer(app.input_window, TIMER_SNAPSHOT);
    } else if (app.snapshot_timer_armed && app.windows.empty()) {
        app.snapshot_timer_armed = false;
        KillTimer(app.input_window, TIMER_SNAPSHOT);
    }

    // closed_now is handed over so that the window itself can be asked, not just its absence from
    // the list.
    const std::vector<HWND> closed = closed_windows(previous, app.windows, closed_now);
    if (!closed.empty()) {
        // A closed window can no longer be captured: its last picture was taken ahead.
        std::vector<WindowPicture> taken;
        {
            // The snapshot thread shares these entries. Pictures of closed windows are moved out
            // under the lock even if no flight may follow, so they don't pile up, and are used
            // after it is released.
            std::lock_guard lock(app.window_snapshot->lock);
            auto& entries = app.window_snapshot->entries;
            for (auto it = entries.begin(); it != entries.end();) {
                if (std::find(closed.begin(), closed.end(), it->window) != closed.end()) {
                    taken.push_back(std::move(*it));
                    it = entries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (app.windows_read_once && !app.fullscreen_front && genie_allowed_now(app) && app.flights.empty())
            if (auto monitor = primary_monitor_info()) {
                std::vector<TrackedWindow> closed_entries;
                // The records come from the previous list, since a closed window is no longer in
                // app.windows.
                for (HWND h : closed)
                    for (const TrackedWindow& w : previous)
                        if (w.hwnd == h) {
                            closed_entries.push_back(w);
                            break;
                        }
                start_closing_flight(app, closed_entries, taken, monitor->monitor);
            }
    }

    // Windows reuses handle values, so a rectangle left behind could be taken for that of a later
    // window.
    std::erase_if(app.window_rects, [&](const auto& entry) {
        return !is_tracked(app, reinterpret_cast<HWND>(static_cast<std::intptr_t>(entry.first)));
    });
    for (const auto& w : app.windows) remember_window_rect(app, w.hwnd);
    sync_transitions_disabled(app);

    const ModelChange change = follow_windows(app.model, app.windows);
    // The recent list is stored together with the pins, so a change to it needs a save too.
    if (change.recent_changed) save_dock_pins(app.model, app.config);
    settle_launch_bounces(app.bounces, app.model.running, now);

    // Copied before it is replaced: both the recompose test and the minimise animation compare
    // against the old list.
    const std::vector<HWND> old_minimized = app.minimized_windows;
    std::vector<HWND> flight_windows;
    for (const auto& f : app.flights) flight_windows.push_back(f.window);
    app.minimized_windows = follow_minimized(old_minimized, app.windows, flight_windows);
    sync_minimized_thumbnails(app);
    std::erase_if(app.minimized_snapshots, [&](const WindowPicture& p) {
        return std::find(app.minimized_windows.begin(), app.minimized_windows.end(), p.window) ==
               app.minimized_windows.end();
    });

    // Without a layout key nothing has been laid out yet, so the dock is composed even if no
    // window changed.
    if (change.visible_changed || app.minimized_windows != old_minimized || !app.layout_key)
        if (auto s = recompose_dock(app); !s.ok()) return s;

    if (app.windows_read_once && !app.fullscreen_front) {
        // Held back on the first read, when every window already minimised would count as newly
        // added. It comes after the recompose, so the items have their new places.
        animate_window_minimize(app, newly_added(old_minimized, app.minimized_windows));
        retarget_flights(app);
    }
    app.windows_read_once = true;
    rebase_window_poll(app.windows);
    return track_foreground(app);
}

namespace {

// Shared by the UI thread and the window poll's thread.
struct WindowPollShared {
    // Guards the fields below.
    std::mutex lock;
    HWND target = nullptr;
    bool stop = false;
    std::vector<HWND> made;  // windows made since the last poll
    // What the last full read saw, for the poll to compare with.
    bool rebased = false;
    std::vector<HWND> tracked;
    // Runs parallel to tracked: entry i is the state of window i.
    std::vector<std::uint8_t> tracked_state;
    HWND foreground = nullptr;
};

// Null until the poll has started and again after it stops. Nothing locks the pointer itself, so
// its users must share one thread; the poll's thread works through its own copy.
std::shared_ptr<WindowPollShared>& window_poll_shared() {
    static std::shared_ptr<WindowPollShared> shared;
    return shared;
}

// Top-level windows only: their own WS_VISIBLE is IsWindowVisible, read in one call.
std::uint8_t poll_bits(HWND w) { return window_poll_bits(static_cast<std::uint32_t>(GetWindowLongW(w, GWL_STYLE))); }

// Sleeps without a timer or a wait on the window system (under Wine a plain sleep asks nothing
// of its server), reads the stamp and asks the UI thread for a full read only when it changed.
void window_poll_thread(std::shared_ptr<WindowPollShared> shared) {
    // The gate and the two lists belong to this thread alone and need no lock.
    WindowPollGate gate;
    std::vector<HWND> tracked, made;
    for (;;) {
        Sleep(kWindowPollPeriod);
        HWND target = nullptr;
        {
            // Held only while the shared fields are taken over. The window calls come after its
            // release, so the UI thread doesn't wait for them.
            std::lock_guard guard(shared->lock);
            if (shared->stop) return;
            target = shared->target;
            // The local list was cleared in the last round, so the swap takes the new windows and
            // leaves the shared list empty.
            made.swap(shared->made);
            if (shared->rebased) {
                shared->rebased = false;
                tracked = shared->tracked;
                gate.rebase(shared->foreground, shared->tracked_state);
            }
        }
        // A window whose extended style rules it out as an application window (a tool window, one
        // that never activates) is not worth a call each second.
        for (HWND w : made)
            if (is_taskbar_style(static_cast<std::uint32_t>(GetWindowLongW(w, GWL_EXSTYLE)), false)) gate.watch(w);
        made.clear();
        WindowPollStamp stamp;
        stamp.foreground = GetForegroundWindow();
        // States are pushed in the order of the tracked list, so they line up with the baseline. A
        // destroyed window has no style to read and gives 0, which shows as a change.
        for (HWND w : tracked) stamp.tracked_state.push_back(poll_bits(w));
        for (HWND w : gate.watched()) stamp.watched_state.push_back(poll_bits(w));
        // Posted, not sent: this thread doesn't wait for the read, which the UI thread does from
        // its message loop.
        if (gate.must_read(std::move(stamp))) PostMessageW(target, WM_WINDOWS_POLLED, 0, 0);
    }
}

void rebase_window_poll(const std::vector<TrackedWindow>& windows) {
    const auto& shared = window_poll_shared();
    if (!shared) return;
    std::vector<HWND> tracked;
    std::vector<std::uint8_t> state;
    for (const TrackedWindow& w : windows) {
        tracked.push_back(w.hwnd);
        // Must match the bits that poll_bits yields, or the poll would see a change where there is
        // none: 1 for a shown window, 3 for a minimised one. The state comes from the read just
        // made, so a change since then still shows up.
        state.push_back(std::uint8_t(1 | (w.minimized ? 2 : 0)));
    }
    HWND foreground = GetForegroundWindow();
    std::lock_guard guard(shared->lock);
    shared->rebased = true;
    shared->tracked = std::move(tracked);
    shared->tracked_state = std::move(state);
    shared->foreground = foreground;
}

}  // namespace

bool start_window_poll(HWND target) {
    auto shared = std::make_shared<WindowPollShared>();
    shared->target = target;
    if (!start_detached_thread([shared] { window_poll_thread(shared); })) return false;
    // Stored only once the thread runs. After a failed start the pointer stays null, and rebasing,
    // watching and stopping do nothing.
    window_poll_shared() = std::move(shared);
    return true;
}

void stop_window_poll() {
    // The move empties the shared pointer, so later calls find no poll. A round already past its
    // stop check may still post one last message.
    auto shared = std::move(window_poll_shared());
    if (!shared) return;
    // The thread ends at its next wake; it holds its own share of the state.
    std::lock_guard guard(shared->lock);
    shared->stop = true;
}

void watch_new_window(HWND window) {
    const auto& shared = window_poll_shared();
    if (!shared) return;
    std::lock_guard guard(shared->lock);
    // Only queued here; the poll's thread checks the style at its next wake.
    shared->made.push_back(window);
}

Status track_foreground(App& app) {
    if (is_side_mode()) return dodge_overlapping_windows(app);
    HWND fg = GetForegroundWindow();
    if (fg && is_tracked(app, fg)) {
        remember_window_rect(app, fg);
        // A picture key for this window means it has been handled since it came to the front, so
        // the early snapshot isn't armed again.
        const bool already = app.fg_snapshot_key && app.fg_snapshot_key->window == fg;
        if (!already && genie_allowed_now(app)) arm_timer(app.input_window, TIMER_SNAPSHOT_SOON);
    }
    auto monitor = primary_monitor_info();
    if (!monitor) return Ok{};
    const bool full = is_fullscreen_front(probe_foreground(GetForegroundWindow()), monitor->monitor);
    // Only a change of state goes on to place the dock; the frequent calls with nothing new end
    // here.
    if (full == app.fullscreen_front) return Ok{};
    app.fullscreen_front = full;
    if (full) {
        // The dock gives way to the full-screen window, so the pointer's leave or the button's
        // release may never arrive; hover, press and drag end now.
        reset_pointer(app);
        app.press.reset();
        app.drag.reset();
    }
    return place_dock_window(app);
}

Status dodge_overlapping_windows(App& app) {
    HWND fg = GetForegroundWindow();
    // While one of the dock's own windows is in front, or the user is pressing or dragging, the
    // dock keeps its present state.
    if ((fg && (fg == app.visual_window || fg == app.input_window)) || app.press || app.drag) return Ok{};
    auto monitor = primary_monitor_info();
    OverlapProbe probe;
    probe.has_foreground = fg != nullptr;
    if (fg) probe.foreground_class = class_of(fg, 64);
    for (const auto& w : app.windows)
        if (!w.minimized) probe.open_windows.push_back(rect_of(w.hwnd));
    std::optional<ScreenRect> area;
    if (monitor) area = monitor->monitor;
    const bool overlap = windows_overlap(probe, area);
    if (overlap == app.dodging) return Ok{};
    app.dodging = overlap;
    // The target is 0 to give way and 1 to show again; the spring moves there over the following
    // frames.
    app.reveal_spring.target = overlap ? 0.0f : 1.0f;
    app.last_frame = Clock::now();
    if (overlap) {
        reset_pointer(app);
        app.hovered_slot.reset();
    }
    if (auto s = place_dock_window(app); !s.ok()) return s;
    return update_item_visuals(app);
}

std::optional<RectI> item_screen_point(const App& app, const std::string& app_id, float aspect) {
    // The flag says whether the slots come from a finished layout.
    return item_screen_point(app, app.slots, app.layout_key.has_value(), app_id, aspect);
}

namespace {

// Follows the default output device: a new device replaces the registration.
bool registered_volume_readable(VolumeWatch& watch) {
    // A watch without its enumerator reads nothing (a subscription that holds none).
    if (!watch.enumerator) return false;
    IMMDevice* device = nullptr;
    if (FAILED(watch.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) || !device) {
        // With no default output the old registration is dropped, so a device that comes back is
        // registered anew.
        unregister_volume_callback(watch.registration);
        return false;
    }
    LPWSTR raw_id = nullptr;
    if (FAILED(device->GetId(&raw_id)) || !raw_id) {
        device->Release();
        unregister_volume_callback(watch.registration);
        return false;
    }
    std::wstring id(raw_id);
    CoTaskMemFree(raw_id);
    // The endpoint id decides: the same device keeps its registration, a different one replaces
    // it.
    if (!watch.registration || watch.registration->endpoint_id != id) {
        unregister_volume_callback(watch.registration);
        IAudioEndpointVolume* volume = nullptr;
        if (SUCCEEDED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                       reinterpret_cast<void**>(&volume))) &&
            volume) {
            IAudioEndpointVolumeCallback* notifier = make_endpoint_volume_notifier(watch.context);
            if (SUCCEEDED(volume->RegisterControlChangeNotify(notifier))) {
                // The registration takes over the references to both volume and notifier. When
                // registering fails, both are released here instead.
                watch.registration = VolumeRegistration{id, volume, notifier};
            } else {
                notifier->Release();
                volume->Release();
            }
        }
    }
    device->Release();
    if (!watch.registration) return false;
    float level = 0;
    BOOL muted = FALSE;
    // The two values are thrown away; what counts is whether they can be read. refresh_tray_status
    // then gets the volume from master_volume_state.
    return SUCCEEDED(watch.registration->volume->GetMasterVolumeLevelScalar(&level)) &&
           SUCCEEDED(watch.registration->volume->GetMute(&muted));
}

}  // namespace

// Each source is asked only if its part of the tray is switched on; otherwise its input keeps the
// default. This only stores the reading, so the caller has to recompose the dock to show it, as
// on_tray_status does.
void refresh_tray_status(App& app) {
    TrayInputs in;
    in.network_on = app.config.systemTray.network;
    if (in.network_on) in.network = network_connection_state();
    in.volume_on = app.config.systemTray.volume && app.volume_watch.has_value();
    if (in.volume_on) {
        in.registered_volume_readable = registered_volume_readable(*app.volume_watch);
        if (in.registered_volume_readable) in.volume = master_volume_state();
    }
    in.notifications_on = app.config.systemTray.notifications;
    if (in.notifications_on) in.notification_count = unseen_notification_count();
    const TrayReading r = tray_reading(in);
    app.tray_network_kind = r.network_kind;
    app.tray_wifi_level = r.wifi_level;
    app.tray_volume_percent = r.volume_percent;
    app.tray_volume_state = r.volume_state;
    app.tray_notifications_waiting = r.notifications_waiting;
}

}  // namespace vm
