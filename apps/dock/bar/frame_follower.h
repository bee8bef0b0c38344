#pragma once
// Keeps a window that shows part of the bar beside the visual window (the blur behind it, the
// name bubble above it) with the frame on the screen. Frames are built on the UI thread and
// reach the screen at a later present; a window moved as soon as a frame is built would lead
// the drawn bar by that present. Pure.
#include "bar/layout.h"

namespace vm {

// What a window that follows does once the visual window shows again after hiding.
enum class AfterShow {
    KeepLastFrame,   // it shows for the last frame presented before the hiding
    AwaitNextFrame,  // it shows nothing until a frame is presented after the show
};

// Frame: a struct with `visual_shown` and `visual_window` (the visual window as it stands) and
// what the frame draws; Place(frame) gives where the window goes for it (comparable).
template <class Frame, auto Place, AfterShow kAfterShow = AfterShow::KeepLastFrame>
class FrameFollower {
public:
    // The visual window as it stands now (moved, shown or hidden): it carries the picture on
    // the screen, so the window follows at once.
    void window_changed(bool shown, const ScreenRect& rect) {
        if (kAfterShow == AfterShow::AwaitNextFrame && shown && !latest_.visual_shown) stale_ = true;
        for (Frame* f : {&shown_, &latest_}) {
            f->visual_shown = shown;
            f->visual_window = rect;
        }
    }
    // A frame drawing the bar as in `picture` (its window fields are ignored) was built. True
    // while the window waits for a present: presented() is then due right after the next one.
    bool built(const Frame& picture) {
        const bool shown = latest_.visual_shown;
        const ScreenRect rect = latest_.visual_window;
        latest_ = picture;
        latest_.visual_shown = shown;
        latest_.visual_window = rect;
        // A frame that leaves the window where it is needs no present to wait for.
        if (!waiting_ && !stale_ && Place(latest_) == Place(shown_)) shown_ = latest_;
        else waiting_ = true;
        return waiting_;
    }
    // The last frame built is on the screen.
    void presented() {
        shown_ = latest_;
        waiting_ = false;
        stale_ = false;
    }
    // Where the window goes for the frame on the screen.
    auto placement() const {
        if (!stale_) return Place(shown_);
        Frame none;
        none.visual_shown = shown_.visual_shown;
        none.visual_window = shown_.visual_window;
        return Place(none);
    }

private:
    Frame shown_;   // the frame on the screen, in the window as it stands
    Frame latest_;  // the last frame built
    bool waiting_ = false;
    // The visual window showed again and no frame has been presented since (AwaitNextFrame).
    bool stale_ = false;
};

}  // namespace vm
