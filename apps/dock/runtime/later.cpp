// The least behaviour of services whose own modules come later: no notification listener, no
// panel of our own (the caller opens the Windows flyout), no previews, no flights.
// FIXME: each block is replaced by its module; the signatures stay.
#include "runtime/app.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <initializer_list>
#include <thread>

#include "base/text.h"
#include "runtime/app_rules.h"
#include "base/win.h"
#include "runtime/diag.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/events.h"
#include "previews/thumbnails.h"
#include "shell/shell_open.h"
#include "shell/system_info.h"

namespace vm {

// --- Notifications and banners: no listener runs yet. ---
void apply_notification_settings(const Config&, HWND) {}
void restore_all_banners() {}
bool open_notification_app(std::uint32_t) { return false; }
void mark_notifications_seen() {}
void mark_app_notifications_seen(const std::string&) {}

// --- Panel and flyouts: no panel of our own yet. ---
bool toggle_panel(std::uint8_t, PointI, std::uint8_t, std::uint8_t) { return false; }
bool is_panel_open() { return false; }
void close_panel() {}
std::uint8_t current_panel_page() { return 255; }
void refresh_panel(HWND) {}
HWND panel_window() { return nullptr; }
void refresh_network_page() {}
void refresh_quick_settings_page() {}
void show_panel_close_button(std::uint8_t) {}
void dismiss_open_flyout() {}

// --- Previews and minimised windows: no previews, no thumbnails yet. ---
void schedule_window_previews(App& app) { app.previews_target.reset(); }
bool window_previews_available() { return false; }
void show_window_previews(const PreviewRequest&) {}
void cancel_window_previews() {}
void hide_window_previews() {}
// One registered picture per minimised window shown in the dock; where registration fails
// (no composition, as under Wine) the slot shows the title and badge only.
void sync_minimized_thumbnails(App& app) {
    ThumbnailApi& api = dwm_thumbnails();
    const bool wanted = app.config.showMinimized && !is_side_mode();
    for (auto it = app.minimized_thumbnails.begin(); it != app.minimized_thumbnails.end();) {
        const bool keep = wanted && std::find(app.minimized_windows.begin(), app.minimized_windows.end(),
                                              it->first) != app.minimized_windows.end();
        if (keep) {
            ++it;
            continue;
        }
        api.unregister_thumbnail(it->second.thumbnail);
        it = app.minimized_thumbnails.erase(it);
    }
    if (!wanted) return;
    for (HWND window : app.minimized_windows) {
        if (app.minimized_thumbnails.count(window)) continue;
        auto id = api.register_thumbnail(app.visual_window, window);
        if (!id) continue;
        MinimizedThumbnail thumb;
        thumb.window = window;
        thumb.thumbnail = id.value();
        app.minimized_thumbnails.emplace(window, thumb);
    }
}
void animate_window_minimize(App&, const std::vector<HWND>&) {}

// --- Flights: none run yet. ---
bool step_flight(App&, Flight&, HWND*) { return true; }
void retarget_flights(App&) {}

// --- Actions: launches and window commands; menus are actions/. ---
namespace {

void print_shell_error(const ShellOpenError& error) { write_stderr_line("velmoran: " + error.text()); }

void shell_open(const wchar_t* verb, const std::string& target, const std::string& parameters = {}) {
    if (auto s = shell_execute(verb, target, parameters); !s.ok()) print_shell_error(s.error());
}

// The keys pressed in order, then released in reverse order.
void press_chord(const std::vector<std::uint16_t>& chord) {
    std::vector<INPUT> keys;
    for (WORD vk : chord) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = vk;
        keys.push_back(down);
    }
    for (auto it = chord.end(); it != chord.begin();) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *--it;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        keys.push_back(up);
    }
    SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT));
}

// A shell target whose failure is not worth a line: the flyout simply does not open.
void open_quietly(const wchar_t* target) {
    AllowSetForegroundWindow(ASFW_ANY);
    ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

bool overflow_open() {
    for (const wchar_t* cls : {L"TopLevelWindowForOverflowXamlIsland", L"NotifyIconOverflowWindow"})
        if (HWND w = FindWindowW(cls, nullptr); w && IsWindowVisible(w)) return true;
    return false;
}

// A tray button: the dock's own panel when it takes the page, else the Windows flyout it stands
// for. FIXME: the flyouts' fades, the overflow's placement beside the dock and the close button
// over them come with the flyouts' module.
void open_tray_flyout(const DockAction& action) {
    if (action.tray_button == 0) {
        if (is_panel_open()) close_panel();
        show_panel_close_button(action.light);
        if (overflow_open()) {
            press_chord({VK_ESCAPE});
            return;
        }
        // Focus the notification area, then open its overflow; one helper at a time.
        static std::atomic<bool> opening{false};
        if (opening.exchange(true)) return;
        std::thread([] {
            press_chord({VK_LWIN, 'B'});
            Sleep(250);
            press_chord({VK_RETURN});
            opening = false;
        }).detach();
        return;
    }
    auto flyout = tray_flyout_for(action.tray_button, action.network_list, windows_build());
    if (!flyout) return;
    dismiss_open_flyout();
    if (toggle_panel(std::uint8_t(action.tray_button - 1), action.anchor, action.edge, action.light)) return;
    if (flyout->close_button) show_panel_close_button(action.light);
    if (!flyout->target.empty()) open_quietly(std::wstring(flyout->target).c_str());
    if (!flyout->chord.empty()) press_chord(flyout->chord);
}

// An app's windows come forward with the first one on top; a minimised one is restored only
// when all of them are minimised.
void activate_windows(const std::vector<HWND>& windows) {
    if (windows.empty()) return;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!IsIconic(*it)) SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto open = std::find_if(windows.begin(), windows.end(), [](HWND w) { return !IsIconic(w); });
    HWND target = open != windows.end() ? *open : windows.front();
    if (IsIconic(target)) {
        ShowWindow(target, SW_RESTORE);
        if (IsIconic(target)) SwitchToThisWindow(target, TRUE);
    }
    if (!SetForegroundWindow(target) || GetForegroundWindow() != target) {
        // A zero mouse input counts as user input, which lets the dock hand the foreground on.
        INPUT nudge{};
        nudge.type = INPUT_MOUSE;
        SendInput(1, &nudge, sizeof nudge);
        SetForegroundWindow(target);
    }
}

// A packaged app takes its files through the activation manager, not a command line.
bool activate_packaged_for_files(const std::string& model_id, const std::vector<std::string>& files) {
    std::vector<PIDLIST_ABSOLUTE> items;
    for (const auto& f : files)
        if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(utf8_to_wide(f).c_str())) items.push_back(item);
    if (items.empty()) return false;
    IShellItemArray* array = nullptr;
    HRESULT hr = SHCreateShellItemArrayFromIDLists(UINT(items.size()),
                                                   const_cast<PCIDLIST_ABSOLUTE_ARRAY>(items.data()), &array);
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
    return SUCCEEDED(hr) && manager;
}

}  // namespace

void perform_action(DockAction action) {
    switch (action.kind) {
        case DockAction::Kind::Open: shell_open(L"open", action.app_id); break;
        case DockAction::Kind::RunAsAdministrator: shell_open(L"runas", action.app_id); break;
        case DockAction::Kind::OpenWithFiles: {
            if (action.files.empty()) {
                shell_open(L"open", action.app_id);
            } else if (auto model_id = packaged_app_model_id(action.app_id)) {
                AllowSetForegroundWindow(ASFW_ANY);
                if (!activate_packaged_for_files(*model_id, action.files)) print_shell_error(ShellOpenError{action.app_id, 0});
            } else {
                shell_open(L"open", action.app_id, open_with_files_arguments(action.files));
            }
            break;
        }
        case DockAction::Kind::OpenStart: press_chord({VK_LWIN}); break;
        case DockAction::Kind::ShowDesktop: press_chord({VK_LWIN, 'D'}); break;
        case DockAction::Kind::ShowInExplorer: {
            // Explorer reports a failure itself; only the shell's refusal to start it is ours.
            auto s = shell_execute(L"open", "explorer.exe", "/select,\"" + action.path + "\"");
            if (!s.ok()) print_shell_error(ShellOpenError{action.path, s.error().code});
            break;
        }
        case DockAction::Kind::UnpinFromTaskbar:
            // The shell's context menu can block; the Taskband watch shows the result.
            std::thread(unpin_from_windows_taskbar, action.app_id).detach();
            break;
        case DockAction::Kind::Activate: activate_windows(action.windows); break;
        case DockAction::Kind::Minimize:
            // Hidden and already minimised windows are left alone.
            for (HWND w : action.windows)
                if (IsWindowVisible(w) && !IsIconic(w)) ShowWindowAsync(w, SW_MINIMIZE);
            break;
        case DockAction::Kind::CloseDock:
            if (HWND dock = dock_globals().dock_window.load()) PostMessageW(dock, WM_CLOSE, 0, 0);
            break;
        case DockAction::Kind::OpenSettings: {
            std::wstring exe = module_dir() + L"\\velmoran-settings.exe";
            if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
                write_stderr_line("velmoran: no se encontró velmoran-settings.exe junto al dock");
                break;
            }
            shell_open(L"open", wide_to_utf8(exe));
            break;
        }
        case DockAction::Kind::TrayButton: open_tray_flyout(action); break;
        case DockAction::Kind::ContextMenu: show_context_menu(std::move(action)); break;
        default: break;
    }
}

// --- Window reconciliation: reads the windows and keeps the running lists. FIXME: opening,
// minimise and recent-app rules come with their module. ---
Status reconcile_windows(App& app) {
    app.windows = tracked_windows(app.window_ids);
    std::vector<std::string> running;
    for (const auto& w : app.windows)
        if (!contains_id(running, w.app_id)) running.push_back(w.app_id);
    bool changed = running != app.model.running;
    app.model.running = running;
    std::vector<std::string> unpinned;
    for (const auto& id : app.model.unpinned_running)
        if (contains_id(running, id) && !contains_id(app.model.pinned, id)) unpinned.push_back(id);
    for (const auto& id : running)
        if (!contains_id(app.model.pinned, id) && !contains_id(unpinned, id)) unpinned.push_back(id);
    app.model.unpinned_running = std::move(unpinned);
    if (!app.windows_read_once) {
        app.windows_read_once = true;
        if (!is_preview_or_side() && !app.snapshot_timer_armed) {
            arm_timer(app.input_window, TIMER_SNAPSHOT);
            app.snapshot_timer_armed = true;
        }
    }
    if (changed || !app.layout_key) return recompose_dock(app);
    return Ok{};
}

Status track_foreground(App&) { return Ok{}; }
Status dodge_overlapping_windows(App&) { return Ok{}; }
void refresh_tray_status(App&) {}

std::vector<HWND> windows_of_app(const App& app, const std::string& id) {
    std::vector<HWND> out;
    for (const auto& w : app.windows)
        if (w.app_id == id) out.push_back(w.hwnd);
    return out;
}


}  // namespace vm
