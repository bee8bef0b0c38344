// Start-up, message loop and teardown of one dock process.
#include "runtime/run_dock.h"

#include <dwmapi.h>
#include <shlobj.h>

#include <thread>

#include "runtime/app.h"
#include "base/text.h"
#include "base/win.h"
#include "runtime/cmdline_os.h"
#include "runtime/config_lock.h"
#include "runtime/config_rules.h"
#include "runtime/diag.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_names.h"
#include "runtime/dock_window.h"
#include "runtime/events.h"
#include "runtime/frame_wait.h"
#include "shell/monitor.h"

namespace vm {

namespace {

// Layered and transparent together let mouse input fall through to whatever lies beneath. The
// input window's style lacks both, so that window is the one that gets the mouse. WS_EX_NOACTIVATE
// on both keeps a click from taking the focus away from the user's window.
constexpr DWORD kVisualExStyle = WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT |
                                 WS_EX_TOPMOST;
constexpr DWORD kInputExStyle = WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// The hooks are out of context, so this runs on the thread that set them, while it fetches
// messages; it needs no lock against message_loop, but nothing arrives while that thread is busy.
void CALLBACK win_event_proc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG id_object, LONG, DWORD, DWORD) {
    // Events for carets, controls and other parts of a window carry other object ids and are
    // dropped here.
    if (id_object != OBJID_WINDOW) return;
    HWND dock = dock_globals().dock_window.load();
    switch (event) {
        case EVENT_OBJECT_CLOAKED:
        case EVENT_OBJECT_UNCLOAKED: arm_timer(dock, TIMER_READ_WINDOWS); break;
        case EVENT_OBJECT_CREATE:
            // Only hooked without a shell hook: a new top-level window shows at once, not at the
            // next poll.
            if (GetAncestor(hwnd, GA_PARENT) == GetDesktopWindow()) {
                arm_timer(dock, TIMER_READ_WINDOWS);
                watch_new_window(hwnd);
            }
            break;
        case EVENT_SYSTEM_FOREGROUND:
            if (is_side_mode()) arm_timer(dock, TIMER_DODGE);
            break;
        case EVENT_SYSTEM_MINIMIZESTART:
            run_event("minimizar", [hwnd](App& app) -> Outcome {
                // Three cases leave the dock as it is: a full-screen window in front, a window
                // already in the list (a second entry would duplicate it), and a window the dock
                // does not track.
                if (app.fullscreen_front) return Ok{};
                if (std::find(app.minimized_windows.begin(), app.minimized_windows.end(), hwnd) !=
                    app.minimized_windows.end())
                    return Ok{};
                bool tracked = std::any_of(app.windows.begin(), app.windows.end(),
                                           [&](const TrackedWindow& w) { return w.hwnd == hwnd; });
                if (!tracked) return Ok{};
                animate_window_minimize(app, {hwnd});
                app.minimized_windows.push_back(hwnd);
                sync_minimized_thumbnails(app);
                // Recomposed after the list has grown and before the flights are retargeted, so
                // that they aim at the layout that includes the new entry.
                if (auto s = recompose_dock(app); !s.ok()) return s;
                retarget_flights(app);
                return Ok{};
            });
            break;
        case EVENT_SYSTEM_MINIMIZEEND:
            // Restoring has no shortcut of its own: the whole reconciliation runs, and the
            // minimised list follows from a new reading.
            run_event("restaurar", [](App& app) -> Outcome { return reconcile_windows(app); });
            break;
        default: break;
    }
}

// The system calls this on a thread of its own, so it only posts WM_CLOSE and leaves the work to
// the window's thread. Until dock_window is set it returns FALSE, and the default handling ends
// the process.
BOOL WINAPI console_ctrl_handler(DWORD type) {
    HWND dock = dock_globals().dock_window.load();
    if (type == CTRL_C_EVENT && dock) {
        PostMessageW(dock, WM_CLOSE, 0, 0);
        return TRUE;
    }
    return FALSE;
}

// ControlMask says which setting is being controlled and StateMask its value. With the mask set
// and the state 0, throttling is turned off explicitly instead of being left for the system to
// decide.
void set_thread_throttled(bool throttled) {
    struct ThrottlingState {
        ULONG Version, ControlMask, StateMask;
    } state{1, 0x1, throttled ? 0x1u : 0u};
    using SetThreadInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    // Looked up at run time, and only once, so the program still starts where kernel32 lacks the
    // function; the call is then simply skipped.
    static SetThreadInformationFn fn = reinterpret_cast<SetThreadInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadInformation")));
    if (fn) fn(GetCurrentThread(), 3 /* ThreadPowerThrottling */, &state, sizeof state);
}

// The load has three outcomes: an error, success with no config, and a config. Only success
// without a config, outside side mode, writes a file; after an error the defaults are used for
// this run and nothing is written here.
Config load_start_config() {
    std::wstring path = config_path();
    auto loaded = load_config(path);
    // The side dock derives its settings from the main dock's config, or from the defaults if that
    // could not be had, and returns before the first-start steps.
    if (is_side_mode()) {
        Config main = loaded.ok() && loaded.value() ? *loaded.value() : Config::defaults();
        return side_dock_config(main);
    }
    if (!loaded.ok()) {
        write_stderr_line("velmoran: " + loaded.error().text() + "; se usan los valores por defecto");
        return Config::defaults();
    }
    if (loaded.value()) return std::move(*loaded.value());
    // First start: the Windows taskbar pins become the dock's pins.
    auto pins = read_taskbar_pins();
    // Pins that cannot be read count as an empty list, so a first start still goes through.
    std::vector<std::string> list = pins.value_or(std::vector<std::string>{});
    Config first = Config::defaults();
    first.pinned = list;
    first.taskbarPins = list;
    auto written = write_first_config(first);
    if (!written.ok()) {
        write_stderr_line("velmoran: " + written.error().text);
        return first;
    }
    return std::move(written.value());
}

// Returns null if the key, the event or the arming fails, and the dock then runs without the
// watch. The object lives on the heap, so its address, and that of the context inside it, stays
// the same when the pointer moves into the App.
std::unique_ptr<RegistryWatch> make_pins_watch(HWND visual) {
    auto watch = std::make_unique<RegistryWatch>();
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTaskbandKey, 0, KEY_NOTIFY, &watch->key) != ERROR_SUCCESS) {
        watch->key = nullptr;
        return nullptr;
    }
    // Auto-reset: a wait that is satisfied clears the event, so each signal is taken once.
    watch->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!watch->event) return nullptr;
    watch->context = WatchContext{visual, WM_TASKBAR_PINS_CHANGED};
    if (!arm_registry_watch(*watch)) return nullptr;
    return watch;
}

// Returns the registration id, or 0 if the folder's id list cannot be had or registering fails.
// The notifications reach the input window as WM_SHELL_CHANGED.
ULONG register_recycle_bin_notify(HWND input) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHGetKnownFolderIDList(FOLDERID_RecycleBinFolder, 0, nullptr, &pidl)) || !pidl) return 0;
    SHChangeNotifyEntry entry{pidl, TRUE};
    ULONG id = SHChangeNotifyRegister(input, SHCNRF_InterruptLevel | SHCNRF_ShellLevel,
                                      SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE | SHCNE_UPDATEDIR |
                                          SHCNE_UPDATEITEM | SHCNE_UPDATEIMAGE,
                                      WM_SHELL_CHANGED, 1, &entry);
    // The shell allocated the list for the caller, who has to free it with CoTaskMemFree whether
    // or not registering worked.
    CoTaskMemFree(pidl);
    return id;
}

// One frame of the animation loop.
void animation_frame() {
    // Held outside the lambda so that the action starts only after run_event has finished with the
    // App, not in the middle of the frame's changes.
    std::optional<HWND> activate;
    run_event("animación", [&](App& app) -> Outcome {
        auto now = Clock::now();
        bool flight_ended = false;
        FlightStepContext flights;
        if (app.graphics) {
            flights.compositor = app.graphics->compositor.get();
            flights.device = app.graphics->device.get();
        }
        flights.now = now;
        flights.kept = &app.minimized_snapshots;
        // Read before the global is refreshed below: flights step with the speed stored earlier,
        // the springs with the config's current one.
        flights.animation_speed = dock_globals().animation_speed.load();
        for (auto it = app.flights.begin(); it != app.flights.end();) {
            if (step_flight(flights, *it)) {
                ++it;
            } else {
                it = app.flights.erase(it);
                flight_ended = true;
            }
        }
        if (flights.activate) activate = *flights.activate;
        // A minimised entry may have been kept only because its window was in flight, so the end
        // of a flight calls for a new reading of the windows.
        if (flight_ended) arm_timer(app.input_window, TIMER_READ_WINDOWS);
        dock_globals().animation_speed = app.config.animationSpeed;
        double elapsed = std::chrono::duration<double>(now - app.last_frame).count();
        float t = frame_seconds(elapsed, app.config.animationSpeed);
        // Noted before the springs step. Compared with at_rest afterwards, it picks out the one
        // frame in which the reveal ends, and the dock window is placed then instead of on every
        // frame.
        bool reveal_was_moving = !app.reveal_spring.at_rest();
        if (!app.config.reducedMotion && client_area_animation_enabled()) {
            step_spring(app.magnify_spring, t);
            step_spring(app.hide_spring, t);
            step_spring(app.reveal_spring, t);
        } else {
            // With reduced motion, or with animations turned off in Windows, the springs go
            // straight to their ends, and each omega returns to its usual constant.
            app.magnify_spring.jump();
            app.magnify_spring.omega = kMagnifyOmega;
            app.hide_spring.jump();
            app.hide_spring.omega = kHideOmega;
            app.reveal_spring.jump();
            app.reveal_spring.omega = kRevealOmega;
        }
        if (reveal_was_moving && app.reveal_spring.at_rest())
            if (auto s = place_dock_window(app); !s.ok()) report_labelled("animación", s.error());
        app.last_frame = now;
        for (auto it = app.bounces.begin(); it != app.bounces.end();) {
            float age = std::chrono::duration<float>(now - it->second.start).count();
            // A bounce with no duration yet lasts at most 10 s, which covers an app whose window
            // never comes. Once settled, it ends at its whole number of jumps, such as 1.4 s.
            if (age >= (it->second.has_duration ? it->second.duration : 10.0f)) it = app.bounces.erase(it);
            else ++it;
        }
        if (auto s = update_item_visuals(app); !s.ok()) {
            // A frame that failed to draw activates nothing.
            activate.reset();
            return s;
        }
        // If the window to activate is the one still being opened, the opening is cancelled and
        // the activation dropped, so the two do not both act on it.
        if (activate && app.opening_window && app.opening_window->window == *activate) {
            cancel_window_opening(app);
            activate.reset();
        }
        return Ok{};
    });
    if (activate) {
        DockAction a;
        a.kind = DockAction::Kind::Activate;
        a.windows = {*activate};
        perform_action(a);
    }
    wait_for_next_frame();
}

// Stays false if the callback is not run; message_loop then waits for a message instead of drawing
// frames.
bool app_animating() {
    bool animating = false;
    app_cell().with_shared([&](const App& app) {
        animating = app.animating();
        return true;
    });
    return animating;
}

// Switches between two ways of running. At rest it blocks in GetMessageW and uses no processor
// time; while something moves it empties the queue, draws one frame and waits for the next. The
// choice is made again on every pass, so a message that starts an animation takes effect as soon
// as it has been handled.
void message_loop(HWND input) {
    std::optional<bool> previous;
    for (;;) {
        answer_pending_rehide();
        bool animating = app_animating();
        // Throttling changes only when the state does. On the first pass previous is empty, so it
        // is set whatever the state.
        if (!previous || *previous != animating) {
            set_thread_throttled(!animating);
            // Memory is trimmed only on the step from moving to rest, not on the first pass.
            if (previous && *previous && !animating) {
                if (app_cell().busy()) write_busy("recorte de memoria");
                else arm_timer(input, TIMER_TRIM_MEMORY);
            }
        }
        previous = animating;
        MSG msg;
        if (!animating) {
            BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            // 0 is WM_QUIT and -1 an error; retrying after -1 could spin forever.
            if (got == 0 || got == -1) return;
            DispatchMessageW(&msg);
            continue;
        }
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            DispatchMessageW(&msg);
        }
        animation_frame();
    }
}

}  // namespace

Status run_dock() {
    auto& g = dock_globals();
    // The compositor and the visual window's target are made over these by the first recomposition.
    // Made on a worker thread while the rest starts; the first recomposition takes them.
    start_graphics();
    // RegisterDragDrop needs OLE on this thread. The guard below balances a successful call on
    // every later return, including S_FALSE, which also has to be matched.
    HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole)) return hresult_error("OleInitialize", ole);
    struct OleGuard {
        ~OleGuard() { OleUninitialize(); }
    } ole_guard;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!instance) return last_error("GetModuleHandleW");
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    if (!arrow) return last_error("LoadCursorW");
    bool side = is_side_mode();
    bool preview_or_side = is_preview_or_side();
    const wchar_t* class_name = side ? kSideWindowClass : kDockWindowClass;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = dock_wnd_proc;
    wc.hInstance = instance;
    wc.hCursor = arrow;
    wc.lpszClassName = class_name;
    RegisterClassExW(&wc);

    // Both windows share one class and procedure and start hidden with no size. The visual one is
    // made first, so a failure of the second has to destroy it.
    HWND visual = CreateWindowExW(kVisualExStyle, class_name, kDockWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!visual) return last_error("CreateWindowExW");
    HWND input = CreateWindowExW(kInputExStyle, class_name, kDockWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
    if (!input) {
        DestroyWindow(visual);
        return last_error("CreateWindowExW");
    }
    // Both windows see the display, DPI and work-area messages that end a kept monitor reading.
    keep_monitor_info(true);
    BOOL host_backdrop = TRUE;
    DwmSetWindowAttribute(visual, 17 /* DWMWA_USE_HOSTBACKDROPBRUSH */, &host_backdrop, sizeof host_backdrop);

    Config config = load_start_config();
    set_ui_language(config.language);

    auto app = std::make_unique<App>();
    app->visual_window = visual;
    app->input_window = input;
    // Wine shapes the visual window from its alpha: a bubble moving in it costs a reshape of
    // the whole window per frame, a window of the bubble's own only a move.
    if (running_under_wine()) app->bubble_window = std::make_unique<BubbleWindow>();
    if (side) {
        app->model = DockModel::create(config.pinned, {});
    } else {
        app->model = DockModel::create(main_dock_pins(explorer_app_id(), config.pinned), config.recent);
    }
    app->config = std::move(config);
    // The first and third values are equal, 1 with auto-hide and 0 without, so the dock starts in
    // its resting state instead of sliding into it.
    app->hide_spring = Spring{app->config.autoHide ? 1.0f : 0.0f, 0, app->config.autoHide ? 1.0f : 0.0f, kHideOmega};

    // Set before the console handler and the event hooks are installed, since both read it.
    g.dock_window = visual;
    app->appbar.state.kind = 2;
    if (!preview_or_side) {
        register_appbar(*app);
        app->full_back_bar = create_back_bar();
        app->taskbar_back_bar = create_back_bar();
    }
    auto local = get_env(L"LOCALAPPDATA");
    app->icon_cache_dir = (local ? *local + L"\\" : std::wstring()) + L"Velmoran\\icons";
    app->recycle_bin_notify = register_recycle_bin_notify(input);
    app->pins_watch = make_pins_watch(visual);
    // Without this the first frame would measure its elapsed time from an unset starting point.
    app->last_frame = Clock::now();

    set_once(g.msg_taskbar_created, RegisterWindowMessageW(kTaskbarCreatedMessage));
    set_once(g.msg_notification_open, RegisterWindowMessageW(kNotificationOpenMessage));
    set_once(g.msg_config_changed, RegisterWindowMessageW(kConfigChangedMessage));
    if (get_env(kTestFrameCountVariable)) set_once(g.msg_test_frames, RegisterWindowMessageW(kTestFramesShownMessage));
    // A process can inherit a setting that ignores Ctrl+C; this call restores normal handling,
    // without which the handler added next would not see the key.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(console_ctrl_handler, TRUE);

    // The start-up steps that run on the App take it through the cell like every event.
    install_app(std::move(app));
    // Carries an error out of the lambda, whose return only skips the remaining start-up steps.
    // From there on it keeps the shell hook, the drop target, the worker and the message loop from
    // starting, while the teardown still runs.
    Status fatal = Ok{};
    app_cell().with_exclusive([&](App& a) {
        a.labels_deferred = true;
        if (prune_missing_pins(a)) save_dock_pins(a.model, a.config);
        // Failing to match the taskbar's pins is only reported; failing to read the windows or
        // compose the dock ends the start.
        if (auto s = sync_taskbar_pins(a); !s.ok())
            write_stderr_line("velmoran: apps fijadas de la barra de Windows: " + s.error().full());
        sync_status_watchers(a);
        if (auto s = reconcile_windows(a); !s.ok()) { fatal = s; return; }
        // Skipped if reconcile_windows has already left a layout, so the first scene is not built
        // twice.
        if (!a.layout_key)
            if (auto s = recompose_dock(a); !s.ok()) { fatal = s; return; }
        // The first frame goes out now; the island, the second dock and the name bubbles, which
        // it does not need, follow it (the island's start also competes for the processor).
        if (a.graphics && a.graphics->compositor) (void)a.graphics->compositor->commit();
        if (!side) {
            apply_notification_settings(a.config, visual);
            sync_island_settings(a.config);
        }
        sync_side_dock(a.config.secondDock.enabled);
        a.labels_deferred = false;
        a.layout_key.reset();  // the scene is made again with the bubbles
        if (auto s = recompose_dock(a); !s.ok()) { fatal = s; return; }
    });

    set_once(g.msg_shellhook, RegisterWindowMessageW(kShellHookMessage));
    if (fatal.ok()) {
        if (RegisterShellHookWindow(input)) {
            g.shell_hook_registered = true;
        } else {
            // Where the platform has no shell hook, window changes are found by a slow poll.
            write_stderr_line("velmoran: sin gancho del shell; se leen las ventanas cada segundo");
            if (!start_window_poll(visual)) write_stderr_line("velmoran: no se pudo empezar la lectura de ventanas");
        }
    }
    g.hooks[0] = SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND, nullptr, win_event_proc, 0, 0,
                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    g.hooks[1] = SetWinEventHook(EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED, nullptr, win_event_proc, 0, 0,
                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!g.shell_hook_registered)
        g.hooks[3] = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, win_event_proc, 0, 0,
                                     WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    // Unlike the other hooks, this one does not skip the dock's own process, so focus moving to
    // one of its windows also prompts a new look at whether to stand aside.
    if (side)
        g.hooks[2] = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, win_event_proc, 0, 0,
                                     WINEVENT_OUTOFCONTEXT);
    bool drop_registered = false;
    if (fatal.ok()) {
        IDropTarget* target = create_drop_target();
        HRESULT hr = RegisterDragDrop(input, target);
        // RegisterDragDrop holds a reference of its own, so the creator's is given up whether or
        // not it succeeded.
        target->Release();
        if (FAILED(hr)) fatal = hresult_error("RegisterDragDrop", hr);
        else {
            drop_registered = true;
            g.drop_window = input;
        }
    }

    std::thread hider;
    if (fatal.ok()) {
        start_recycle_bin_query();
        arm_timer(input, TIMER_TRIM_MEMORY);
        // Runs beside the message loop, so the dock already answers while the taskbar is being
        // hidden.
        hider = std::thread(hide_taskbar_worker, visual);
        message_loop(input);
    }

    // The poll, the drop target and the hooks go before the App does, so they bring no new work
    // during the teardown. Revoking also has to come before the guard's OleUninitialize.
    stop_window_poll();
    if (drop_registered) RevokeDragDrop(g.drop_window.load());
    for (HWINEVENTHOOK& hook : g.hooks) {
        if (hook) UnhookWinEvent(hook);
        hook = nullptr;
    }
    app_cell().with_exclusive([](App& a) {
        cancel_window_opening(a);
        // The setting belongs to other programs' windows and would outlast this process, leaving
        // them without their transitions.
        for (HWND w : a.transitions_disabled) {
            BOOL off = FALSE;
            DwmSetWindowAttribute(w, DWMWA_TRANSITIONS_FORCEDISABLED, &off, sizeof off);
        }
        a.transitions_disabled.clear();
    });
    install_app(nullptr);
    // Waited for, so a hide that is still under way cannot undo the restore that follows.
    if (hider.joinable()) hider.join();
    if (join_taskbar_rehide()) remove_appbar(visual);
    if (!fatal.ok()) {
        // Either window may already be gone by now, so each handle is checked before it is
        // destroyed.
        if (IsWindow(input)) DestroyWindow(input);
        if (IsWindow(visual)) DestroyWindow(visual);
        return fatal;
    }
    return Ok{};
}

}  // namespace vm
