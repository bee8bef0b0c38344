#pragma once
// The bar's blur: a window of its own directly behind the visual window, clipped to the bar's
// rounded rectangle, carrying the system's blur-behind accent. Where the system has no accent,
// or refuses it, there is no such window and the bar keeps its plain background.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "bar/backdrop_rules.h"
#include "base/composition_accent.h"

namespace vm {

inline constexpr wchar_t kBackdropWindowClass[] = L"VelmoranBackdrop";

// When a frame built now reaches the screen: the visual window's composition target in the
// dock, a fake in tests.
class FramePresents {
public:
    virtual ~FramePresents() = default;
    // Runs f on this thread right after the next frame is on the screen; a later call of the
    // same owner before that frame replaces f.
    virtual void after_next_present(std::function<void()> f, const void* owner) = 0;
};

// Calls ((*self)->*presented)() right after the next frame is on the screen, at once without
// `presents`; never once *self is gone (the window beside the bar went with its object).
template <class T>
void after_frame_presented(FramePresents* presents, const std::shared_ptr<T*>& self, void (T::*presented)()) {
    if (!presents) {
        ((*self)->*presented)();
        return;
    }
    presents->after_next_present([weak = std::weak_ptr<T*>(self), presented] {
        if (auto alive = weak.lock()) ((*alive)->*presented)();
    }, self.get());
}

class DockBackdrop {
public:
    explicit DockBackdrop(CompositionAccent& accent = system_composition_accent()) : accent_(accent) {}
    ~DockBackdrop();
    DockBackdrop(const DockBackdrop&) = delete;
    DockBackdrop& operator=(const DockBackdrop&) = delete;

    // The visual window moved, or was shown or hidden: the blur follows at once.
    void window_changed(HWND visual, bool shown, const ScreenRect& rect);
    // A frame drawing the bar as in `picture` was built: the blur moves once `presents` has
    // shown it (at once without one).
    void frame_built(HWND visual, const BackdropFrame& picture, FramePresents* presents);

    // Places, clips and stacks the window behind `visual`, or hides it when `want` is none.
    void sync(HWND visual, const std::optional<BackdropPlacement>& want);
    HWND window() const { return window_; }
    bool shown() const { return shown_; }

private:
    bool create();
    void hide();
    void presented();

    CompositionAccent& accent_;
    HWND window_ = nullptr;
    bool shown_ = false;
    // The system refused the accent: a window without it would be a black box, so none is made.
    bool refused_ = false;
    std::optional<BackdropPlacement> placed_;
    BackdropFollower follower_;
    HWND visual_ = nullptr;
    // What a present still to come calls back through: gone with this object.
    std::shared_ptr<DockBackdrop*> self_ = std::make_shared<DockBackdrop*>(this);
};

}  // namespace vm
