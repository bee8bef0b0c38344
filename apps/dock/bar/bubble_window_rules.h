#pragma once
// Where the name bubble's own window goes. Under Wine the bubble is not drawn into the visual
// window: Wine shapes a layered window from its alpha, and a bubble moving with the pointer
// above the bar changes that outline every frame, which X answers with a handful of exposes
// that Wine meets by scanning and reshaping the whole window each time. A small window of its
// own that only moves shows the same pixels for a fraction of that. Pure; the window itself
// is in bubble_window_win.cpp.
#include <cstdint>
#include <optional>

#include "bar/frame_follower.h"
#include "bar/layout.h"

namespace vm {

struct BubbleFrame {
    bool visual_shown = false;  // the visual window is on screen
    ScreenRect visual_window;   // screen
    const void* label = nullptr;  // the label shown (its visual), none when no bubble shows
    FloatPoint at;              // its top-left corner in the visual window, before the slide
    float width = 0, height = 0;
    FloatPoint slide;           // the frame's root offset (the auto-hide slide)
    float opacity = 1;          // the frame's root opacity
    // The scene the label belongs to: a label of a rebuilt scene is another label, even where
    // its visual took the address of one that is gone.
    std::uint64_t scene = 0;
};

struct BubblePlacement {
    const void* label = nullptr;
    ScreenRect window;   // screen: the part of the bubble inside the visual window
    ScreenPoint from;    // that part's top-left corner in the label's picture
    std::uint8_t alpha = 255;
    std::uint64_t scene = 0;
    bool operator==(const BubblePlacement&) const = default;
};

// None when no bubble shows: no label, nothing of it inside the visual window, or faded out.
std::optional<BubblePlacement> bubble_placement(const BubbleFrame& f);

// A bubble that was up when the dock hid would flash at its old place: once the visual window
// shows again, the bubble waits for a frame presented after that.
using BubbleFollower = FrameFollower<BubbleFrame, bubble_placement, AfterShow::AwaitNextFrame>;

}  // namespace vm
