#pragma once
// The bar's blur: a window of its own directly behind the visual window, clipped to the bar's
// rounded rectangle, carrying the system's blur-behind accent. Where the system has no accent,
// or refuses it, there is no such window and the bar keeps its plain background.
#include <windows.h>

#include <optional>

#include "bar/backdrop_rules.h"
#include "base/composition_accent.h"

namespace vm {

inline constexpr wchar_t kBackdropWindowClass[] = L"VelmoranBackdrop";

class DockBackdrop {
public:
    explicit DockBackdrop(CompositionAccent& accent = system_composition_accent()) : accent_(accent) {}
    ~DockBackdrop();
    DockBackdrop(const DockBackdrop&) = delete;
    DockBackdrop& operator=(const DockBackdrop&) = delete;

    // Places, clips and stacks the window behind `visual`, or hides it when `want` is none.
    void sync(HWND visual, const std::optional<BackdropPlacement>& want);
    HWND window() const { return window_; }
    bool shown() const { return shown_; }

private:
    bool create();
    void hide();

    CompositionAccent& accent_;
    HWND window_ = nullptr;
    bool shown_ = false;
    // The system refused the accent: a window without it would be a black box, so none is made.
    bool refused_ = false;
    std::optional<BackdropPlacement> placed_;
};

}  // namespace vm
