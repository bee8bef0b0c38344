#pragma once
// The window-previews popup: one card per window of an application, with its live thumbnail,
// icon, title and close button. Only the dock's UI thread calls these.
#include <windows.h>

#include <optional>
#include <vector>

#include "base/screen_rect.h"
#include "previews/thumbnails.h"
#include "runtime/dock_services.h"

namespace vm {

// Thumbnails come from `api` from now on (null: the desktop window manager's); the support
// probe is asked again.
void set_previews_thumbnails(ThumbnailApi* api);

// What the popup shows, in screen pixels (the panel without its shadow margin).
struct PreviewsView {
    HWND window = nullptr;
    ScreenRect panel;
    std::vector<ScreenRect> cards;
    std::vector<HWND> windows;  // one per card
    bool closing = false;
    float scale = 1;
};
std::optional<PreviewsView> previews_view();

// The hover scheduling's side: the popup window exists (made on first use), the windows of a
// showing popup (none while hidden or closing), and a request opened 400 ms later.
bool previews_ready();
std::optional<std::vector<HWND>> previews_showing();
struct PreviewRequest;
void open_previews_later(PreviewRequest request);

// Draws and presents one frame of the showing popup (the benchmark's unit).
void render_previews_now();

}  // namespace vm
