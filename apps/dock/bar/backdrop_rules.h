#pragma once
// Where the bar's blur window goes: the bar's rounded rectangle on the screen, cut to the
// visual window (the bar slides out of it while it hides). Pure; backdrop_win.cpp applies it.
#include <cstdint>
#include <optional>

#include "bar/item_visuals.h"
#include "bar/layout.h"

namespace vm {

struct BackdropFrame {
    bool blur = false;          // the scene's background starts with the system's blur
    bool visual_shown = false;  // the visual window is on screen
    ScreenRect visual_window;   // screen
    VisualBox background;       // the frame's bar, in the visual window before the slide
    FloatPoint slide;           // the frame's root offset (the auto-hide slide)
    float opacity = 1;          // the frame's root opacity (the side dock's fade)
    float corner_radius = 0;    // the background clip's radius
};

struct BackdropPlacement {
    ScreenRect window;  // screen
    ScreenRect clip;    // the bar's rectangle relative to the window's corner (may reach past it)
    std::int32_t radius = 0;
    bool operator==(const BackdropPlacement&) const = default;
};

// None when nothing of the bar is on screen to blur behind.
std::optional<BackdropPlacement> backdrop_placement(const BackdropFrame& f);

// Keeps the blur with the frame on the screen. Frames are built on the UI thread and reach the
// screen at a later present; a blur moved as soon as a frame is built would lead the drawn bar
// by that present (a blurred fringe beside the bar, a clear strip inside it).
class BackdropFollower {
public:
    // The visual window as it stands now (moved, shown or hidden): it carries the picture on
    // the screen, so the blur follows at once.
    void window_changed(bool shown, const ScreenRect& rect);
    // A frame drawing the bar as in `picture` (its window fields are ignored) was built. True
    // while the blur waits for a present: presented() is then due right after the next one.
    bool built(const BackdropFrame& picture);
    // The last frame built is on the screen.
    void presented();
    // Where the blur goes for the frame on the screen.
    std::optional<BackdropPlacement> placement() const { return backdrop_placement(shown_); }

private:
    BackdropFrame shown_;   // the frame on the screen, in the window as it stands
    BackdropFrame latest_;  // the last frame built
    bool waiting_ = false;
};

}  // namespace vm
