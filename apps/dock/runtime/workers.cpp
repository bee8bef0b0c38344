// Short-lived worker threads of the dock: each does one blocking job off the UI thread and
// answers by posting a message or by a record under its own lock. None touches the App.
#include "runtime/app.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>

#include "base/detached_thread.h"
#include "base/text.h"
#include "base/win.h"
#include "imaging/halve.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_names.h"
#include "runtime/dock_services.h"

namespace vm {

void hide_taskbar_worker(HWND dock_window) {
    if (!is_preview_or_side()) hide_taskbar();
    PostMessageW(dock_window, WM_TASKBAR_HIDDEN, 0, 0);
}

TaskbarRehideCalls explorer_rehide_calls() {
    TaskbarRehideCalls calls;
    calls.hide_taskbar = [](const std::function<bool()>& go_on) { hide_taskbar(go_on); };
    calls.remove_appbar = [](HWND window) { remove_appbar(window); };
    calls.add_appbar = [](HWND window, UINT callback) { return add_appbar(window, callback); };
    return calls;
}

namespace {

struct Rehide {
    std::mutex lock;
    bool running = false;
    bool again = false;
    // What the last finished run left: the dock's window registered as an AppBar.
    bool left_registered = false;
    // Set when the dock's end stopped waiting: the taskbar is about to be restored, and no later
    // call of the worker may hide it or register an AppBar after that.
    std::atomic<bool> stopped{false};
};
Rehide& rehide() {
    static Rehide r;
    return r;
}

bool rehide_goes_on() { return !rehide().stopped.load(); }

// Every step is a call into Explorer's windows, which answer late while Explorer starts or the
// machine is busy: here they never hold up the dock's UI thread. Each is made only while the
// dock's end has not given up on the worker.
bool rehide_once(const TaskbarRehideCalls& calls, HWND dock_window, HWND old_window, bool registered) {
    const bool own_bar = !is_preview_or_side();
    if (own_bar && rehide_goes_on()) calls.hide_taskbar(rehide_goes_on);
    if (registered && rehide_goes_on()) calls.remove_appbar(old_window);
    return own_bar && rehide_goes_on() && calls.add_appbar(dock_window, WM_APPBAR_CALLBACK);
}

}  // namespace

void start_taskbar_rehide(HWND dock_window, HWND old_appbar_window, bool registered, TaskbarRehideCalls calls) {
    Rehide& r = rehide();
    std::lock_guard hold(r.lock);
    if (r.running) {
        r.again = true;
        return;
    }
    r.running = true;
    r.again = false;
    r.stopped = false;
    // Never joined, as ending a thread can wait for the loader lock; `running` tells when its
    // work is done. Detached from its first instant: an ended worker detached late could cost
    // the next one its body.
    const bool started =
        start_detached_thread([dock_window, old_appbar_window, registered, calls = std::move(calls)] {
            HWND old = old_appbar_window;
            bool was = registered;
            for (;;) {
                const bool now = rehide_once(calls, dock_window, old, was);
                old = dock_window;
                was = now;
                Rehide& r = rehide();
                std::lock_guard hold(r.lock);
                if (r.again && !r.stopped) {
                    r.again = false;
                    continue;
                }
                r.running = false;
                r.left_registered = now;
                // Given up on, the dock is gone or going: nobody reads the answer.
                if (!r.stopped) PostMessageW(dock_window, WM_TASKBAR_REHIDDEN, now ? 1 : 0, 0);
                return;
            }
        });
    if (!started) r.running = false;
}

bool join_taskbar_rehide(std::chrono::milliseconds give_up) {
    Rehide& r = rehide();
    // The worker's calls into Explorer can send messages back to the dock's windows, which this
    // (their) thread must keep answering while it waits, or neither would go on.
    const ULONGLONG until = GetTickCount64() + ULONGLONG(give_up.count());
    for (;;) {
        {
            std::lock_guard hold(r.lock);
            if (!r.running) break;
        }
        if (GetTickCount64() >= until) {
            // Still stuck in Explorer: let it go, told to make no further call, so nothing of it
            // lands after the restore that follows.
            std::lock_guard hold(r.lock);
            r.stopped = true;
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    std::lock_guard hold(r.lock);
    const bool left = r.left_registered;
    r.left_registered = false;
    return left;
}

void query_recycle_bin(HWND dock_window, RecycleBinQuery query) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    // A failed query counts as empty.
    bool full = SUCCEEDED(query(nullptr, &info)) && info.i64NumItems > 0;
    if (SUCCEEDED(init)) CoUninitialize();
    PostMessageW(dock_window, WM_RECYCLE_BIN_CHANGED, full ? 1 : 0, 0);
}

void query_recycle_bin(HWND dock_window) { query_recycle_bin(dock_window, SHQueryRecycleBinW); }

bool is_unpin_verb(std::wstring_view verb) { return ascii_lower(verb) == L"taskbarunpin"; }

void start_recycle_bin_query() {
    HWND window = dock_globals().dock_window.load();
    if (!start_detached_thread([window] { query_recycle_bin(window); }))
        write_stderr_line("velmoran: no se pudo empezar la lectura de la papelera");
}

namespace {

std::optional<std::wstring> taskbar_shortcut_for(const std::string& id) {
    auto appdata = get_env(L"APPDATA");
    if (!appdata) return std::nullopt;
    std::filesystem::path folder = std::filesystem::path(*appdata) / L"Microsoft" / L"Internet Explorer" /
                                   L"Quick Launch" / L"User Pinned" / L"TaskBar";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const auto& entry : it) {
        if (ascii_lower(entry.path().extension().wstring()) != L".lnk") continue;
        auto target = resolve_shortcut(wide_to_utf8(entry.path().wstring()));
        if (!target) continue;
        std::string t = *target;
        if (t.rfind("shell:AppsFolder\\", 0) != 0) t = unicode_lower(t);
        if (t == id) return entry.path().wstring();
    }
    return std::nullopt;
}

}  // namespace

void unpin_from_windows_taskbar(std::string app_id) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<std::wstring> parsing;
    if (app_id.size() >= 17 && app_id.rfind("shell:AppsFolder\\", 0) == 0) parsing = utf8_to_wide(app_id);
    else parsing = taskbar_shortcut_for(app_id);
    if (parsing) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(parsing->c_str(), nullptr, IID_PPV_ARGS(&item)))) {
            IContextMenu* menu = nullptr;
            if (SUCCEEDED(item->BindToHandler(nullptr, BHID_SFUIObject, IID_PPV_ARGS(&menu)))) {
                if (HMENU popup = CreatePopupMenu()) {
                    if (SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL))) {
                        int count = GetMenuItemCount(popup);
                        for (int i = 0; i < count; ++i) {
                            UINT cmd = GetMenuItemID(popup, i);
                            if (cmd == 0 || cmd == UINT(-1)) continue;
                            wchar_t verb[65] = {};
                            if (FAILED(menu->GetCommandString(cmd - 1, GCS_VERBW, nullptr,
                                                              reinterpret_cast<char*>(verb), 64)))
                                continue;
                            if (!is_unpin_verb(verb)) continue;
                            CMINVOKECOMMANDINFO info{};
                            info.cbSize = sizeof info;
                            info.lpVerb = MAKEINTRESOURCEA(cmd - 1);
                            info.nShow = SW_SHOWNORMAL;
                            menu->InvokeCommand(&info);
                            break;
                        }
                    }
                    DestroyMenu(popup);
                }
                menu->Release();
            }
            item->Release();
        }
    }
    if (SUCCEEDED(init)) CoUninitialize();
}

void sync_autostart() {
    if (!is_packaged_process()) {
        HKEY run = nullptr;
        bool present = false;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &run) == ERROR_SUCCESS) {
            DWORD type = 0;
            present = RegQueryValueExW(run, L"Velmoran", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
                      type == REG_SZ;
            RegCloseKey(run);
        }
        if (present) (void)apply_autostart(module_path());
        return;
    }
    auto task = get_startup_task();
    if (!task.ok() || !task.value()) return;
    auto state = task.value()->state();
    if (state.ok()) (void)write_autostart_flag(state.value() == kStartupEnabled || state.value() == kStartupEnabledByPolicy);
}

WindowPicture halve_window_picture(HWND window, const BgraBitmap& picture, RectI rect) {
    // Half size in each direction is plenty for the animation's first frames.
    RgbaImage half = halve_rgba(RgbaImage{picture.pixels, picture.width, picture.height});
    return WindowPicture{window, std::move(half.pixels), half.width, half.height, rect};
}

void store_window_picture(std::vector<WindowPicture>& entries, WindowPicture entry) {
    std::erase_if(entries, [&](const WindowPicture& p) { return p.window == entry.window; });
    if (entries.size() >= kMaxWindowSnapshots) entries.erase(entries.begin());
    entries.push_back(std::move(entry));
}

void refresh_window_snapshot(std::shared_ptr<WindowSnapshotCache> cache, std::shared_ptr<std::atomic<bool>> running,
                             HWND window, RectI bounds, RectI monitor) {
    RectI area = intersect(bounds, monitor);
    if (!area.empty()) {
        if (auto picture = capture_screen_area(area)) {
            WindowPicture entry = halve_window_picture(window, *picture, area);
            if (!entry.pixels.empty()) {
                std::lock_guard guard(cache->lock);
                store_window_picture(cache->entries, std::move(entry));
            }
        }
    }
    running->store(false);
}

}  // namespace vm
