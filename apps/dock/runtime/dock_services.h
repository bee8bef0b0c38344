#pragma once
// Services the dock core calls beside its own window code: the side dock process, pin saving,
// the worker threads, and the interfaces of panels, notifications, previews, flights, menus and
// actions, each built in its own folder.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "runtime/dock_config.h"
#include "bar/geometry.h"
#include "flight/flight.h"
#include "shell/window_tracker.h"
#include "native_island/island_supervisor.h"

namespace vm {

struct App;
struct DockModel;

// --- Side dock and children (side_dock.cpp) ---
void sync_side_dock(bool wanted);
void stop_side_dock();
// Thread body of the side dock: waits for the parent, then closes the side window.
void watch_parent_process(std::uint32_t pid);
// The environment block of a child: ours with VELMORAN_PARENT_PID set to value (names compare
// without regard to case, so an inherited entry in any case is replaced).
std::wstring set_parent_pid_env(const std::wstring& environment_block, const std::wstring& value);

// --- Pin saving (pin_saving.cpp) ---
// Hands the save to the pin writer thread and returns at once.
void save_dock_pins(const DockModel& model, const Config& config);
// Returns once every pin save handed over so far is in config.json.
void wait_for_pin_saves();
// The record change of a save, main or side dock.
void apply_main_pins(Config& file, const DockModel& model, const Config& app_config);
void apply_side_pins(Config& file, const DockModel& model);

// --- Worker threads (workers.cpp) ---
void hide_taskbar_worker(HWND dock_window);
// The re-hide's calls into Explorer (tests hold them): the hide asks `go_on` before each of its
// own calls.
struct TaskbarRehideCalls {
    std::function<void(const std::function<bool()>& go_on)> hide_taskbar;
    std::function<void(HWND)> remove_appbar;
    std::function<bool(HWND, UINT)> add_appbar;
};
TaskbarRehideCalls explorer_rehide_calls();
// The re-hide after "TaskbarCreated" or a resume, on a thread of its own: hides the taskbar,
// removes the old AppBar registration (when `registered`) and registers `dock_window` again, then
// posts WM_TASKBAR_REHIDDEN to it. A request while one runs makes it run once more afterwards.
void start_taskbar_rehide(HWND dock_window, HWND old_appbar_window, bool registered,
                          TaskbarRehideCalls calls = explorer_rehide_calls());
// Waits for a re-hide under way, so it cannot undo the restore that follows at the end, answering
// the messages sent to this thread meanwhile; true when the last re-hide left the dock's window
// registered as an AppBar (the App may never have heard of it). A worker still inside a call
// after `give_up` is let go and makes no further call into Explorer.
bool join_taskbar_rehide(std::chrono::milliseconds give_up = std::chrono::seconds(10));
void query_recycle_bin(HWND dock_window);
// As above over another query of the shell's recycle bins (tests give a fake).
using RecycleBinQuery = HRESULT(WINAPI*)(LPCWSTR root, SHQUERYRBINFO* info);
void query_recycle_bin(HWND dock_window, RecycleBinQuery query);
// The language-independent verb of "Unpin from taskbar", in any letter case.
bool is_unpin_verb(std::wstring_view verb);
void unpin_from_windows_taskbar(std::string app_id);
void sync_autostart();
// The snapshot worker: captures the window's part of the monitor into the shared cache.
struct WindowSnapshotCache;
void refresh_window_snapshot(std::shared_ptr<WindowSnapshotCache> cache,
                             std::shared_ptr<std::atomic<bool>> running, HWND window, RectI bounds,
                             RectI monitor);
void start_recycle_bin_query();

// The island supervisor: sync_island_settings and stop_island (native_island).

// --- Notifications and banners (notifications/) ---
void apply_notification_settings(const Config& config, HWND visual_window);
void restore_all_banners();
bool open_notification_app(std::uint32_t id);
void mark_notifications_seen();
void sync_status_watchers(App& app);
// Marks the app's notifications seen; true when the unseen set changed.
void mark_app_notifications_seen(const std::string& app_id);
// Readers of the notification centre: the badge's count, and whether an app glows now.
std::size_t unseen_notification_count();
bool notifications_glowing_now();

// --- Panel and flyouts (least behaviour: no panel of our own) ---
// `button`: where a click takes the tray button that asks, so such a click never closes the
// panel through its outside-click watch (empty: the square around the anchor alone).
bool toggle_panel(std::uint8_t page, PointI anchor, std::uint8_t edge, std::uint8_t light, RectI button = {});
bool is_panel_open();
void close_panel();
std::uint8_t current_panel_page();
void refresh_panel(HWND panel);
HWND panel_window();
void refresh_network_page();
void refresh_panel_audio();
void refresh_quick_settings_page();
void show_panel_close_button(std::uint8_t light);
void dismiss_open_flyout();

// --- Window previews and minimised windows ---
struct MinimizedThumbnail {
    HWND window = nullptr;
    bool sent = false;
    RectI last_rect;
    std::uint8_t last_opacity = 0;
    std::intptr_t thumbnail = 0;
};
void schedule_window_previews(App& app);
// Whether the previews popup exists in this build; without it a click falls back to activation.
bool window_previews_available();
struct PreviewRequest;
void show_window_previews(const PreviewRequest& request);
void cancel_window_previews();
void hide_window_previews();
// The click on an app with several windows: drops only the delayed open.
void drop_pending_previews();
// When the popup shows exactly these windows and is not closing, it stays and a pending close
// is called off; false otherwise.
bool keep_previews_showing(const std::vector<HWND>& windows);
// Set from the popup's first frame until it is hidden.
bool previews_visible();
void sync_minimized_thumbnails(App& app);
// The genie minimise of the given windows (nothing unless the dock may animate).
void animate_window_minimize(App& app, const std::vector<HWND>& windows);

// --- Flights (flight/) ---
// Aims the flights that wait for their destination at their dock items.
void retarget_flights(App& app);
// The restore flight of a window the dock minimised, out of its item, from its kept snapshot.
std::optional<Flight> start_restore_flight(App& app, HWND window, const WindowSnapshot& snapshot,
                                           const ScreenRect& monitor);
// The flight's windows just below the given window, the thumbnail host under the flight window.
void place_flight_below(Flight& flight, HWND above);
WindowSnapshot remove_snapshot_at(std::vector<WindowSnapshot>& list, std::size_t index);
// The flight of the window being opened, out of its item; false when none could start.
bool start_opening_flight(App& app);
// One closed window's last picture flies into its item: the first of the closed windows, in
// order, for which a flight can be made.
void start_closing_flight(App& app, const std::vector<TrackedWindow>& closed,
                          const std::vector<WindowSnapshot>& pictures, const ScreenRect& monitor);

// --- Actions and menus ---
// One entry of a context menu; no text is a separator.
struct MenuItem {
    std::optional<std::string> text;
    std::uint32_t id = 0;
    std::uint8_t check_mark = 0;
    std::uint8_t enabled = 1;
    bool operator==(const MenuItem&) const = default;
};
// What a menu was opened on; no id is the dock's own menu.
struct MenuTarget {
    std::optional<std::string> id;
    std::vector<HWND> windows;
    std::vector<std::pair<std::string, std::string>> recent;  // name, path
    std::uint8_t kind = 0;
};
struct DockAction {
    enum class Kind {
        Open, OpenStart, Activate, Minimize, ShowInExplorer, OpenWithFiles, ContextMenu, CloseDock,
        OpenSettings, RunAsAdministrator, UnpinFromTaskbar, ShowDesktop, TrayButton, Other
    };
    Kind kind = Kind::Other;
    std::string app_id;
    std::vector<std::string> files;  // OpenWithFiles: the files handed to app_id
    std::string path;                // ShowInExplorer: the file to select
    std::vector<HWND> windows;
    std::uint8_t tray_button = 0;
    std::uint8_t edge = 0;
    bool network_list = false;
    PointI anchor;  // TrayButton and ContextMenu: the screen point
    RectI button;   // TrayButton: where a click takes the button
    bool light = false;
    std::vector<MenuItem> menu_items;  // ContextMenu
    MenuTarget menu_target;
    bool dark = false;
};
// The outcome of a drop: no action, an error, or an action to carry out.
using PendingDrop = std::variant<std::monostate, Err, DockAction>;
void perform_action(DockAction action);
// The right click: the item's or the dock's menu, as an action to show once the App is free.
std::optional<DockAction> on_menu(App& app);
// Shows a ContextMenu action and carries out the chosen command (actions/context_menu_win.cpp).
void show_context_menu(DockAction action);
// The chosen entry of a menu; enters the App itself under the label.
std::optional<DockAction> run_menu_command(MenuTarget target, std::uint32_t command, std::string_view label);

// --- Window reconciliation ---
Status reconcile_windows(App& app);
Status track_foreground(App& app);
// The slow window poll where there is no shell hook: a thread of its own that posts
// WM_WINDOWS_POLLED to the target when the windows must be read in full.
bool start_window_poll(HWND target);
void stop_window_poll();
// A top-level window just made, which the poll watches until it shows.
void watch_new_window(HWND window);
Status dodge_overlapping_windows(App& app);
void refresh_tray_status(App& app);
std::vector<HWND> windows_of_app(const App& app, const std::string& id);
// The screen rectangle a window animation of the app flies into (aspect = width / height).
std::optional<RectI> item_screen_point(const App& app, const std::string& app_id, float aspect);

// --- Drop target ---
// The dock's drop target, holding one reference (actions/drop_target_win.cpp).
IDropTarget* create_drop_target();

}  // namespace vm
