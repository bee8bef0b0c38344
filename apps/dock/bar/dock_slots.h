#pragma once
// The dock's visible list: one slot per bar position, composed from the item model,
// the minimised windows, the tray status and the list switches; and the key of every
// input of the picture, so an unchanged dock is not redrawn. Pure; no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bar/dock_model.h"
#include "bar/dock_theme.h"
#include "bar/layout.h"

namespace vm {

inline constexpr const char* kStartId = "velmoran:start";
inline constexpr const char* kWindowIdPrefix = "velmoran:window:";
inline constexpr const char* kTrayIdPrefix = "velmoran:tray:";
inline constexpr const char* kRecycleBinId = "::{645FF040-5081-101B-9F08-00AA002F954E}";

enum class DockSlotKind : std::uint8_t {
    Application = 0,
    Start = 1,
    MinimizedWindow = 2,
    Separator = 3,
    TrayButton = 5,
};
using SlotKind = DockSlotKind;

struct DockSlot {
    std::optional<std::string> id;
    std::uint8_t shape = 0;  // 1 separator
    std::uint8_t running = 0;
    std::uint8_t pulse = 0;
    DockSlotKind kind = DockSlotKind::Application;
    bool operator==(const DockSlot&) const = default;
};

std::vector<std::uint8_t> slot_shapes(const std::vector<DockSlot>& slots);

// "velmoran:window:" and the handle as a signed decimal number.
std::string window_slot_id(std::int64_t handle);

struct TrayStatus {
    std::uint32_t volume_percent = 0;
    std::uint8_t volume_state = 0;   // 0 sound, 1 muted, 2 no output device
    std::uint8_t network_kind = 0;   // 1 wired, 2 Wi-Fi, else none
    std::uint8_t wifi_level = 0;
    bool notifications_waiting = false;
};

struct TraySwitches {
    bool overflow = true, network = true, volume = true, quick_settings = true,
         notifications = true;
    bool any() const { return overflow || network || volume || quick_settings || notifications; }
};

std::string tray_network_text(const TrayStatus& s);  // "net:..."
std::string tray_volume_text(const TrayStatus& s);   // "vol:..."

// Whether a notification that arrived `secs` s and `nanos` ns ago still pulses (under 1.4 s).
bool arrived_recently(std::uint64_t secs, std::uint32_t nanos);

struct SlotInputs {
    bool side_dock = false;
    bool show_start = true;
    bool show_recents = true;
    bool show_minimized = false;
    TraySwitches tray;
    TrayStatus tray_status;
    bool notification_pulse = false;
    std::vector<std::int64_t> minimized_windows;  // oldest first
};

std::vector<DockSlot> compose_slots(const DockModel& model, const SlotInputs& in);

// The Windows taskbar pins mirrored into the dock: with a recorded list, ids new on the
// taskbar are pinned and ids gone from it unpinned; the first reading only records. Tells
// whether the dock's pins changed (the caller then saves and recomposes).
bool mirror_taskbar_pins(DockModel& model, const std::optional<std::vector<std::string>>& recorded,
                         const std::vector<std::string>& read);

// Every input of one complete picture; equal keys mean nothing to redraw.
struct LayoutKey {
    PictureStyle style;
    std::vector<DockSlot> slots;
    ScreenRect monitor;
    PictureAppearance appearance;
    float scale = 1;
    bool system_light = false, transparency = false, recycle_bin_full = false;
    bool auto_hide = false;
    std::uint32_t icon_size = 0;
    float k = 1;
    bool show_indicators = false;
    std::uint32_t edge_gap = 0, dock_padding = 0;
    bool full_bar = false;
    DockEdge position = DockEdge::Bottom;
    bool operator==(const LayoutKey&) const = default;
};

}  // namespace vm
