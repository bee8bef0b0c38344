#pragma once
// The dock's whole working state, held in a cell of the UI thread. Every event reaches it through
// that cell (events.h); run_dock assembles it and drops it at the end in a fixed order.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app_cell.h"
#include "runtime/dock_config.h"
#include "runtime/dock_services.h"
#include "runtime/dock_shell.h"
#include "bar/backdrop.h"
#include "bar/bubble_window.h"
#include "bar/geometry.h"
#include "bar/recompose.h"
#include "runtime/reconcile_rules.h"
#include "runtime/screen_space.h"
#include "runtime/spring.h"

namespace vm {

using Clock = DockClock;

struct PointerPress {
    std::string id;
    PointI point;
};

struct ItemDrag {
    std::string id;
    PointI point;
    bool remove_on_drop = false;
};

// A restored window brought in with the opening animation: where it was moved from.
struct OpeningWindow {
    std::string app_id;
    HWND window = nullptr;
    RectI saved_rect;
    RectI visible_frame;
};

struct SnapshotKey {
    HWND window = nullptr;
    RectI bounds;
    DWORD last_input = 0;
    bool operator==(const SnapshotKey&) const = default;
};

// One cached picture of an application window, for the genie animation.
using WindowPicture = WindowSnapshot;

// Shared with the snapshot worker: at most six windows, oldest first.
struct WindowSnapshotCache {
    std::mutex lock;
    std::vector<WindowPicture> entries;
};
inline constexpr std::size_t kMaxWindowSnapshots = 6;
// The picture halved in each direction (at least one pixel a side).
WindowPicture halve_window_picture(HWND window, const BgraBitmap& picture, RectI rect);
// Replaces the window's entry, dropping the oldest first when six are kept.
void store_window_picture(std::vector<WindowPicture>& entries, WindowPicture entry);

struct AppBarRegistration {
    HWND window = nullptr;
    bool registered = false;
    AppBarState state;
};

struct GraphicsObjects;  // the composition objects of the dock (dock_graphics.h)

struct App : DockGeometry {
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Devices and windows.
    std::unique_ptr<GraphicsObjects> graphics;
    HWND visual_window = nullptr;
    HWND input_window = nullptr;
    std::optional<BackBar> full_back_bar;
    std::optional<BackBar> taskbar_back_bar;
    // The bar's blur behind the visual window; it follows the frame on the screen.
    std::unique_ptr<DockBackdrop> backdrop = std::make_unique<DockBackdrop>();
    // The name bubble's own window where the bubble is not drawn in the visual window (Wine).
    std::unique_ptr<BubbleWindow> bubble_window;

    // Configuration, model and windows.
    Config config;
    DockModel model;
    std::vector<TrackedWindow> windows;
    WindowIdCache window_ids;
    std::vector<DockSlot> slots;
    std::vector<HWND> minimized_windows;
    std::vector<WindowPicture> minimized_snapshots;
    std::map<HWND, MinimizedThumbnail> minimized_thumbnails;
    std::map<std::int64_t, RectI> window_rects;
    std::vector<PendingLaunch> pending_launches;
    std::optional<OpeningWindow> opening_window;
    std::vector<HWND> transitions_disabled;
    bool windows_read_once = false;
    bool fullscreen_front = false;
    bool dodging = false;
    std::optional<SnapshotKey> fg_snapshot_key;
    std::shared_ptr<WindowSnapshotCache> window_snapshot = std::make_shared<WindowSnapshotCache>();
    std::shared_ptr<std::atomic<bool>> snapshot_running = std::make_shared<std::atomic<bool>>(false);
    bool snapshot_timer_armed = false;
    std::wstring icon_cache_dir;
    bool recycle_bin_full = false;
    std::uint32_t tray_volume_percent = 0;
    std::uint8_t tray_volume_state = 0;
    std::uint8_t tray_network_kind = 0;
    std::uint8_t tray_wifi_level = 0;
    std::uint8_t tray_notifications_waiting = 0;

    // Pointer, drag and drop.
    bool pointer_inside = false;
    float cursor_along = 0;
    std::optional<std::size_t> hovered_slot;
    std::optional<std::size_t> label_hidden_slot;
    std::optional<PointerPress> press;
    // The input window saw the press of the left button that is down now: only its release is a
    // click (the release that ends a drag from another program can come to the dock without one).
    // Over once the button is seen up, the capture is lost, or the pointer leaves the input window
    // without the capture, since the release may then come to another window.
    bool button_down = false;
    std::optional<ItemDrag> drag;
    std::optional<std::string> previews_target;
    std::vector<std::string> drag_paths;
    std::optional<PendingDrop> pending_action;

    // Layout, drawing and caches.
    std::optional<LayoutKey> layout_key;
    DockScene scene;
    std::uint32_t back_bar_colour = 0;
    std::map<std::string, ItemVisuals> item_cache;
    std::optional<LabelSurface> remove_label;
    // While set (the dock's start, up to its first frame) name bubbles are only noted: a bubble
    // lays out and draws text, the first text reads the system's fonts, and the first frame
    // shows no bubble.
    bool labels_deferred = false;
    float item_cache_scale = 0;
    bool item_cache_light = false;
    std::uint32_t item_cache_icon_px = 0;
    bool glyph_light = false;

    // Animation.
    Spring hide_spring;
    Spring magnify_spring;
    Spring reveal_spring;
    Clock::time_point last_frame = Clock::now();
    std::vector<Flight> flights;
    std::map<std::string, Bounce> bounces;

    // Shell registrations and watchers.
    AppBarRegistration appbar;
    ULONG recycle_bin_notify = 0;
    std::unique_ptr<RegistryWatch> pins_watch;
    std::optional<NetworkWatch> network_watch;
    std::optional<VolumeWatch> volume_watch;

    bool animating() const;
};

// The UI thread's cell.
BorrowCell<App>& app_cell();
// Stores the App (or nothing), dropping the one the cell held in the teardown order.
void install_app(std::unique_ptr<App> app);
// Releases what the system sees, in order.
void drop_app(App& app);
// False when the cell is taken for writing or empty.
bool is_tracked_window(HWND window);

// The genie (and the dock's window animations) may run: main dock rules and Windows'
// client-area animation switch.
bool genie_allowed_now(const App& app);

// File Explorer's app id, the same text the settings program lists it under.
std::string explorer_app_id();

// Sets the process-wide UI language from the record.
void set_ui_language(Language language);

}  // namespace vm
