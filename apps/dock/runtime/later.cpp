// The least behaviour of services whose own modules come later: no notification listener, no
// panel of our own (the caller opens the Windows flyout), no previews.
// FIXME: each block is replaced by its module; the signatures stay.
#include "runtime/app.h"

#include <dwmapi.h>

#include "base/text.h"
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

// --- Panel and flyouts: the panel is panel/; the flyout close button comes later. ---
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

}  // namespace vm
