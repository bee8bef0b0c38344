/*
 * Builds, installs and tears down the dock's App, and answers small questions about it. The
 * current App sits in a per-thread cell, while DockGlobals is one object for the whole process.
 * install_app swaps the cell's content first and then runs drop_app on the old App, whose
 * destructor alone would not undo the shell registrations.
 */
#include "runtime/app.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include "runtime/app_rules.h"
#include "base/text.h"
#include "base/win.h"
#include "runtime/cmdline_os.h"
#include "runtime/config_rules.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_graphics.h"
#include "shell/app_id.h"

namespace vm {

App::App() {
    hide_spring.omega = kHideOmega;
    magnify_spring.omega = kMagnifyOmega;
    reveal_spring = Spring{1, 0, 1, kRevealOmega};
}

App::~App() = default;

// True while at least one spring is moving or a bounce or flight is still listed, so finished
// entries must be erased for this to turn false.
bool App::animating() const {
    return !hide_spring.at_rest() || !magnify_spring.at_rest() || !reveal_spring.at_rest() || !bounces.empty() ||
           !flights.empty();
}

DockGlobals& dock_globals() {
    static DockGlobals globals;
    return globals;
}

// Stores only while the cell holds 0: with 0, a call with 5 stores 5, and a later call with 7
// leaves 5.
void set_once(std::atomic<UINT>& cell, UINT value) {
    UINT expected = 0;
    cell.compare_exchange_strong(expected, value);
}

BorrowCell<App>& app_cell() {
    thread_local BorrowCell<App> cell;
    return cell;
}

void drop_app(App& app) {
    // A window moved below the screen for its opening goes back before anything else is let go.
    if (app.opening_window) {
        // Copied because the reset destroys the original before the window is moved.
        const OpeningWindow opening = *app.opening_window;
        app.opening_window.reset();
        SetWindowPos(opening.window, nullptr, opening.saved_rect.left, opening.saved_rect.top, 0, 0,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
    }
    app.graphics.reset();
    if (app.appbar.registered) {
        remove_appbar(app.visual_window);
        app.appbar.registered = false;
    }
    app.full_back_bar.reset();
    app.taskbar_back_bar.reset();
    app.backdrop.reset();
    app.bubble_window.reset();
    app.model = DockModel{};
    app.window_ids = WindowIdCache{};
    app.windows.clear();
    app.window_snapshot.reset();
    app.snapshot_running.reset();
    if (app.recycle_bin_notify) {
        SHChangeNotifyDeregister(app.recycle_bin_notify);
        app.recycle_bin_notify = 0;
    }
    app.pins_watch.reset();  // waits for a running callback, then closes event and key
    app.item_cache.clear();
    app.remove_label.reset();
    app.config = Config::defaults();
    app.drag_paths.clear();
    app.pending_action.reset();
    app.bounces.clear();
    // Ids must be released before the clear below, which forgets them.
    for (auto& [window, thumb] : app.minimized_thumbnails)
        if (thumb.thumbnail) DwmUnregisterThumbnail(reinterpret_cast<HTHUMBNAIL>(thumb.thumbnail));
    app.minimized_thumbnails.clear();
    app.flights.clear();
    if (app.layout_key) {
        app.layout_key.reset();
        app.scene = DockScene{};
        app.layout = DockLayout{};
    }
    // The handler is removed by its token, so this has to precede the reset.
    if (app.network_watch) remove_network_status_handler(app.network_watch->token);
    app.network_watch.reset();
    if (app.volume_watch) {
        release_volume_watch(*app.volume_watch);
        app.volume_watch.reset();
    }
}

void install_app(std::unique_ptr<App> app) {
    // A null app just empties the cell.
    std::unique_ptr<App> old = app_cell().exchange(std::move(app));
    if (old) drop_app(*old);
}

bool is_tracked_window(HWND window) {
    return app_cell().with_shared([window](const App& app) {
        for (const auto& w : app.windows)
            if (w.hwnd == window) return true;
        return false;
    });
}

bool genie_allowed_now(const App& app) {
    return !is_preview_or_side() && genie_allowed(app.config) && client_area_animation_enabled();
}

std::string explorer_app_id() { return explorer_id(); }

void set_ui_language(Language language) {
    dock_globals().ui_language = ui_language_for(language, GetUserDefaultUILanguage());
}

}  // namespace vm
