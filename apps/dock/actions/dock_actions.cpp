// The dock's actions: launches, window commands and the tray buttons, carried out on the UI
// thread while the App is released (shell dialogs and activation dispatch messages).
#include "actions/dock_actions.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <thread>

#include "actions/action_rules.h"
#include "base/text.h"
#include "base/win.h"
#include "runtime/app.h"
#include "runtime/app_rules.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_names.h"
#include "shell/system_flyouts.h"

namespace vm {

void print_shell_error(const ShellOpenStatus& result) {
    if (!result.ok()) write_stderr_line("velmoran: " + result.error().text());
}

namespace {

// A packaged app takes its files through the activation manager, not a command line.
bool activate_packaged_for_files(const std::string& model_id, const std::vector<std::string>& files) {
    std::vector<PIDLIST_ABSOLUTE> items;
    // A path that the shell cannot turn into an item is left out, and the rest still open; the
    // call fails when none is left.
    for (const auto& f : files)
        if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(utf8_to_wide(f).c_str())) items.push_back(item);
    if (items.empty()) return false;
    IShellItemArray* array = nullptr;
    HRESULT hr = SHCreateShellItemArrayFromIDLists(UINT(items.size()),
                                                   const_cast<PCIDLIST_ABSOLUTE_ARRAY>(items.data()), &array);
    // Freed before the result is looked at, so success and failure both release them; the item
    // array does not need the lists any longer.
    for (PIDLIST_ABSOLUTE item : items) ILFree(item);
    if (FAILED(hr) || !array) return false;
    IApplicationActivationManager* manager = nullptr;
    hr = CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_LOCAL_SERVER,
                          IID_IApplicationActivationManager, reinterpret_cast<void**>(&manager));
    if (SUCCEEDED(hr) && manager) {
        DWORD pid = 0;
        hr = manager->ActivateForFile(utf8_to_wide(model_id).c_str(), array, L"open", &pid);
        manager->Release();
    }
    array->Release();
    // `manager` was released above and is only compared with null here: hr alone may say success
    // while no manager was given.
    return SUCCEEDED(hr) && manager;
}

void show_in_explorer(const std::string& path) {
    auto parameters = explorer_select_parameters(path);
    // A path with a double quote cannot be passed on, so it is reported as a file that was not
    // found.
    if (!parameters) {
        print_shell_error(ShellOpenError{path, ERROR_FILE_NOT_FOUND});
        return;
    }
    // Explorer reports a missing file itself; only the shell's refusal to start it is ours.
    auto s = shell_execute(L"open", "explorer.exe", *parameters);
    // The line names the path the user asked for, not explorer.exe, and keeps the shell's own
    // error code.
    if (!s.ok()) print_shell_error(ShellOpenError{path, s.error().code});
}

// The overflow opens beside the dock; the other buttons try the dock's own panel first and
// otherwise open the Windows flyout they stand for.
void open_tray_flyout(const DockAction& action) {
    // Button 0 is the overflow and has no panel page, so it must be handled before the page
    // lookup, which would answer none and end the call. An open panel is closed first.
    if (action.tray_button == 0) {
        if (is_panel_open()) close_panel();
        show_panel_close_button(action.light);
        toggle_tray_overflow(action.anchor, action.edge);
        return;
    }
    auto page = panel_page_of_tray_button(action.tray_button);
    // A number above 4 does nothing.
    if (!page) return;
    dismiss_open_flyout();
    // True means the dock's panel took the click: button 2, for example, asks for page 1. Only on
    // false does the switch below open the Windows counterpart.
    if (toggle_panel(*page, action.anchor, action.edge, action.light, action.button)) return;
    switch (action.tray_button) {
        case 1:
            show_panel_close_button(action.light);
            open_network_flyout(action.network_list);
            break;
        case 2:
            show_panel_close_button(action.light);
            open_sound_flyout();
            break;
        case 3:
            show_panel_close_button(action.light);
            send_key_chord(chord::kQuickSettings);
            break;
        case 4: (void)shell_execute(L"open", "ms-actioncenter:"); break;
    }
}

}  // namespace

// Must be called with the App released: a context menu goes on to run_menu_command, which refuses
// its command while the App is busy. The action is taken by value because the menu case moves it
// onward. Kinds without a case here do nothing.
void perform_action(DockAction action) {
    switch (action.kind) {
        case DockAction::Kind::Open: print_shell_error(shell_execute(L"open", action.app_id)); break;
        case DockAction::Kind::RunAsAdministrator: print_shell_error(shell_execute(L"runas", action.app_id)); break;
        case DockAction::Kind::OpenWithFiles:
            // Without files this is a plain open of the app.
            if (action.files.empty()) {
                print_shell_error(shell_execute(L"open", action.app_id));
            } else if (auto model_id = packaged_app_model_id(action.app_id)) {
                // The packaged app is started by another process, so the right to take the
                // foreground is passed on first; otherwise its window could open behind the
                // others.
                AllowSetForegroundWindow(ASFW_ANY);
                // The helper answers only yes or no, so the error carries code 0.
                if (!activate_packaged_for_files(*model_id, action.files))
                    print_shell_error(ShellOpenError{action.app_id, 0});
            } else {
                print_shell_error(shell_execute(L"open", action.app_id, open_with_files_arguments(action.files)));
            }
            break;
        case DockAction::Kind::OpenStart: send_key_chord(chord::kStart); break;
        case DockAction::Kind::ShowDesktop: send_key_chord(chord::kShowDesktop); break;
        case DockAction::Kind::ShowInExplorer: show_in_explorer(action.path); break;
        // The thread gets its own copy of the id, since the action is gone once this function
        // returns.
        case DockAction::Kind::UnpinFromTaskbar:
            // The shell's context menu can block; the Taskband watch shows the result.
            start_detached_helper([id = action.app_id] { unpin_from_windows_taskbar(id); });
            break;
        case DockAction::Kind::Activate: activate_window(action.windows); break;
        // ShowWindowAsync does not wait for the other program, so a window that hangs cannot hold
        // up the dock's thread.
        case DockAction::Kind::Minimize:
            // Hidden and already minimised windows are left alone.
            for (HWND w : action.windows)
                if (IsWindowVisible(w) && !IsIconic(w)) ShowWindowAsync(w, SW_MINIMIZE);
            break;
        // The dock is closed through its window, found by the class of the mode this process runs
        // in, so it shuts down by its normal message path. When no such window exists nothing
        // happens.
        case DockAction::Kind::CloseDock:
            if (HWND dock = FindWindowW(is_side_mode() ? kSideWindowClass : kDockWindowClass, nullptr))
                PostMessageW(dock, WM_CLOSE, 0, 0);
            break;
        case DockAction::Kind::OpenSettings: {
            std::wstring exe = module_dir() + L"\\velmoran-settings.exe";
            // Checked first so that a missing program gets a line of its own instead of the
            // shell's error.
            if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
                write_stderr_line("velmoran: no se encontró velmoran-settings.exe junto al dock");
                break;
            }
            print_shell_error(shell_execute(L"open", wide_to_utf8(exe)));
            break;
        }
        case DockAction::Kind::TrayButton: open_tray_flyout(action); break;
        case DockAction::Kind::ContextMenu: show_context_menu(std::move(action)); break;
        default: break;
    }
}

// Keeps the order of app.windows and compares ids exactly; the menu's window commands rely on that
// order. An app without windows gives an empty list.
std::vector<HWND> windows_of_app(const App& app, const std::string& id) {
    std::vector<HWND> out;
    for (const auto& w : app.windows)
        if (w.app_id == id) out.push_back(w.hwnd);
    return out;
}

}  // namespace vm
