// The commands of the context menus.
#include "actions/menu_commands.h"

#include <algorithm>

#include "actions/menu_items.h"
#include "base/text.h"
#include "bar/recompose.h"
#include "config/config.h"
#include "runtime/app.h"
#include "runtime/app_rules.h"
#include "runtime/cmdline_os.h"
#include "runtime/config_lock.h"
#include "runtime/diag.h"
#include "runtime/events.h"
#include "shell/dock_notify.h"
#include "shell/feedback_link.h"
#include "shell/system_flyouts.h"
#include "shell/taskbar_pins.h"
#include "shell/tasks.h"

namespace vm {

namespace {

// Empty until set_menu_shell_opener fills it; open_reporting then uses it in place of
// shell_execute, and goes back to the shell if an empty one is set.
MenuShellOpener& shell_opener() {
    static MenuShellOpener opener;
    return opener;
}

void open_reporting(const std::string& target) {
    const auto& opener = shell_opener();
    ShellOpenStatus s = opener ? opener(L"open", target) : shell_execute(L"open", target);
    if (!s.ok()) write_stderr_line("velmoran: " + s.error().text());
}

void report(std::string_view label, const Status& s) {
    if (!s.ok()) report_labelled(label, s.error());
}

// Takes the pin out of this dock's model, writes the move to the file under the lock, and tells
// the other dock's window that the configuration changed. The direction follows from which dock
// this process is.
void move_to_other_dock(App& app, const std::string& id, std::string_view label) {
    unpin(app.model, id);
    const bool side = is_side_mode();
    auto saved = locked_config_update([&](Config& file) {
        if (side) move_app_to_main(file, id);
        else move_app_to_second(file, id);
    });
    if (!saved.ok()) write_stderr_line("Velmoran: could not move the app: " + saved.error().text);
    // The main dock also holds the second dock's pins in memory, so its copy has to follow the
    // file.
    if (!side) app.config.secondDock.pinned.push_back(id);
    notify_dock_config_changed(side ? L"VelmoranWindow" : L"VelmoranSideWindow");
    report(label, recompose_dock(app));
}

void toggle_hiding(App& app, std::string_view label) {
    // The choice is the opposite of the state this dock holds, not of the file's, which may have
    // changed since. With hiding on here, the result is off even if the file already says off.
    const bool shown = app.config.autoHide;
    auto saved = update_config([&](Config& file) { apply_hiding_choice(file, shown); });
    if (!saved.ok()) {
        report_labelled(label, Err{saved.error().text(), "", 0});
        return;
    }
    // The whole saved configuration is taken over, so changes made to the file by others arrive
    // with it.
    app.config = std::move(saved.value());
    // Only the target moves; the bar slides there from its present position. The frame clock
    // restarts so that idle time does not count as part of the slide.
    app.hide_spring.target = app.config.autoHide ? 1.0f : 0.0f;
    app.last_frame = Clock::now();
    report(label, recompose_dock(app));
}

// Runs with the App held. What changes the App or only signals windows is done here; what needs
// the shell is returned as an action for after the release.
std::optional<DockAction> item_command(App& app, MenuTarget& target, std::uint32_t command, std::string_view label) {
    using namespace menu_command;
    // run_menu_command calls this only when the target has an id.
    const std::string& id = *target.id;
    switch (command) {
        case kOpen:
            // The same command means a launch, the Start menu or bringing a window back, depending
            // on the slot the menu was opened on.
            switch (DockSlotKind(target.kind)) {
                case DockSlotKind::Application: {
                    note_launch(app, id);
                    DockAction a;
                    a.kind = DockAction::Kind::Open;
                    a.app_id = id;
                    return a;
                }
                case DockSlotKind::Start: {
                    DockAction a;
                    a.kind = DockAction::Kind::OpenStart;
                    return a;
                }
                case DockSlotKind::MinimizedWindow:
                    // A minimised window's slot has no path; its id holds the handle, and an id
                    // that does not parse as one does nothing.
                    if (auto handle = window_slot_handle(id))
                        return activation_action_for_window(app, reinterpret_cast<HWND>(std::intptr_t(*handle)));
                    return std::nullopt;
                default: return std::nullopt;
            }
        // The pins are saved and the bar rebuilt before the action is returned, so the dock
        // already shows the change when Windows' own pin is dealt with.
        case kPin: {
            auto action = toggle_pin(app.model, app.config, id);
            save_dock_pins(app.model, app.config);
            report(label, recompose_dock(app));
            return action;
        }
        case kShowInExplorer: {
            DockAction a;
            a.kind = DockAction::Kind::ShowInExplorer;
            a.path = id;
            return a;
        }
        // These are the windows listed when the menu was built, so one opened since then is not
        // closed.
        case kCloseWindows: close_windows(target.windows); return std::nullopt;
        case kCloseMinimized:
            if (auto handle = window_slot_handle(id))
                close_windows({reinterpret_cast<HWND>(std::intptr_t(*handle))});
            return std::nullopt;
        case kRunAsAdministrator: {
            DockAction a;
            a.kind = DockAction::Kind::RunAsAdministrator;
            a.app_id = id;
            return a;
        }
        case kMoveToOtherDock: move_to_other_dock(app, id, label); return std::nullopt;
        case kEndTask:
            // A count of 0 means no task was ended; only then is a line written.
            if (end_task(target.windows) == 0) write_stderr_line(end_task_failure_line(id));
            return std::nullopt;
        default: break;
    }
    // The remaining numbers are ranges, not fixed commands: first the windows, then the recent
    // documents. A number in neither gives none.
    if (auto window = window_of_command(target.windows, command)) return activation_action_for_window(app, *window);
    return recent_document_action(id, target.recent, command);
}

std::optional<DockAction> dock_command(App& app, std::uint32_t command, std::string_view label) {
    using namespace menu_command;
    DockAction a;
    switch (command) {
        case kQuit: a.kind = DockAction::Kind::CloseDock; return a;
        case kToggleHiding: toggle_hiding(app, label); return std::nullopt;
        case kSettings: a.kind = DockAction::Kind::OpenSettings; return a;
        case kAddTaskbarPins: {
            // Unreadable taskbar pins count as an empty list, so nothing is added.
            for (const auto& id : read_taskbar_pins().value_or(std::vector<std::string>{})) pin(app.model, id);
            save_dock_pins(app.model, app.config);
            report(label, recompose_dock(app));
            return std::nullopt;
        }
        case kShowDesktop: a.kind = DockAction::Kind::ShowDesktop; return a;
        case kWebsite: open_reporting(std::string(kMakerSite)); return std::nullopt;
        case kFeedback: open_reporting(feedback_mail_link()); return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace

void set_menu_shell_opener(MenuShellOpener opener) { shell_opener() = std::move(opener); }

// Changes only the model; the caller saves and redraws. An action comes back in one case: the app
// was pinned here and is also among the recorded taskbar pins, so it has to be removed there too.
std::optional<DockAction> toggle_pin(DockModel& model, const Config& config, const std::string& id) {
    const bool in_taskbar_pins = config.taskbarPins && std::find(config.taskbarPins->begin(),
                                                                 config.taskbarPins->end(), id) != config.taskbarPins->end();
    // Read before the change below, since the result depends on the state the user saw.
    const bool was_pinned = contains_id(model.pinned, id);
    if (was_pinned) unpin(model, id);
    else pin(model, id);
    if (!was_pinned || !in_taskbar_pins) return std::nullopt;
    DockAction a;
    a.kind = DockAction::Kind::UnpinFromTaskbar;
    a.app_id = id;
    return a;
}

std::optional<DockAction> recent_document_action(const std::string& app_id,
                                                 const std::vector<std::pair<std::string, std::string>>& recent,
                                                 std::uint32_t command) {
    // Tested before the subtraction, which is unsigned and would wrap to a huge index.
    if (command < menu_command::kFirstDocument) return std::nullopt;
    const std::size_t index = command - menu_command::kFirstDocument;
    // Only the first eight documents have commands, even when the list is longer.
    if (index >= recent.size() || index >= 8) return std::nullopt;
    DockAction a;
    // An app known by its path is started with the document. Other ids cannot take a file on a
    // command line, so the document itself is opened and Windows picks the program.
    if (is_path_id(app_id)) {
        a.kind = DockAction::Kind::OpenWithFiles;
        a.app_id = app_id;
        a.files = {recent[index].second};
    } else {
        a.kind = DockAction::Kind::Open;
        a.app_id = recent[index].second;
    }
    return a;
}

std::optional<HWND> window_of_command(const std::vector<HWND>& windows, std::uint32_t command) {
    // The command kFirstWindow + 2 is the third window. With only two windows the index 2 is past
    // the end and gives none.
    if (command < menu_command::kFirstWindow || command >= menu_command::kFirstWindow + menu_command::kMaxWindows)
        return std::nullopt;
    const std::size_t index = command - menu_command::kFirstWindow;
    if (index >= windows.size()) return std::nullopt;
    return windows[index];
}

void apply_hiding_choice(Config& file, bool shown_auto_hide) { file.autoHide = !shown_auto_hide; }

std::string end_task_failure_line(const std::string& id) { return "velmoran: End task could not end `" + id + "`"; }

// Carries out a chosen command on the target captured when the menu was built. The App is taken
// only for this call, and the returned action must be performed afterwards, when it is free. A
// busy App drops the command with a reported line.
std::optional<DockAction> run_menu_command(MenuTarget target, std::uint32_t command, std::string_view label) {
    auto& cell = app_cell();
    if (cell.busy()) {
        write_busy(label);
        return std::nullopt;
    }
    std::optional<DockAction> action;
    cell.with_exclusive([&](App& app) {
        try {
            // A target without an id means that the menu was the dock's own.
            action = target.id ? item_command(app, target, command, label) : dock_command(app, command, label);
        } catch (const std::exception& e) {
            report_labelled(label, Err{e.what(), "", 0});
            // A command that failed midway leaves no action behind to perform.
            action.reset();
        }
    });
    return action;
}

}  // namespace vm
