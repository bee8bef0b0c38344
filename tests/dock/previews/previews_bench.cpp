// Not a test: the previews popup's frame cost with twelve cards, printed. Run it by hand under
// Wine and Xvfb (build/wine-run.sh build/testbin/previews_bench.exe).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bar/recompose.h"
#include "previews/previews_popup.h"

namespace {

// Measures how long the previews popup takes to draw, with a thumbnail source whose calls succeed
// without doing any work. main installs that source, opens the popup on twelve windows that are
// created but not shown, draws 200 frames back to back and prints the mean. The source goes in
// before the popup opens and, being passed by address, must stay alive until main takes it out
// again after hiding the popup.
class AlwaysThumbnails final : public vm::ThumbnailApi {
public:
    vm::Result<std::intptr_t> register_thumbnail(HWND, HWND) override { return next_++; }
    void unregister_thumbnail(std::intptr_t) override {}
    std::optional<vm::ThumbnailSize> source_size(std::intptr_t) override { return vm::ThumbnailSize{1920, 1080}; }
    vm::Status update(std::intptr_t, const RECT&, std::uint8_t, bool) override { return vm::Ok{}; }

private:
    // Starts at 1 and counts up, so each registration gets its own nonzero handle.
    std::intptr_t next_ = 1;
};

}  // namespace

int main() {
    AlwaysThumbnails api;
    vm::set_previews_thumbnails(&api);
    std::vector<HWND> windows;
    for (int i = 0; i < 12; ++i) {
        wchar_t title[64];
        swprintf(title, 64, L"A window with a rather long title, number %d", i + 1);
        windows.push_back(CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                          nullptr, nullptr));
    }
    vm::PreviewRequest request;
    request.windows = windows;
    request.anchor_x = 960;
    request.anchor_y = 1000;
    request.dock_rect = {0, 0, 1920, 1080};
    vm::show_window_previews(request);
    // An empty view means no popup is open; stopping here also keeps the later dereference valid.
    if (!vm::previews_view()) {
        std::fprintf(stderr, "previews_bench: the popup did not open\n");
        return 1;
    }
    const int frames = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) vm::render_previews_now();
    // The clock is read before the view is fetched and printed, so neither counts. A total of 250
    // ms over 200 frames prints as 1.250.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto view = *vm::previews_view();
    std::printf("previews popup, %zu cards, %d x %d px: %.3f ms per frame over %d frames\n", view.cards.size(),
                view.panel.width(), view.panel.height(), ms / frames, frames);
    vm::hide_window_previews();
    vm::set_previews_thumbnails(nullptr);
    return 0;
}
