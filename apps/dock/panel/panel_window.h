#pragma once
// The panel window of the dock's UI thread: created once and kept hidden between uses, opened
// beside a tray button, closed by its button, an outside click, Escape or the dock.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "bar/geometry.h"
#include "panel/panel_view.h"

namespace vm {

bool open_panel(PanelPage page, PointI anchor, std::uint8_t edge, bool light, RectI button = {});
// Ends the panel at once, without the closing animation.
void hide_panel();
// Switches to another page at the open view's anchor, edge and light flag.
void switch_panel_page(PanelPage page);
void present_panel(HWND window);

// Outside the window's own procedure: what the view is now (none while none or the state is in use).
std::optional<PanelView> panel_view_copy();
bool panel_hooks_installed();
// Frames presented since the process started (the benchmark checks that a still panel draws none).
std::size_t panel_frames_presented();

// How the window reaches the system, so tests can count hook installs or move the clock.
struct PanelPlatform {
    std::function<HHOOK(int id, HOOKPROC proc)> set_hook;
    std::function<PanelClock::time_point()> now;
};
PanelPlatform use_panel_platform(PanelPlatform platform);

}  // namespace vm
