#pragma once
// The panel's pages as flat lists of elements with rectangles and actions, built from one
// QuickStatus snapshot and the notification list. Pure: the language, the clock and the list
// come in as values; panel_page_win.cpp gathers them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notifications/notification_records.h"
#include "system/quick_status.h"

namespace vm {

enum class PanelPage : std::uint8_t { Network = 0, Sound = 1, QuickSettings = 2, Notifications = 3, Bluetooth = 4 };
inline constexpr std::uint8_t kNoPanelPage = 255;

enum class PanelElementKind : std::uint8_t {
    Title = 0,
    SectionLabel = 1,
    ToggleRow = 2,
    WifiNetwork = 3,
    InfoRow = 4,
    AudioOutput = 5,
    Link = 6,
    Separator = 7,
    StatusText = 8,
    Slider = 9,
    Tile = 10,
    ClearAll = 11,
    AppHeader = 12,
    NotificationCard = 13,
    AccessMessage = 14,
    BluetoothDevice = 15,
};

enum class PanelActionKind : std::uint8_t {
    WifiSwitch = 0,
    BluetoothSwitch = 1,
    AirplaneSwitch = 2,
    WifiNetwork = 3,
    OpenUri = 4,
    Slider = 5,
    AudioOutput = 6,
    TilePrimary = 7,
    TileSecondary = 8,
    OpenNotification = 9,
    DismissNotification = 10,
    ClearAll = 11,
    BluetoothDevice = 12,
};

enum class TileKind : std::uint8_t { Wifi = 0, Network = 1, Bluetooth = 2, Airplane = 3, Focus = 4, NightLight = 5,
                                     BatterySaver = 6 };
inline constexpr std::uint8_t kSliderVolume = 0, kSliderBrightness = 1, kSliderNone = 2;

struct PanelAction {
    PanelActionKind kind = PanelActionKind::WifiSwitch;
    // The list index, tile kind, slider or notification id, by kind.
    std::uint32_t value = 0;
    std::string uri = {};
    bool operator==(const PanelAction&) const = default;
};

struct PanelElement {
    PanelElementKind kind = PanelElementKind::Title;
    std::string text;      // title, label, SSID, device or app name, card title
    std::string subtitle;  // toggle and tile subtitle, card body
    std::string glyph;     // an icon-font glyph, empty when none
    std::string age;       // a card's age text
    std::optional<std::string> profile;
    std::optional<std::uint16_t> status_glyph;  // a tile drawn with a status glyph
    std::shared_ptr<const NotificationIcon> icon;
    std::int32_t signal = 0;
    std::uint8_t slider = kSliderNone;
    std::uint8_t body_lines = 0;
    bool on = false, secured = false, connected = false, is_default = false;
    bool has_button = false, busy = false, connects_when_used = false;
    float y = 0, height = 0, x0 = 12, x1 = 292;
    std::optional<PanelAction> action;
};

struct PanelContent {
    std::vector<PanelElement> elements;
    float content_height = 0;
};

// What a page needs beyond the status snapshot.
struct PanelPageInputs {
    bool spanish = false;
    std::vector<Notification> notifications;  // newest first, as the centre keeps them
    NotificationAccess access = 0;
    std::int64_t now = 0;  // 100-ns units since 1601
};

PanelContent build_panel_page(PanelPage page, const QuickStatus& status, const PanelPageInputs& inputs);
// The same with the dock's language, the centre's list and the system clock.
PanelContent build_panel_page(PanelPage page, const QuickStatus& status);

float panel_width(PanelPage page);

// The panel's texts in the two languages, by their English form.
std::string_view pick_text(bool spanish, std::string_view english, std::string_view spanish_text);
std::string on_off_text(bool spanish, bool on);
std::string notification_age_text(bool spanish, std::int64_t created, std::int64_t now);
// Number of characters (code points) of a UTF-8 text.
std::size_t char_count(std::string_view text);
// Signal quality 0..100 as bars 0..4.
int signal_level(std::int32_t quality);

Notification clone_notification(const Notification& n);

}  // namespace vm
