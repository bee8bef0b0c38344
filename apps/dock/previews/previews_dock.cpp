// The dock's side of the previews: hover scheduling over the popup, and the registered pictures
// of the minimised windows the dock shows as items of their own.
#include <algorithm>

#include "previews/preview_schedule.h"
#include "previews/previews_popup.h"
#include "previews/thumbnails.h"
#include "runtime/app.h"
#include "runtime/cmdline_os.h"

namespace vm {

namespace {

class DockPreviewsPort final : public PreviewsPort {
public:
    explicit DockPreviewsPort(const App& app) : app_(app) {}
    void cancel() override { cancel_window_previews(); }
    std::optional<PreviewRequest> request_for(const std::string& id) override {
        return preview_request_for_item(app_, id);
    }
    bool ready() override { return previews_ready(); }
    std::optional<std::vector<HWND>> showing() override { return previews_showing(); }
    void keep_open() override { (void)keep_previews_showing(*previews_showing()); }
    void show_now(const PreviewRequest& request) override { show_window_previews(request); }
    void open_later(PreviewRequest request) override { open_previews_later(std::move(request)); }

private:
    const App& app_;
};

}  // namespace

void schedule_window_previews(App& app) {
    const auto hovered = hovered_preview_id(app.pointer_inside, app.drag.has_value(), app.hovered_slot, app.slots);
    const bool enabled = app.config.windowPreviews && window_previews_available();
    DockPreviewsPort port(app);
    schedule_previews(hovered, enabled, app.previews_target, port);
}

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
