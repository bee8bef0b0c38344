#pragma once
// Where the bar's blur window goes: the bar's rounded rectangle on the screen, cut to the
// visual window (the bar slides out of it while it hides). Pure; backdrop_win.cpp applies it.
#include <cstdint>
#include <optional>

#include "bar/frame_follower.h"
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

// Keeps the blur with the frame on the screen.
using BackdropFollower = FrameFollower<BackdropFrame, backdrop_placement>;

}  // namespace vm
