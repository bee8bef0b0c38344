#pragma once
// The round close button over an open Windows flyout, as plain rules (no windows.h): its fade
// and polling steps, its place above the flyout's corner, and its pixels.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/screen_rect.h"

namespace vm {

inline constexpr double kCloseButtonFadeSeconds = 0.17;
inline constexpr double kCloseButtonWaitSeconds = 3.5;  // how long a flyout may take to open
inline constexpr unsigned kCloseButtonFastMs = 16;
inline constexpr unsigned kCloseButtonSlowMs = 60;

struct CloseButtonAnimation {
    bool seen = false;     // the flyout was found open since the last show
    bool closing = false;  // the user asked to close
    bool visible = false;  // a flyout rectangle is known
    ScreenRect flyout;
    std::optional<double> shown_at;  // seconds on the caller's clock
    float current = 0, from = 0, target = 0;
    std::optional<double> transition_at;
    bool animating = false;  // the timer runs at the fast period
};

struct CloseButtonStep {
    bool finished = false;  // stop the timer and the hooks, back to idle
    bool paint = false;     // place and paint; otherwise hide
    std::optional<unsigned> rearm_ms;
};

// One timer step with the flyout found now (none: no flyout open) at `now` seconds.
CloseButtonStep step_close_button(CloseButtonAnimation& a, const std::optional<ScreenRect>& found, double now);

std::int32_t close_button_size(unsigned dpi);
// The button's window rectangle: right edge on the flyout's, bottom `gap` above its top when
// fully shown, lower by up to `gap` while it fades in.
ScreenRect close_button_rect(const ScreenRect& flyout, unsigned dpi, float current);

// size x size premultiplied BGRA pixels, top-down.
std::vector<std::uint8_t> paint_close_button(std::int32_t size, bool light, bool hovered);

}  // namespace vm
