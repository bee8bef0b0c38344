#pragma once
// The Windows system flyouts the dock's tray buttons stand for (the quick settings window, its
// sound and network pages, the notification-area overflow), placed beside the dock and faded,
// and the dock's small window helpers. Everything returns at once on the UI thread; what waits
// for Windows runs on short-lived helper threads that only touch system windows and the flags.
// Where Windows has no such flyout (as under Wine) the calls find nothing and do nothing.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/screen_rect.h"
#include "shell/flyout_rules.h"

namespace vm {

inline constexpr wchar_t kControlCenterClass[] = L"ControlCenterWindow";
inline constexpr wchar_t kOverflowXamlClass[] = L"TopLevelWindowForOverflowXamlIsland";
inline constexpr wchar_t kOverflowClass[] = L"NotifyIconOverflowWindow";
inline constexpr wchar_t kDockWindowClassForChords[] = L"VelmoranWindow";

// Process-wide: at most one helper of each kind runs.
struct FlyoutFlags {
    std::atomic<bool> control_center_animating{false};
    std::atomic<bool> tray_overflow_running{false};
    std::atomic<bool> tray_overflow_close_requested{false};
};
FlyoutFlags& flyout_flags();

// What send_key_chord asks of the system; the real one is `system_chord_platform()`.
struct ChordPlatform {
    virtual ~ChordPlatform() = default;
    virtual HWND foreground() = 0;
    // The foreground window's process token is elevated; none when it cannot be read.
    virtual std::optional<bool> elevated(HWND window) = 0;
    virtual HWND dock_window() = 0;
    virtual bool set_foreground(HWND window) = 0;
    // One all-zero mouse input: it counts as user input and lets the dock take the foreground.
    virtual void nudge() = 0;
    virtual void send(const std::vector<KeyStroke>& strokes) = 0;
};
ChordPlatform& system_chord_platform();
void send_key_chord(ChordPlatform& platform, const KeyChord& keys);
void send_key_chord(const KeyChord& keys);

void open_sound_flyout();
// true: the list of available networks; false: the quick settings with their footer.
void open_network_flyout(bool available_networks);
// Opens the overflow beside the anchor (edge 0 bottom, 1 top, 2 left, 3 right) or closes it.
void toggle_tray_overflow(ScreenPoint anchor, std::uint8_t edge);
// As above, with the helper started by `start` (tests hold it).
void toggle_tray_overflow(ScreenPoint anchor, std::uint8_t edge, const HelperStarter& start);
void close_system_flyout();
std::optional<ScreenRect> system_flyout_rect();

// Moves a flyout beside the anchor, displaced by (dx, dy).
void place_flyout(HWND window, ScreenPoint anchor, std::uint8_t edge, std::int32_t dx, std::int32_t dy);

// The first window is the one to activate.
void activate_window(const std::vector<HWND>& windows);
void close_windows(const std::vector<HWND>& windows);

// Starts a detached helper thread; false when the system refused one.
bool start_detached_helper(std::function<void()> body);

}  // namespace vm
