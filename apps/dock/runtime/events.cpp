// The labelled event wrappers and their reactions.
#include "runtime/events.h"

#include <shellapi.h>


#include "base/detached_thread.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_names.h"
#include "shell/monitor.h"

namespace vm {

void write_busy(std::string_view label) {
    write_stderr_line("velmoran: " + std::string(label) + ": el dock estaba ocupado; se ignora");
}

// The outcome is split in two: an error is reported while the App is still held, and an action is
// carried out of the lambda in a local so that it runs after the borrow ends. The returned value
// speaks of the borrow alone, so a caller can't tell from it that a reaction failed.
BorrowResult run_event(std::string_view label, const std::function<Outcome(App&)>& reaction) {
    auto& cell = app_cell();
    if (cell.busy()) {
        write_busy(label);
        return BorrowResult::Busy;
    }
    std::optional<DockAction> action;
    BorrowResult result = cell.with_exclusive([&](App& app) {
        Outcome outcome;
        try {
            outcome = reaction(app);
        } catch (const std::exception& e) {
            // An exception becomes an ordinary error, reported under the same label as a returned
            // Err.
            outcome = Err{e.what(), "", 0};
        }
        if (outcome.error) report_labelled(label, *outcome.error);
        action = std::move(outcome.action);
    });
    if (action) perform_action(std::move(*action));
    return result;
}

void arm_timer(HWND window, unsigned id) {
    // A null window is skipped because SetTimer would then make a thread timer under an id of its
    // own choosing.
    if (window) SetTimer(window, id, timer_period(id), nullptr);
}

std::uint32_t dock_edge(const Config& config) { return static_cast<std::uint32_t>(config.position); }

namespace {

// The App's AppBar record for a window that is (or is not) registered now.
void note_appbar(App& app, HWND window, bool registered) {
    app.appbar.window = window;
    app.appbar.registered = registered;
    // Both outcomes start from a fresh state: what was negotiated under an earlier registration
    // doesn't carry over to a new one.
    app.appbar.state = AppBarState{};
    if (!registered) app.appbar.state.kind = 2;
}

}  // namespace

// The record takes whatever add_appbar answers, so a failed registration leaves it unregistered
// and unregister_appbar then does nothing. In preview and side mode the record isn't touched.
void register_appbar(App& app) {
    if (is_preview_or_side()) return;
    HWND window = dock_globals().dock_window.load();
    note_appbar(app, window, add_appbar(window, WM_APPBAR_CALLBACK));
}

void unregister_appbar(App& app) {
    if (!app.appbar.registered) return;
    // The window comes from the record, not from the globals, so the one removed is the one that
    // was registered.
    remove_appbar(app.appbar.window);
    note_appbar(app, app.appbar.window, false);
}

void cancel_window_opening(App& app) {
    if (!app.opening_window) return;
    OpeningWindow opening = *app.opening_window;
    // Copied and cleared before the window moves, so a second call finds nothing pending.
    app.opening_window.reset();
    KillTimer(app.input_window, TIMER_OPENING);
    KillTimer(app.input_window, TIMER_OPENING_TIMEOUT);
    // The position alone is restored: SWP_NOSIZE makes the two zeros count for nothing, and the
    // other flags keep focus and stacking as they are.
    SetWindowPos(opening.window, nullptr, opening.saved_rect.left, opening.saved_rect.top, 0, 0,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

BorrowResult on_tray_status() {
    return run_event("bandeja del sistema", [](App& app) -> Outcome {
        refresh_tray_status(app);
        return recompose_dock(app);
    });
}

BorrowResult on_recycle_bin(WPARAM full_param) {
    return run_event("papelera", [full_param](App& app) -> Outcome {
        bool full = full_param != 0;
        // A notice that repeats the known state ends here, without a recompose.
        if (full == app.recycle_bin_full) return Ok{};
        app.recycle_bin_full = full;
        // Without this the recompose could still find the bin's item cached from its former state.
        app.item_cache.erase(kRecycleBinId);
        return recompose_dock(app);
    });
}

BorrowResult on_work_area() {
    return run_event("work area", [](App& app) -> Outcome {
        // The timer is restarted on each change while the negotiation is unsettled, so a burst of
        // changes leads to one timer running from the last of them. on_space_reservation arms the
        // same timer for its retries.
        if (app.appbar.registered && !app.appbar.state.settled) arm_timer(app.input_window, TIMER_APPBAR);
        return place_dock_window(app);
    });
}

BorrowResult on_space_reservation() {
    return run_event("space reservation", [](App& app) -> Outcome {
        // The reservation needs the layout's monitor and a live registration; lacking either,
        // there is nothing to negotiate.
        if (!app.layout_key || !app.appbar.registered) return Ok{};
        auto answer = reserve_appbar_space(app.appbar.state, app.visual_window,
                                           appbar_edge_from_dock_edge(dock_edge(app.config)),
                                           app.layout_key->monitor, app.appbar_thickness);
        // The reservation may move the work area before its message comes.
        forget_monitor_info();
        if (answer == Negotiation::RetryLater) arm_timer(app.input_window, TIMER_APPBAR);
        return Ok{};
    });
}

BorrowResult on_pins_changed() {
    return run_event("apps fijadas", [](App& app) -> Outcome {
        // Arms the watch again for the next change and doesn't read the pins; on_pinned_apps does
        // the syncing.
        if (app.pins_watch) arm_registry_watch(*app.pins_watch);
        return Ok{};
    });
}

BorrowResult on_pinned_apps() {
    return run_event("apps fijadas", [](App& app) -> Outcome { return sync_taskbar_pins(app); });
}

BorrowResult on_trim_memory() {
    return run_event("recorte de memoria", [](App& app) -> Outcome {
        // Trims only while the dock is at rest: pages dropped during an animation would be faulted
        // back in by its next frames.
        if (app.pointer_inside || !app.hide_spring.at_rest() || !app.magnify_spring.at_rest() ||
            !app.reveal_spring.at_rest() || !app.bounces.empty() || !app.flights.empty())
            return Ok{};
        trim_working_set();
        return Ok{};
    });
}

BorrowResult on_window_snapshot() {
    return run_event("copia de la ventana", [](App& app) -> Outcome {
        if (is_preview_or_side() || !genie_allowed_now(app) || app.fullscreen_front || app.snapshot_running->load())
            return Ok{};
        HWND foreground = GetForegroundWindow();
        // Only a tracked window that isn't minimised is pictured, which leaves out a foreground
        // window the dock doesn't list.
        auto it = std::find_if(app.windows.begin(), app.windows.end(),
                               [&](const TrackedWindow& w) { return w.hwnd == foreground; });
        if (it == app.windows.end() || it->minimized) return Ok{};
        auto rect = visible_window_bounds(foreground);
        auto monitor = primary_monitor_info();
        if (!rect || !monitor) return Ok{};
        std::optional<RectI> bounds = RectI{rect->left, rect->top, rect->right, rect->bottom};
        LASTINPUTINFO input{sizeof input, 0};
        // The tick of the last user input is part of the key, so the same window with the same
        // bounds isn't pictured again until there has been input. If the call fails the tick is 0,
        // and window and bounds alone decide.
        DWORD tick = GetLastInputInfo(&input) ? input.dwTime : 0;
        SnapshotKey key{foreground, *bounds, tick};
        if (app.fg_snapshot_key && *app.fg_snapshot_key == key) return Ok{};
        app.fg_snapshot_key = key;
        // Raised before the thread starts: set afterwards, it could overwrite what a quick worker
        // had already written to the flag.
        app.snapshot_running->store(true);
        // The thread gets its own copies of the two pointers and plain values, not the App, which
        // may be touched only while borrowed.
        if (!start_detached_thread([picture = app.window_snapshot, running = app.snapshot_running, foreground,
                                    bounds = *bounds, screen = monitor->monitor] {
                refresh_window_snapshot(picture, running, foreground, bounds, screen);
            })) {
            app.snapshot_running->store(false);  // nothing runs: the next snapshot may start
            return Err{"no se pudo empezar el hilo"};
        }
        return Ok{};
    });
}

BorrowResult on_window_opened(unsigned id) {
    return run_event("apertura", [id](App& app) -> Outcome {
        // The opening stays pending while its flight runs; the loop puts the window back.
        if (id == TIMER_OPENING && app.opening_window && app.flights.empty() && start_opening_flight(app))
            return Ok{};
        // Reached for the time-out, when flights are already running, or when the flight can't
        // start. With no opening pending it does nothing.
        cancel_window_opening(app);
        return Ok{};
    });
}

BorrowResult on_appbar_notice(WPARAM code) {
    return run_event("aviso de AppBar", [code](App& app) -> Outcome {
        // Done for every notice code, before the full-screen test, so the next reader asks for the
        // monitor afresh.
        forget_monitor_info();
        if (code != ABN_FULLSCREENAPP) return Ok{};
        // The notice is only a prompt: track_foreground probes the foreground window itself to
        // decide whether it is full screen.
        return track_foreground(app);
    });
}

BorrowResult on_taskbar_hidden() {
    return run_event("reserva de espacio", [](App& app) -> Outcome {
        // Cleared first so that the recompose doesn't start from a layout worked out earlier.
        clear_layout(app);
        return recompose_dock(app);
    });
}

BorrowResult on_attention(HWND window) {
    return run_event("aviso de atención", [window](App& app) -> Outcome {
        // The window in front already has the user's attention, so it gets no bounce.
        if (window == GetForegroundWindow()) return Ok{};
        for (const auto& w : app.windows)
            if (w.hwnd == window) {
                start_attention_bounce(app, w.app_id);
                break;
            }
        return Ok{};
    });
}

BorrowResult on_drag_end() {
    return run_event("arrastre", [](App& app) -> Outcome {
        // The capture went elsewhere while the button was down: its release may never come here.
        if (GetCapture() != app.input_window) app.button_down = false;
        app.press.reset();
        std::optional<ItemDrag> drag = std::move(app.drag);
        // Moving from an optional leaves it engaged, so the reset is what really ends the drag for
        // the calls below.
        app.drag.reset();
        if (!drag) return Ok{};
        save_dock_pins(app.model, app.config);
        if (auto s = leave_if_outside(app, drag->point); !s.ok()) return s;
        return update_item_visuals(app);
    });
}

BorrowResult on_hiding() {
    return run_event("ocultación", [](App& app) -> Outcome {
        if (!app.config.autoHide || app.pointer_inside || app.drag) return Ok{};
        app.hide_spring.target = 1.0f;
        // The frame clock restarts here; otherwise the first step would count all the time at
        // rest. After ten idle seconds the spring would get a ten-second step.
        app.last_frame = Clock::now();
        return place_dock_window(app);
    });
}

BorrowResult on_hide_taskbar() {
    return run_event("ocultar la barra de Windows", [](App& app) -> Outcome {
        // The registration is renewed by the worker; until it answers the dock has none.
        const bool registered = app.appbar.registered;
        const HWND old = app.appbar.window;
        note_appbar(app, old, false);
        start_taskbar_rehide(dock_globals().dock_window.load(), old, registered);
        return Ok{};
    });
}

BorrowResult on_taskbar_rehidden(bool registered) {
    return run_event("ocultar la barra de Windows", [registered](App& app) -> Outcome {
        // In preview and side mode the record stays unregistered whatever the worker answered.
        note_appbar(app, dock_globals().dock_window.load(), registered && !is_preview_or_side());
        if (!is_side_mode()) {
            apply_notification_settings(app.config, app.visual_window);
            sync_island_settings(app.config);
        }
        clear_layout(app);
        return recompose_dock(app);
    });
}

BorrowResult on_active_window() {
    return run_event("ventana activa", [](App& app) -> Outcome { return track_foreground(app); });
}

BorrowResult on_overlap_check() {
    return run_event("dock lateral", [](App& app) -> Outcome { return dodge_overlapping_windows(app); });
}

BorrowResult on_reconcile_windows(std::string_view label) {
    return run_event(label, [](App& app) -> Outcome { return reconcile_windows(app); });
}

BorrowResult on_recompose() {
    return run_event("recomposición del dock", [](App& app) -> Outcome { return recompose_dock(app); });
}

BorrowResult on_drop_done() {
    return run_event("soltar archivos", [](App& app) -> Outcome {
        std::optional<PendingDrop> pending = std::move(app.pending_action);
        // The moved-from optional still holds a value; without the reset the same drop would be
        // handled again.
        app.pending_action.reset();
        if (!pending) return Ok{};
        if (auto* e = std::get_if<Err>(&*pending)) return *e;
        // Returned rather than performed here, so run_event carries it out once the App is free.
        if (auto* a = std::get_if<DockAction>(&*pending)) return *a;
        return Ok{};
    });
}

BorrowResult on_window_poll() {
    return run_event("lectura de ventanas", [](App& app) -> Outcome {
        // A change whose message never came is picked up at the latest by the safety-net read.
        forget_monitor_info();
        return reconcile_windows(app);
    });
}

BorrowResult on_settings_changed() { return run_event("ajustes", reload_settings); }

}  // namespace vm
