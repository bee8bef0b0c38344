/*
 * Works out key chords, flyout placement and motion, window activation and app ids from the
 * arguments alone, without asking the system. The edge code means the same in flyout_position and
 * slide_displacement: 1 puts the flyout below the anchor, 2 to its right, 3 to its left and other
 * values above it.
 */
#include "shell/flyout_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vm {

std::vector<KeyStroke> chord_strokes(const KeyChord& keys) {
    std::vector<KeyStroke> out;
    for (auto vk : keys) out.push_back({vk, false});
    // The second pass runs backwards, so keys nest: {A, B} gives A false, B false, B true, A true.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) out.push_back({*it, true});
    return out;
}

bool chord_needs_dock_foreground(bool has_foreground, std::optional<bool> foreground_elevated) {
    if (!has_foreground) return false;
    // An unknown elevation counts as elevated.
    return !foreground_elevated || *foreground_elevated;
}

ScreenPoint flyout_position(const ScreenRect& monitor, const ScreenRect& window, ScreenPoint anchor,
                            std::uint8_t edge, std::int32_t dx, std::int32_t dy) {
    constexpr std::int32_t kMargin = 6;
    const std::int32_t w = window.width(), h = window.height();
    // The max keeps lo <= hi when the window is larger than the monitor; std::clamp is undefined
    // otherwise.
    const std::int32_t lo_x = monitor.left + kMargin, hi_x = std::max(lo_x, monitor.right - w - kMargin);
    const std::int32_t lo_y = monitor.top + kMargin, hi_y = std::max(lo_y, monitor.bottom - h - kMargin);
    const std::int32_t centred_left = std::clamp(anchor.x - w / 2, lo_x, hi_x);
    const std::int32_t centred_top = std::clamp(anchor.y - h / 2, lo_y, hi_y);
    ScreenPoint p;
    switch (edge) {
        case 1: p = {centred_left, anchor.y + kMargin}; break;
        case 2: p = {anchor.x + kMargin, centred_top}; break;
        case 3: p = {anchor.x - w - kMargin, centred_top}; break;
        // Only the axis along the edge is clamped. On a monitor 1920 wide, a 300 x 200 window
        // anchored at (1900, 1040) gets x = min(1750, 1614) = 1614 and y = 1040 - 200 - 6 = 834.
        default: p = {centred_left, anchor.y - h - kMargin}; break;
    }
    return {p.x + dx, p.y + dy};
}

// A positive offset moves the flyout towards its anchor, the reverse of the side flyout_position
// chose.
ScreenPoint slide_displacement(std::int32_t offset, std::uint8_t edge) {
    switch (edge) {
        case 1: return {0, -offset};
        case 2: return {-offset, 0};
        case 3: return {offset, 0};
        default: return {0, offset};
    }
}

float ease_out_cubic(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}

std::uint8_t alpha_byte(float fraction) {
    const float a = std::round(fraction * 255.0f);
    // Written as a negation so that NaN gives 0 as well.
    if (!(a > 0)) return 0;
    return a >= 255 ? 255 : static_cast<std::uint8_t>(a);
}

std::int32_t slide_distance(std::int32_t system_dpi) { return system_dpi < 0 ? 10 : 10 * system_dpi / 96; }

ScreenRect control_center_visible_rect(const ScreenRect& window, const std::optional<ScreenRect>& region_box,
                                       std::int32_t system_dpi) {
    if (!region_box) return window;
    // The region box is relative to the window's corner, so the window's origin is added; left and
    // bottom stay those of the window.
    return ScreenRect{window.left, window.top + region_box->top + 9 * system_dpi / 96,
                      window.left + region_box->right - 13 * system_dpi / 96, window.bottom};
}

ScreenRect overflow_visible_rect(const ScreenRect& frame, bool windows11_overflow, std::int32_t system_dpi) {
    if (!windows11_overflow) return frame;
    const std::int32_t inset = 18 * system_dpi / 96;
    return ScreenRect{frame.left + inset, frame.top + inset, frame.right - inset, frame.bottom - inset};
}

// {true, false, false} raises 2, then 1, and targets 1. With every window minimized nothing is
// raised and the target is 0.
ActivationPlan plan_activation(const std::vector<bool>& minimized) {
    ActivationPlan plan;
    if (minimized.empty()) return plan;
    // Raised from the last to the first, so the first open window ends up on top.
    for (std::size_t i = minimized.size(); i-- > 0;)
        if (!minimized[i]) plan.raise.push_back(i);
    auto open = std::find(minimized.begin(), minimized.end(), false);
    plan.target = open != minimized.end() ? std::size_t(open - minimized.begin()) : 0;
    return plan;
}

bool start_guarded_helper(std::atomic<bool>& flag, const HelperStarter& start, std::function<void()> body) {
    // The exchange claims the flag in one step, so of two callers only one starts a helper. After
    // a successful start the flag stays set here.
    if (flag.exchange(true)) return false;
    if (start(std::move(body))) return true;
    flag = false;
    return false;
}

bool is_app_id(std::string_view id) {
    if (id.size() >= 4) {
        std::string tail(id.substr(id.size() - 4));
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (tail == ".exe") return true;
    }
    constexpr std::string_view kPrefix = "shell:AppsFolder\\";
    return id.size() > kPrefix.size() && id.starts_with(kPrefix);
}

}  // namespace vm
