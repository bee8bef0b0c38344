#pragma once
// Every event enters the App through a wrapper named by a label. A wrapper that finds the App in
// use drops the event with a line on standard error; its caller decides whether to try again
// (app_cell.h). Actions that may re-enter the message loop run after the App is released.
#include <windows.h>

#include <functional>
#include <optional>
#include <string_view>

#include "runtime/app.h"

namespace vm {

// What a reaction ends with: success, an error to report, or an action to carry out.
struct Outcome {
    Outcome() = default;
    Outcome(Ok) {}
    Outcome(Err e) : error(std::move(e)) {}
    Outcome(Status s) { if (!s.ok()) error = s.error(); }
    Outcome(DockAction a) : action(std::move(a)) {}
    Outcome(std::optional<DockAction> a) : action(std::move(a)) {}
    std::optional<Err> error;
    std::optional<DockAction> action;
};

BorrowResult run_event(std::string_view label, const std::function<Outcome(App&)>& reaction);
void write_busy(std::string_view label);

// Arms (or restarts) a dock timer on the window.
void arm_timer(HWND window, unsigned id);

BorrowResult on_tray_status();
BorrowResult on_recycle_bin(WPARAM full);
BorrowResult on_work_area();
BorrowResult on_space_reservation();
BorrowResult on_pins_changed();
BorrowResult on_pinned_apps();
BorrowResult on_trim_memory();
BorrowResult on_window_snapshot();
BorrowResult on_window_opened(unsigned id);
BorrowResult on_appbar_notice(WPARAM code);
BorrowResult on_taskbar_hidden();
BorrowResult on_attention(HWND window);
BorrowResult on_drag_end();
BorrowResult on_hiding();
BorrowResult on_hide_taskbar();
// The re-hide worker's answer: the App's part of the re-hide.
BorrowResult on_taskbar_rehidden(bool registered);
// The slow poll that stands in for the shell hook: the windows are read in full only when the
// cheap stamp says something changed.
BorrowResult on_window_poll();
BorrowResult on_active_window();
BorrowResult on_overlap_check();
BorrowResult on_reconcile_windows(std::string_view label);
BorrowResult on_recompose();
BorrowResult on_drop_done();
BorrowResult on_settings_changed();

// Reactions shared with the window procedure and the reload.
void cancel_window_opening(App& app);
Status leave_if_outside(App& app, PointI point);
Status pointer_leave(App& app);
// Renews the AppBar registration of the visual window (outside preview and side docks).
void register_appbar(App& app);
void unregister_appbar(App& app);
// Dock edge 0 bottom, 1 top, 2 left, 3 right.
std::uint32_t dock_edge(const Config& config);
// The settings reload itself (settings_reload.cpp).
Outcome reload_settings(App& app);

}  // namespace vm
