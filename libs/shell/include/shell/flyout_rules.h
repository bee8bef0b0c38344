#pragma once
// The arithmetic of the system flyouts and window control: where a flyout goes beside the
// dock, its slide and fade, the regions reported for an open flyout, the order in which an
// app's windows come forward and the key strokes of a chord. Pure, no windows.h.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/screen_rect.h"

namespace vm {

// Virtual-key codes of the chords; letters are their upper-case character codes.
using KeyChord = std::vector<std::uint16_t>;
inline constexpr std::uint16_t kVkReturn = 0x0D, kVkEscape = 0x1B, kVkLeftWin = 0x5B, kVkLeftControl = 0xA2;
namespace chord {
inline const KeyChord kStart{kVkLeftWin};
inline const KeyChord kShowDesktop{kVkLeftWin, 'D'};
inline const KeyChord kQuickSettings{kVkLeftWin, 'A'};
inline const KeyChord kSoundOutput{kVkLeftWin, kVkLeftControl, 'V'};
inline const KeyChord kFocusNotificationArea{kVkLeftWin, 'B'};
inline const KeyChord kConfirm{kVkReturn};
inline const KeyChord kDismiss{kVkEscape};
}  // namespace chord

struct KeyStroke {
    std::uint16_t vk = 0;
    bool up = false;
    bool operator==(const KeyStroke&) const = default;
};
// Every key down in order, then every key up in reverse order.
std::vector<KeyStroke> chord_strokes(const KeyChord& keys);

// Whether the dock must take the foreground before a chord: when a foreground window exists
// and its elevation is unknown (nullopt) or elevated, since an elevated window would swallow
// the keys of a program that is not.
bool chord_needs_dock_foreground(bool has_foreground, std::optional<bool> foreground_elevated);

// Dock edge numbering of the flyouts: 0 bottom, 1 top, 2 left, 3 right.
// The top-left corner of a flyout of the window's size beside the anchor, kept 6 px inside the
// monitor, moved by (dx, dy).
ScreenPoint flyout_position(const ScreenRect& monitor, const ScreenRect& window, ScreenPoint anchor,
                            std::uint8_t edge, std::int32_t dx, std::int32_t dy);
// The displacement of a slide by `offset` pixels away from the dock's edge.
ScreenPoint slide_displacement(std::int32_t offset, std::uint8_t edge);
float ease_out_cubic(float t);
// round(fraction * 255) clamped to 0..255.
std::uint8_t alpha_byte(float fraction);
// Slide distance in pixels: 10 at 96 DPI.
std::int32_t slide_distance(std::int32_t system_dpi);

// The Control Center's visible part: without a region its window rectangle; with one, inset
// from the region's box.
ScreenRect control_center_visible_rect(const ScreenRect& window, const std::optional<ScreenRect>& region_box,
                                       std::int32_t system_dpi);
// The overflow's visible part: its frame bounds, the Windows 11 overflow inset by its shadow.
ScreenRect overflow_visible_rect(const ScreenRect& frame, bool windows11_overflow, std::int32_t system_dpi);

// Which windows are raised (indices, in call order) and which one is activated.
struct ActivationPlan {
    std::vector<std::size_t> raise;
    std::optional<std::size_t> target;
    bool operator==(const ActivationPlan&) const = default;
};
ActivationPlan plan_activation(const std::vector<bool>& minimized);

// Starts a helper only when the flag was clear (one atomic exchange); a helper that cannot start
// clears the flag again. `start` runs the body on another thread, false when it could not.
using HelperStarter = std::function<bool(std::function<void()>)>;
bool start_guarded_helper(std::atomic<bool>& flag, const HelperStarter& start, std::function<void()> body);

// An app id is an executable path (ends with ".exe", any case) or a packaged app
// ("shell:AppsFolder\" and a name).
bool is_app_id(std::string_view id);

}  // namespace vm
