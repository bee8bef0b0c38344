// The window procedure of both dock windows: pointer input inline, everything else through a
// labelled wrapper or a one-shot timer that collapses a burst into one reaction.
#include "runtime/dock_window.h"

#include <windowsx.h>

#include <optional>
#include <utility>

#include "runtime/app_cell.h"
#include "runtime/app_rules.h"
#include "base/win.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_messages.h"
#include "runtime/events.h"
#include "bar/item_identity.h"
#include "shell/monitor.h"

namespace vm {

namespace {

// Where the pointer was when the message was posted. The current position would be wrong for a
// message handled late (a busy moment): a click would land where the pointer has moved since.
PointI message_point(HWND hwnd, LPARAM lp) {
    // The signed macros matter: while the mouse is captured the pointer can be left of or above
    // the window, and a client x of -5 must not be read as 65531.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ClientToScreen(hwnd, &p);
    return PointI{p.x, p.y};
}

// Edges 0 and 1 lay the bar out along x, the others along y; along_of and cross_of rest on this
// split.
bool horizontal(const App& app) { return dock_edge(app.config) <= 1; }

float along_of(const App& app, PointI p) {
    return horizontal(app) ? float(p.x - app.bar_origin.x) : float(p.y - app.bar_origin.y);
}

// Depth into the bar, measured from the side that faces the middle of the screen: positive inside,
// negative once the pointer has moved away from the bar. Edges 1 and 2 mirror the axis to keep
// that sign. With edge 1, thickness 60 and the bar's origin at y 0, a pointer at y 100 gives 60 -
// 100 = -40. Both the drag-off test and the leave test compare against negative limits and need
// this sign on every edge.
float cross_of(const App& app, PointI p) {
    float t = app.layout.thickness;
    switch (dock_edge(app.config)) {
        case 1: return t - float(p.y - app.bar_origin.y);
        case 2: return t - float(p.x - app.bar_origin.x);
        case 3: return float(p.x - app.bar_origin.x);
        default: return float(p.y - app.bar_origin.y);
    }
}

// The stored index can outlive the slot list it was taken from, so it is checked against the
// current size. The result points into app.slots and is good only until that list is changed.
const DockSlot* hovered(const App& app) {
    if (!app.hovered_slot || *app.hovered_slot >= app.slots.size()) return nullptr;
    return &app.slots[*app.hovered_slot];
}

Status hover_refresh(App& app) {
    if (auto s = update_item_visuals(app); !s.ok()) return s;
    schedule_window_previews(app);
    return Ok{};
}

// Needs app.drag to be set. Pins move in the model while the drag goes on, so the bar shows the
// new order at once; pointer_release saves it. A dragged app that was only running becomes pinned
// here, and from the next move on it can also be dragged off.
Status drag_update(App& app, PointI p) {
    ItemDrag& drag = *app.drag;
    drag.point = p;
    float cross = cross_of(app, p);
    bool pinned = contains_id(app.model.pinned, drag.id);
    // With 48 px icons and a magnify factor of 1.5 the limit is -48 * (0.5 + 0.8) = -62.4, so a
    // cross position of -63 marks the pin for removal. It is worked out again on each move, so
    // coming back to the bar calls the removal off.
    if (pinned) drag.remove_on_drop = -app.icon_px * (app.magnify_factor - 1 + 0.8f) > cross;
    if (drag.remove_on_drop) return update_item_visuals(app);
    MagnifiedLayout m = magnify_layout(app.layout, app.cursor_along, app.magnify_spring.value, app.magnify_range,
                                       app.magnify_factor);
    // The target is the first other pinned app whose magnified centre lies beyond the pointer, and
    // the dragged item goes in front of it. No target means the pointer is past all those centres.
    // Explorer, unpinned apps and the dragged item itself are passed over.
    std::optional<std::string> target;
    // Starts near the lowest float, so with no other pinned app to raise it, the pointer counts as
    // past the end.
    float end = -3.4028235e38f;
    std::string explorer = explorer_app_id();
    size_t n = std::min(app.slots.size(), m.rects.size());
    for (size_t i = 0; i < n; ++i) {
        const DockSlot& s = app.slots[i];
        if (!s.id || s.kind != DockSlotKind::Application || *s.id == drag.id || *s.id == explorer ||
            !contains_id(app.model.pinned, *s.id))
            continue;
        const MagRect& r = m.rects[i];
        if (!target && r.x + 0.5f * r.width > app.cursor_along) target = *s.id;
        end = r.x + r.width;
    }
    // A running app dragged well past the last pin is left unpinned. If that pin ends at 400 and
    // the gap is 8, a pointer at 410 changes nothing, while one at 405 goes on to pin the app with
    // no target.
    if (!pinned && !target && app.cursor_along > end + app.gap_px) return update_item_visuals(app);
    std::optional<std::string> successor;
    auto it = std::find(app.model.pinned.begin(), app.model.pinned.end(), drag.id);
    if (it != app.model.pinned.end() && std::next(it) != app.model.pinned.end()) successor = *std::next(it);
    // The item already stands where it would go, so the costlier recompose is skipped. With pins
    // A, B, C, dragging A with target B matches A's successor; dragging C with no target matches
    // too, as C has none.
    if (pinned && target == successor) return update_item_visuals(app);
    app.model.pin_before(drag.id, target);
    return recompose_dock(app);
}

// The order of the tests matters: a running drag takes the move before the press that began it,
// and neither checks whether the pointer has left the bar. Only a move without drag or new drag
// start goes on to entering, leaving or plain hovering.
Outcome pointer_move(App& app, PointI p, WPARAM keys) {
    // The button came up where the dock did not see it: the press it saw is over.
    if (!(keys & MK_LBUTTON)) app.button_down = false;
    if (!app.layout_key) return Ok{};
    float along = along_of(app, p);
    if (app.drag) {
        app.cursor_along = along;
        return drag_update(app, p);
    }
    if (app.press) {
        int threshold = GetSystemMetrics(SM_CXDRAG);
        if (threshold < 2) threshold = 1;
        // Either axis can start the drag, and the distance must exceed the threshold: with a
        // threshold of 4, a 4 px shift is still a click and 5 px is a drag. The drag then takes
        // this same move, so the item follows without waiting for the next one.
        if (std::abs(p.x - app.press->point.x) > threshold || std::abs(p.y - app.press->point.y) > threshold) {
            app.drag = ItemDrag{app.press->id, p, false};
            app.cursor_along = along;
            return drag_update(app, p);
        }
    }
    // First move since the pointer was outside. It sets the magnify and hide springs going,
    // restarts the frame clock and cancels the hide that pointer_leave may have armed.
    if (!app.pointer_inside) {
        app.cursor_along = along;
        app.pointer_inside = true;
        app.magnify_spring.target = 1.0f;
        app.hide_spring.target = 0.0f;
        app.last_frame = Clock::now();
        KillTimer(app.input_window, TIMER_HIDING);
        if (auto s = place_dock_window(app); !s.ok()) return s;
        // Windows drops a leave request once it has delivered WM_MOUSELEAVE, so a new one is made
        // on each entry.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, app.input_window, 0};
        if (!TrackMouseEvent(&track)) return hresult_error("TrackMouseEvent", HRESULT_FROM_WIN32(GetLastError()));
        return hover_refresh(app);
    }
    // The zone that keeps the pointer inside grows with the magnification, so the enlarged icons
    // stay reachable. At scale 1, factor 1.5, 48 px icons and a fully risen spring it is -15 - 24
    // = -39; a cross position of -40 leaves.
    float limit = -15.0f * app.scale - (app.magnify_factor - 1) * app.icon_px * app.magnify_spring.value;
    if (limit > cross_of(app, p)) return pointer_leave(app);
    app.cursor_along = along;
    return hover_refresh(app);
}

Outcome pointer_press(App& app, PointI p) {
    app.button_down = true;
    const DockSlot* slot = hovered(app);
    // The popup stays for an app with two or more windows when clicks show windows, because
    // click_application may find it already showing the right ones. Closing it here would make it
    // vanish and reappear on the release.
    bool keep_previews = slot && slot->kind == DockSlotKind::Application && slot->id && app.config.clickShowsWindows &&
                         windows_of_app(app, *slot->id).size() >= 2;
    if (!keep_previews) {
        cancel_window_previews();
        hide_window_previews();
        app.previews_target.reset();
    }
    if (slot && slot->kind == DockSlotKind::Application && slot->id && *slot->id != explorer_app_id() &&
        (contains_id(app.model.pinned, *slot->id) || contains_id(app.model.running, *slot->id))) {
        // The capture brings the moves and the release here even when they happen off the dock,
        // which a drag needs. Only pinned or running apps other than Explorer get this far; the
        // rest rely on button_down alone for their click.
        SetCapture(app.input_window);
        app.press = PointerPress{*slot->id, p};
    }
    return Ok{};
}

// The modifier keys come with the button message: the thread's key state follows only the keys
// its own windows received, and keyboard input goes to the program in front.
Outcome click_application(App& app, const std::string& id, const std::vector<HWND>& windows, WPARAM keys) {
    mark_app_notifications_seen(id);
    // Shift opens the app anew even when it has windows, and with Ctrl as well it does so as
    // administrator. That is why it is tested before the window list.
    if (keys & MK_SHIFT) {
        note_launch(app, id);
        DockAction a;
        a.kind = (keys & MK_CONTROL) ? DockAction::Kind::RunAsAdministrator : DockAction::Kind::Open;
        a.app_id = id;
        return a;
    }
    if (windows.empty()) {
        note_launch(app, id);
        DockAction a;
        a.kind = DockAction::Kind::Open;
        a.app_id = id;
        return a;
    }
    // When no request can be built for the item, the click falls through to the minimise or
    // activate choice below.
    if (windows.size() >= 2 && app.config.clickShowsWindows && window_previews_available()) {
        if (auto request = preview_request_for_item(app, id)) {
            app.previews_target = id;
            if (!request->windows.empty()) drop_pending_previews();
            if (!keep_previews_showing(request->windows)) show_window_previews(*request);
            return Ok{};
        }
    }
    // A minimised window can stay the foreground one when no other window takes its place: it is
    // not in front, so the click brings it back instead of minimising it again.
    HWND foreground = GetForegroundWindow();
    if (std::find(windows.begin(), windows.end(), foreground) != windows.end() && !IsIconic(foreground)) {
        DockAction a;
        a.kind = DockAction::Kind::Minimize;
        a.windows = windows;
        return a;
    }
    return activation_action(app, windows);
}

// The tray items stand for the Windows taskbar's buttons.
DockAction tray_action(const App& app, std::uint8_t kind, const ItemAnchor& anchor) {
    // Indexed by the tray item's kind, which must be 0 to 4 as nothing here checks it. Kinds 3 and
    // 4 swap places: kind 3 gives button 4.
    static constexpr std::uint8_t kButtonOfKind[] = {0, 1, 2, 4, 3};
    DockAction a;
    a.kind = DockAction::Kind::TrayButton;
    a.tray_button = kButtonOfKind[kind];
    a.edge = anchor.edge;
    a.network_list = kind == 1 && app.tray_network_kind != 1;
    a.anchor = anchor.point;
    a.button = anchor.button;
    a.light = app.item_cache_light;
    return a;
}

Outcome pointer_click(App& app, WPARAM keys) {
    const DockSlot* slot = hovered(app);
    if (!slot || !slot->id) return Ok{};
    // A copy, so the calls below do not depend on the slot keeping its text.
    std::string id = *slot->id;
    std::vector<HWND> windows = windows_of_app(app, id);
    switch (slot->kind) {
        case DockSlotKind::Application: return click_application(app, id, windows, keys);
        case DockSlotKind::Start: {
            DockAction a;
            a.kind = DockAction::Kind::OpenStart;
            return a;
        }
        case DockSlotKind::MinimizedWindow: {
            auto handle = window_slot_handle(id);
            if (!handle) return Ok{};
            return activation_action_for_window(app, reinterpret_cast<HWND>(static_cast<std::intptr_t>(*handle)));
        }
        case DockSlotKind::TrayButton: {
            // The label of the clicked button is hidden before its panel opens. The redraw's
            // result is dropped on purpose, so a failed redraw does not stop the click.
            app.label_hidden_slot = app.hovered_slot;
            (void)update_item_visuals(app);
            auto kind = tray_item_kind(id);
            if (!kind) return Ok{};
            auto anchor = item_anchor(app, *app.hovered_slot);
            if (!anchor) return Ok{};
            return tray_action(app, *kind, *anchor);
        }
        default: return Ok{};
    }
}

// Ends a press as either a click or a drop. All pointer state is cleared before ReleaseCapture,
// which sends WM_CAPTURECHANGED straight back to this window; the WM_DRAG_ENDED posted from there
// is handled later, when the drag is already gone.
Outcome pointer_release(App& app, WPARAM keys) {
    app.press.reset();
    const bool pressed = std::exchange(app.button_down, false);
    std::optional<ItemDrag> drag = std::move(app.drag);
    app.drag.reset();
    ReleaseCapture();
    // A release whose press the dock did not see, or no longer vouches for, does nothing.
    if (!drag && !pressed) return Ok{};
    if (!drag) return pointer_click(app, keys);
    if (drag->remove_on_drop) app.model.unpin(drag->id);
    save_dock_pins(app.model, app.config);
    if (auto s = recompose_dock(app); !s.ok()) return s;
    // Moves made during a drag do not test for leaving, so the drop point decides now whether the
    // bar should shrink back.
    return leave_if_outside(app, drag->point);
}

Outcome pointer_middle(App& app) {
    const DockSlot* slot = hovered(app);
    if (!slot || slot->kind != DockSlotKind::Application || !slot->id) return Ok{};
    note_launch(app, *slot->id);
    DockAction a;
    a.kind = DockAction::Kind::Open;
    a.app_id = *slot->id;
    return a;
}

// The bar's frames on the screen so far, for the benchmark's switch.
std::uint64_t frames_shown() {
    std::uint64_t n = 0;
    app_cell().with_shared([&](const App& app) {
        if (app.graphics && app.graphics->target) n = app.graphics->target->frames_on_screen();
        return true;
    });
    return n;
}

// The hold lasts as long as the returned object, so the caller keeps it in a local for the length
// of its work. Without a compositor an empty hold is returned.
comp::Compositor::FrameHold hold_frames(App& app) {
    if (!app.graphics || !app.graphics->compositor) return {};
    return app.graphics->compositor->hold_frames();
}

void run_pointer(const char* label, Outcome (*handler)(App&)) {
    run_event(label, [handler](App& app) { return handler(app); });
}

void handle_timer(HWND hwnd, unsigned id) {
    BorrowResult r = BorrowResult::Ran;
    // Windows timers repeat, so killing the timer makes it one-shot. It happens before the
    // reaction, so a reaction that arms the same timer again keeps its new one. The snapshot timer
    // is left to repeat.
    if (id != TIMER_SNAPSHOT && id != TIMER_WINDOW_POLL) KillTimer(hwnd, id);
    switch (id) {
        case TIMER_RECOMPOSE: r = on_recompose(); break;
        case TIMER_READ_WINDOWS: r = on_reconcile_windows("lectura de ventanas"); break;
        case TIMER_HIDE_TASKBAR: r = on_hide_taskbar(); break;
        case TIMER_TRIM_MEMORY: r = on_trim_memory(); break;
        case TIMER_RECYCLE_BIN: start_recycle_bin_query(); break;
        case TIMER_HIDING: r = on_hiding(); break;
        case TIMER_TASKBAR_PINS: r = on_pinned_apps(); break;
        case TIMER_APPBAR: r = on_space_reservation(); break;
        case TIMER_DODGE: r = on_overlap_check(); break;
        case TIMER_SNAPSHOT:
        case TIMER_SNAPSHOT_SOON: r = on_window_snapshot(); break;
        case TIMER_OPENING:
        case TIMER_OPENING_TIMEOUT: r = on_window_opened(id); break;
    }
    // A reaction lost to a busy App would stay lost until something armed the timer again.
    if (r == BorrowResult::Busy && busy_follow_up_for_timer(id) == BusyFollowUp::RearmTimer) arm_timer(hwnd, id);
}

void handle_notifications_changed() {
    run_event("notificaciones", [](App& app) -> Outcome {
        refresh_tray_status(app);
        return recompose_dock(app);
    });
    // This runs after the event has ended, outside the work on the App. With page 3 open the
    // notifications are marked seen at once, before the panel is refreshed.
    if (current_panel_page() == 3) {
        mark_notifications_seen();
        if (HWND panel = panel_window()) refresh_panel(panel);
    }
}

void handle_notification_open(WPARAM id) {
    // When the notification's app cannot be opened, the first tray item of kind 3 is acted on as
    // if clicked. Without such an item or its anchor, nothing happens.
    if (open_notification_app(static_cast<std::uint32_t>(id))) return;
    run_event("notificación", [](App& app) -> Outcome {
        for (std::size_t i = 0; i < app.slots.size(); ++i) {
            const auto& id = app.slots[i].id;
            if (!id || tray_item_kind(*id) != std::optional<std::uint8_t>(3)) continue;
            auto anchor = item_anchor(app, i);
            if (!anchor) return Ok{};
            DockAction a = tray_action(app, 3, *anchor);
            a.network_list = false;
            return a;
        }
        return Ok{};
    });
}

// Returns true for a message it has dealt with; false sends the caller on to its remaining checks.
bool handle_private(HWND hwnd, UINT msg, WPARAM wp) {
    switch (msg) {
        case WM_APPBAR_CALLBACK: on_appbar_notice(wp); return true;
        case WM_TASKBAR_HIDDEN: on_taskbar_hidden(); return true;
        case WM_SHELL_CHANGED: arm_timer(hwnd, TIMER_RECYCLE_BIN); return true;
        case WM_RECYCLE_BIN_CHANGED: on_recycle_bin(wp); return true;
        case WM_DRAG_ENDED: on_drag_end(); return true;
        case WM_DROP_DONE: on_drop_done(); return true;
        // One part of the reaction runs at once and the other waits for the 400 ms timer.
        case WM_TASKBAR_PINS_CHANGED:
            on_pins_changed();
            arm_timer(hwnd, TIMER_TASKBAR_PINS);
            return true;
        // The tray items are updated whether or not a panel is open; the panel is touched only
        // when it shows a page that depends on the network, 0 or 2. Audio changes work alike with
        // pages 1 and 2.
        case WM_NETWORK_CHANGED:
            on_tray_status();
            if (current_panel_page() == 0) refresh_network_page();
            if (current_panel_page() == 2) refresh_quick_settings_page();
            return true;
        case WM_AUDIO_CHANGED:
            on_tray_status();
            if (current_panel_page() == 1) refresh_panel_audio();
            if (current_panel_page() == 2) refresh_quick_settings_page();
            return true;
        default: return false;
    }
}

// A re-hide answer that met a busy App twice (UI thread only).
std::optional<bool>& pending_rehide() {
    static std::optional<bool> registered;
    return registered;
}

}  // namespace

void answer_pending_rehide() {
    std::optional<bool>& pending = pending_rehide();
    // While the App is busy the answer stays stored for a later call. It is taken out before it is
    // acted on, so a nested call cannot act on it twice. There is one slot, so a newer answer
    // replaces an older one.
    if (!pending || app_cell().busy()) return;
    const bool registered = *std::exchange(pending, std::nullopt);
    on_taskbar_rehidden(registered);
}

// The counterpart of the entry branch in pointer_move. The hide spring is not touched here: with
// auto-hide on, the hiding timer is armed, and coming back within its 300 ms cancels it.
Status pointer_leave(App& app) {
    app.pointer_inside = false;
    app.magnify_spring.target = 0.0f;
    app.last_frame = Clock::now();
    if (app.config.autoHide) arm_timer(app.input_window, TIMER_HIDING);
    if (auto s = place_dock_window(app); !s.ok()) return s;
    if (auto s = update_item_visuals(app); !s.ok()) return s;
    schedule_window_previews(app);
    return Ok{};
}

Status leave_if_outside(App& app, PointI p) {
    if (!app.layout_key || !app.pointer_inside || app.drag) return Ok{};
    // Right and bottom are exclusive: with left 0 and right 100, x 99 is inside and x 100 is out.
    const RectI& r = app.input_rect_active;
    if (p.x < r.left || p.y < r.top || p.x >= r.right || p.y >= r.bottom) return pointer_leave(app);
    return Ok{};
}

// Messages that return inside the switch are finished; those that break go on to the private
// range, then the registered messages, and last to DefWindowProcW. Exceptions must not travel
// through the system's callback, and noexcept would end the process, so standard ones are logged
// here and the message counts as handled.
LRESULT CALLBACK dock_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    try {
        auto& g = dock_globals();
        switch (msg) {
            case WM_MOUSEMOVE: {
                const PointI p = message_point(hwnd, lp);
                run_event("movimiento del ratón", [p, wp](App& app) {
                    // The move's frame is drawn as the move ends, not by a frame message posted to
                    // this thread: that message came next anyway (posted messages come before
                    // input), and under Wine posting and fetching it are two server calls a move.
                    auto hold = hold_frames(app);
                    return pointer_move(app, p, wp);
                });
                return 0;
            }
            case WM_LBUTTONDOWN: {
                const PointI p = message_point(hwnd, lp);
                run_event("pulsación", [p](App& app) { return pointer_press(app, p); });
                return 0;
            }
            case WM_LBUTTONUP:
                run_event("clic", [wp](App& app) { return pointer_release(app, wp); });
                return 0;
            // A click on the dock leaves the program in front where it was (WS_EX_NOACTIVATE alone is
            // not honoured everywhere): a click on its item must see it in front to minimise it.
            case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
            case WM_MBUTTONUP: run_pointer("clic central", pointer_middle); return 0;
            case WM_MOUSEWHEEL: {
                // The delta is signed, and fine wheels send parts of a notch: 120 changes the
                // volume by 0.02, 30 by 0.005. Only a tray item of kind 2 under the pointer
                // reacts.
                short delta = GET_WHEEL_DELTA_WPARAM(wp);
                run_event("rueda", [delta](App& app) -> Outcome {
                    const DockSlot* slot = hovered(app);
                    if (!slot || !slot->id || tray_item_kind(*slot->id) != std::optional<std::uint8_t>(2) ||
                        delta == 0)
                        return Ok{};
                    return step_master_volume(float(delta) / 120.0f * 0.02f);
                });
                return 0;
            }
            case WM_MOUSELEAVE:
                run_event("salida del ratón", [](App& app) -> Outcome {
                    // Without the capture the release of a press made here can go to the window the
                    // pointer is over now, so the dock no longer vouches for that press.
                    if (GetCapture() != app.input_window) app.button_down = false;
                    // A drag holds the capture and carries on outside the bar, so leaving is put
                    // off until the drop.
                    if (app.pointer_inside && !app.drag) return pointer_leave(app);
                    return Ok{};
                });
                return 0;
            case WM_TASKBAR_REHIDDEN:
                // A busy App must not lose this answer. The first time it is posted again with a
                // mark in lParam; if the marked one also meets a busy App, it is stored for
                // answer_pending_rehide, which avoids posting round and round.
                if (on_taskbar_rehidden(wp != 0) == BorrowResult::Busy) {
                    if (busy_follow_up_for_rehidden(lp) == BusyFollowUp::RepostOnce)
                        PostMessageW(hwnd, WM_TASKBAR_REHIDDEN, wp, kRehiddenReposted);
                    else
                        pending_rehide() = wp != 0;
                }
                return 0;
            case WM_WINDOWS_POLLED:
                // A read lost to a busy App is made shortly after.
                if (on_window_poll() == BorrowResult::Busy) arm_timer(hwnd, TIMER_READ_WINDOWS);
                return 0;
            case WM_PREVIEWS_REPLY:
                run_event("vistas previas", [](App& app) -> Outcome { return update_item_visuals(app); });
                return 0;
            case WM_NOTIFICATIONS_CHANGED: handle_notifications_changed(); return 0;
            case WM_TIMER:
                // Ids without a period are not the dock's timers and go on to the default
                // handling.
                if (timer_period(static_cast<unsigned>(wp)) == 0) break;
                handle_timer(hwnd, static_cast<unsigned>(wp));
                return 0;
            case WM_RBUTTONUP:
                run_event("menú", [](App& app) -> Outcome { return on_menu(app); });
                return 0;
            // Posted, not handled on the spot: this message can arrive in the middle of
            // pointer_release, from its own ReleaseCapture call, while that handler is still
            // working on the App.
            case WM_CAPTURECHANGED: PostMessageW(hwnd, WM_DRAG_ENDED, 0, 0); return 0;
            case WM_SETTINGCHANGE:
                // The cached monitor data is dropped first, so neither the work-area reaction nor
                // the delayed recompose reads old values.
                forget_monitor_info();
                if (wp == SPI_SETWORKAREA) on_work_area();
                else arm_timer(hwnd, TIMER_RECOMPOSE);
                return 0;
            case WM_DISPLAYCHANGE:
            case WM_DPICHANGED:
                forget_monitor_info();
                arm_timer(hwnd, TIMER_RECOMPOSE);
                return 0;
            case WM_POWERBROADCAST:
                if (wp == PBT_APMPOWERSTATUSCHANGE) { arm_timer(hwnd, TIMER_RECOMPOSE); return 0; }
                // After a resume the taskbar is hidden again through the same delayed path as
                // after "TaskbarCreated".
                if (wp == PBT_APMRESUMEAUTOMATIC) { arm_timer(hwnd, TIMER_HIDE_TASKBAR); return 0; }
                break;
            case WM_DESTROY: PostQuitMessage(0); return 0;
            default: break;
        }
        if (msg >= WM_APPBAR_CALLBACK && msg <= WM_AUDIO_CHANGED && handle_private(hwnd, msg, wp)) return 0;
        // Registered messages have numbers from 0xC000 up that are known only at run time, so they
        // are compared one by one and cannot be case labels.
        if (msg >= 0xC000) {
            if (msg == g.msg_notification_open.load()) { handle_notification_open(wp); return 0; }
            if (msg == g.msg_config_changed.load()) {
                BorrowResult r = on_settings_changed();
                // A reload lost to a busy App would leave the dock on a stale configuration.
                if (r == BorrowResult::Busy && busy_follow_up_for_reload(lp) == BusyFollowUp::RepostOnce)
                    PostMessageW(hwnd, msg, 0, kReloadReposted);
                return 0;
            }
            if (msg == g.msg_taskbar_created.load()) { arm_timer(hwnd, TIMER_HIDE_TASKBAR); return 0; }
            // The count is the message's return value, so the asker has to send the message; a
            // posted one would lose it.
            if (msg == g.msg_test_frames.load()) return static_cast<LRESULT>(frames_shown());
            if (msg == g.msg_shellhook.load()) {
                // Activation is reacted to at once. Most other codes only arm the 40 ms timer, so
                // a burst of window changes ends in one full read.
                switch (wp) {
                    case HSHELL_WINDOWACTIVATED:
                    case HSHELL_RUDEAPPACTIVATED: on_active_window(); return 0;
                    case HSHELL_FLASH:
                        on_attention(reinterpret_cast<HWND>(lp));
                        arm_timer(hwnd, TIMER_READ_WINDOWS);
                        return 0;
                    case HSHELL_REDRAW:
                        // A redraw of a window already tracked needs no full read; only an unknown
                        // window is a reason to look again.
                        if (!is_tracked_window(reinterpret_cast<HWND>(lp))) arm_timer(hwnd, TIMER_READ_WINDOWS);
                        return 0;
                    default: arm_timer(hwnd, TIMER_READ_WINDOWS); return 0;
                }
            }
        }
    } catch (const std::exception& e) {
        write_stderr_line(std::string("velmoran: ") + e.what());
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace vm
