// Page building: rows follow each other without gaps from a running y; every page ends with a
// separator and a link to its Settings page.
#include "panel/panel_page.h"

#include <algorithm>

#include "bar/item_identity.h"

namespace vm {

namespace {

// Turns a status snapshot, or the notification list, into positioned elements with the actions
// their clicks carry. build_panel_page picks one page function, which creates a PageBuilder,
// appends elements while moving its own y down, and finally hands that y to finish, which moves
// the content out. Nothing is kept between calls, so equal inputs give equal pages. Network,
// output and Bluetooth rows carry an index into the snapshot's list, which means something only
// against that same list; notification cards carry an id instead.
constexpr float kTop = 44;

// Collects the elements of one page. The references returned by add, text_row and toggle point
// into the vector and can dangle after the next add, so a row must be completed before another is
// appended.
class PageBuilder {
public:
    // Keeps a 12-unit margin on the right: a width of 304 gives a right edge of 292, 360 gives
    // 348.
    PageBuilder(bool spanish, float width) : spanish_(spanish), right_(width - 12) {}

    std::string t(std::string_view en, std::string_view es) const { return std::string(pick_text(spanish_, en, es)); }

    // Appends an element spanning the full row. It does not advance any position; the caller adds
    // the height to its own y, and narrows x0 and x1 afterwards where an element takes only part
    // of the row.
    PanelElement& add(PanelElementKind kind, float y, float height) {
        PanelElement e;
        e.kind = kind;
        e.y = y;
        e.height = height;
        e.x0 = 12;
        e.x1 = right_;
        out_.elements.push_back(std::move(e));
        return out_.elements.back();
    }
    PanelElement& text_row(PanelElementKind kind, float y, float height, std::string text) {
        PanelElement& e = add(kind, y, height);
        e.text = std::move(text);
        return e;
    }
    // A switch row is 46 high, which callers must add to y. Its action carries no value, so the
    // wanted new state is not in the element: whoever runs the action has to take it from the
    // status.
    PanelElement& toggle(float y, std::string glyph, std::string title, std::string subtitle, bool on,
                         PanelActionKind action) {
        PanelElement& e = text_row(PanelElementKind::ToggleRow, y, 46, std::move(title));
        e.glyph = std::move(glyph);
        e.subtitle = std::move(subtitle);
        e.on = on;
        e.action = PanelAction{action};
        return e;
    }
    // Static, so a page can attach a link to an ordinary row, as the battery row and the
    // notification access link do.
    static PanelAction uri(std::string target) { return PanelAction{PanelActionKind::OpenUri, 0, std::move(target)}; }

    // Must be the last call on a builder, because the collected content is moved out. The height
    // is separator 11, link 34 and 10 of bottom space: a page ending at y = 74 becomes 129 high.
    PanelContent finish(float y, std::string link, std::string target) {
        add(PanelElementKind::Separator, y, 11);
        PanelElement& l = text_row(PanelElementKind::Link, y + 11, 34, std::move(link));
        l.action = uri(std::move(target));
        out_.content_height = y + 11 + 44;
        return std::move(out_);
    }

    bool spanish_;
    float right_;
    PanelContent out_;
};

// Icon-font glyphs, UTF-8.
constexpr const char* kGlyphWifi = "\xEE\x9C\x81";          // U+E701
constexpr const char* kGlyphBluetooth = "\xEE\x9C\x82";     // U+E702
constexpr const char* kGlyphAirplane = "\xEE\x9C\x89";      // U+E709
constexpr const char* kGlyphEthernet = "\xEE\xA0\xB9";      // U+E839
constexpr const char* kGlyphFocus = "\xEE\x9C\x88";         // U+E708
constexpr const char* kGlyphNightLight = "\xEF\x82\x8C";    // U+F08C
constexpr const char* kGlyphBatterySaver = "\xEE\xAE\xA6";  // U+EBA6
constexpr const char* kGlyphCharging = "\xEE\xAA\x93";      // U+EA93
constexpr const char* kGlyphBattery = "\xEE\xA0\xBF";       // U+E83F

// Stands in while a loaded flag is still false, so that a missing reading is not shown as "none".
std::string loading(const PageBuilder& b) { return b.t("Loading\xE2\x80\xA6", "Cargando\xE2\x80\xA6"); }

// Returns the first network marked connected, or null when there is no list or no such entry. The
// pointer leads into the snapshot, so it must not outlive it.
const WifiNetwork* connected_network(const QuickStatus& s) {
    if (!s.wifi_networks) return nullptr;
    for (const WifiNetwork& n : *s.wifi_networks)
        if (n.connected) return &n;
    return nullptr;
}

std::string wired_text(const PageBuilder& b) {
    return b.t("Ethernet \xC2\xB7 Connected", "Ethernet \xC2\xB7 Conectado");
}
std::string no_connection_text(const PageBuilder& b) { return b.t("No connection", "Sin conexi\xC3\xB3n"); }
std::string not_connected(const PageBuilder& b) { return b.t("Not connected", "Sin conexi\xC3\xB3n"); }

// The radio has three states: on gives a switch and the network list, off gives the switch alone,
// and unknown gives no Wi-Fi rows at all.
PanelContent network_page(const QuickStatus& s, bool spanish) {
    PageBuilder b(spanish, 304);
    b.text_row(PanelElementKind::Title, 12, 32, b.t("Network", "Red"));
    const std::string footer = b.t("Network Settings\xE2\x80\xA6", "Ajustes de red\xE2\x80\xA6");
    // Until the Wi-Fi reading is in, the page is just title, one status row and footer. The
    // footer's 74 is kTop 44 plus that row's 30.
    if (!s.wifi_loaded) {
        b.text_row(PanelElementKind::StatusText, kTop, 30, loading(b));
        return b.finish(74, footer, "ms-settings:network");
    }
    float y = kTop;
    if (s.wifi_radio == kTriOn) {
        const WifiNetwork* c = connected_network(s);
        b.toggle(y, kGlyphWifi, "Wi-Fi", c ? c->ssid : not_connected(b), true, PanelActionKind::WifiSwitch);
        // The fixed positions follow from the rows above: the switch covers 44 to 90 and this
        // label 90 to 116, where the list begins. Changing either height means changing these
        // numbers too.
        b.text_row(PanelElementKind::SectionLabel, 90, 26, b.t("Networks", "Redes"));
        y = 116;
        // A missing list and an empty one look the same here: with the radio on, both read as a
        // search still under way.
        if (!s.wifi_networks || s.wifi_networks->empty()) {
            b.text_row(PanelElementKind::StatusText, y, 30, b.t("Looking for networks\xE2\x80\xA6", "Buscando redes\xE2\x80\xA6"));
            y += 30;
        } else {
            const auto& list = *s.wifi_networks;
            // At most eight networks are listed, which bounds the page height: eight rows of 34
            // take y from 116 to 388. The action keeps k, the position in the snapshot's list.
            for (std::size_t k = 0; k < list.size() && k < 8; ++k) {
                PanelElement& e = b.text_row(PanelElementKind::WifiNetwork, y, 34, list[k].ssid);
                e.profile = list[k].profile;
                e.signal = static_cast<std::int32_t>(list[k].signal);
                e.secured = list[k].secure;
                e.connected = list[k].connected;
                e.action = PanelAction{PanelActionKind::WifiNetwork, static_cast<std::uint32_t>(k)};
                y += 34;
            }
        }
    } else if (s.wifi_radio == kTriOff) {
        b.toggle(y, kGlyphWifi, "Wi-Fi", b.t("Off", "Desactivado"), false, PanelActionKind::WifiSwitch);
        y = 90;
    }
    // A wired link gets its row whatever the Wi-Fi state. The "No connection" row appears only
    // when the radio is unknown and there is no list, since otherwise the Wi-Fi rows already tell
    // the state.
    if (s.wired_connected) {
        b.add(PanelElementKind::Separator, y, 11);
        y += 11;
        b.text_row(PanelElementKind::InfoRow, y, 34, wired_text(b)).glyph = kGlyphEthernet;
        y += 34;
    } else if (!s.wifi_networks && s.wifi_radio == kTriUnknown) {
        b.text_row(PanelElementKind::InfoRow, y, 34, no_connection_text(b)).glyph = kGlyphEthernet;
        y += 34;
    }
    // Example with Wi-Fi off, a cable and a known Bluetooth radio: y goes 90, 101, 135, then 146
    // after this separator, 192 after Bluetooth and 238 after airplane mode, so finish reports a
    // height of 293.
    b.add(PanelElementKind::Separator, y, 11);
    y += 11;
    // An unknown radio drops the row instead of showing it as off. Airplane mode has no unknown
    // state here; a non-zero value counts as on.
    if (s.bluetooth_radio != kTriUnknown) {
        b.toggle(y, kGlyphBluetooth, "Bluetooth", on_off_text(spanish, s.bluetooth_radio == kTriOn),
                 s.bluetooth_radio == kTriOn, PanelActionKind::BluetoothSwitch);
        y += 46;
    }
    b.toggle(y, kGlyphAirplane, b.t("Airplane Mode", "Modo avi\xC3\xB3n"), on_off_text(spanish, s.airplane_mode != 0),
             s.airplane_mode != 0, PanelActionKind::AirplaneSwitch);
    y += 46;
    return b.finish(y, footer, "ms-settings:network");
}

PanelContent sound_page(const QuickStatus& s, bool spanish) {
    PageBuilder b(spanish, 304);
    b.text_row(PanelElementKind::Title, 12, 32, b.t("Sound", "Sonido"));
    // The slider is added even before the audio reading is in. Its 54 units end at 98, the
    // separator at 109 and the label at 135, where the outputs start.
    PanelElement& slider = b.add(PanelElementKind::Slider, kTop, 54);
    slider.slider = kSliderVolume;
    slider.action = PanelAction{PanelActionKind::Slider, kSliderVolume};
    b.add(PanelElementKind::Separator, 98, 11);
    b.text_row(PanelElementKind::SectionLabel, 109, 26, b.t("Output", "Salida"));
    float y = 135;
    // The loaded flag picks the text: false means still loading, true with an empty list means
    // there is no output.
    if (!s.audio_loaded || s.audio_outputs.empty()) {
        b.text_row(PanelElementKind::StatusText, y, 30,
                   s.audio_loaded ? b.t("No audio output", "Sin salida de audio") : loading(b));
        y += 30;
    } else {
        // Unlike the network and Bluetooth lists this one has no row limit, so the page grows by
        // 34 for each output.
        for (std::size_t k = 0; k < s.audio_outputs.size(); ++k) {
            PanelElement& e = b.text_row(PanelElementKind::AudioOutput, y, 34, s.audio_outputs[k].name);
            e.is_default = s.audio_outputs[k].is_default;
            e.action = PanelAction{PanelActionKind::AudioOutput, static_cast<std::uint32_t>(k)};
            y += 34;
        }
    }
    return b.finish(y, b.t("Sound Settings\xE2\x80\xA6", "Ajustes de sonido\xE2\x80\xA6"), "ms-settings:sound");
}

// A tile before it has a place. Tiles are gathered first because some are optional and the
// position depends on the final index. Each one fills either glyph or code, and leaves the other
// empty.
struct TileSpec {
    TileKind kind;
    std::string title, subtitle, glyph;
    std::optional<std::uint16_t> code;
    bool on;
};

PanelContent quick_settings_page(const QuickStatus& s, bool spanish) {
    PageBuilder b(spanish, 304);
    b.text_row(PanelElementKind::Title, 12, 32, b.t("Quick Settings", "Configuraci\xC3\xB3n r\xC3\xA1pida"));
    const std::string footer = b.t("All Settings\xE2\x80\xA6", "Toda la configuraci\xC3\xB3n\xE2\x80\xA6");
    if (!s.display_loaded) {
        b.text_row(PanelElementKind::StatusText, kTop, 30, loading(b));
        return b.finish(74, footer, "ms-settings:");
    }
    // A power_source of 2 is treated as having no battery, which removes both the Battery Saver
    // tile and the battery row below the sliders.
    const bool has_battery = s.power_source != 2;
    std::vector<TileSpec> tiles;
    {
        const WifiNetwork* c = connected_network(s);
        std::string sub = s.wifi_radio == kTriUnknown ? b.t("No adapter", "Sin adaptador")
                          : s.wifi_radio == kTriOn   ? (c ? c->ssid : not_connected(b))
                                                     : b.t("Off", "Desactivado");
        // The level goes in the high byte and 3 or 4, for radio on or not, in the low byte. A
        // connected network with signal 60 has level 3, giving 0x0303. With no connected network,
        // or level 0, the level is 4, so an unconnected radio that is on gives 0x0403.
        int level = c ? signal_level(static_cast<std::int32_t>(c->signal)) : 4;
        if (level == 0) level = 4;
        const std::uint16_t code = static_cast<std::uint16_t>((level << 8) | (s.wifi_radio == kTriOn ? 3 : 4));
        tiles.push_back({TileKind::Wifi, "Wi-Fi", sub, {}, code, s.wifi_radio == kTriOn});
    }
    // Takes over the connection display when there is no known Wi-Fi radio. The Wi-Fi tile stays
    // beside it and reads "No adapter".
    if (s.wifi_radio == kTriUnknown)
        tiles.push_back({TileKind::Network, b.t("Network", "Red"), s.wired_connected ? wired_text(b) : no_connection_text(b),
                         {}, static_cast<std::uint16_t>(s.wired_connected ? 5 : 4), s.wired_connected});
    if (s.bluetooth_radio != kTriUnknown)
        tiles.push_back({TileKind::Bluetooth, "Bluetooth", on_off_text(spanish, s.bluetooth_radio == kTriOn),
                         kGlyphBluetooth, {}, s.bluetooth_radio == kTriOn});
    tiles.push_back({TileKind::Airplane, b.t("Airplane", "Avi\xC3\xB3n"), on_off_text(spanish, s.airplane_mode != 0),
                     kGlyphAirplane, {}, s.airplane_mode != 0});
    // An unknown focus state shows a neutral description, not "Off", and leaves the tile unlit.
    // Night Light below does the same with "Settings".
    tiles.push_back({TileKind::Focus, b.t("Focus", "Concentraci\xC3\xB3n"),
                     s.focus == kTriUnknown ? b.t("Do not disturb", "No molestar") : on_off_text(spanish, s.focus == kTriOn),
                     kGlyphFocus, {}, s.focus == kTriOn});
    tiles.push_back({TileKind::NightLight, b.t("Night Light", "Luz nocturna"),
                     s.night_light == kTriUnknown ? b.t("Settings", "Configuraci\xC3\xB3n")
                                                  : on_off_text(spanish, s.night_light == kTriOn),
                     kGlyphNightLight, {}, s.night_light == kTriOn});
    // The Spanish literals here are split before the final "a" because a hex escape takes in every
    // hex digit that follows; joined, the "a" would become part of the escape.
    if (has_battery)
        tiles.push_back({TileKind::BatterySaver, b.t("Battery Saver", "Ahorro de bater\xC3\xAD" "a"),
                         on_off_text(spanish, s.battery_saver), kGlyphBatterySaver, {}, s.battery_saver});
    float row_y = kTop;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Two tiles share a row, so i / 2 must stay an integer division: tiles 0 and 1 sit at 44,
        // tiles 2 and 3 at 102. The step of 58 is the tile height of 50 plus a gap of 8, which
        // also separates the columns.
        row_y = kTop + 58.0f * static_cast<float>(i / 2);
        PanelElement& e = b.text_row(PanelElementKind::Tile, row_y, 50, tiles[i].title);
        e.x0 = i % 2 == 0 ? 12 : 156;
        e.x1 = i % 2 == 0 ? 148 : 292;
        e.subtitle = tiles[i].subtitle;
        e.glyph = tiles[i].glyph;
        e.status_glyph = tiles[i].code;
        e.on = tiles[i].on;
        // The action names the tile's kind, not its index, because the index shifts when optional
        // tiles are absent.
        e.action = PanelAction{PanelActionKind::TilePrimary, static_cast<std::uint32_t>(tiles[i].kind)};
    }
    // row_y still holds the last row. Seven tiles end on the row at 218, so the sliders start at
    // 276; an odd count leaves the right half of that row empty. Wi-Fi, Airplane, Focus and Night
    // Light are unconditional, so there is always a last row.
    float y = row_y + 58;
    if (s.brightness) {
        PanelElement& e = b.add(PanelElementKind::Slider, y, 54);
        e.slider = kSliderBrightness;
        e.action = PanelAction{PanelActionKind::Slider, kSliderBrightness};
        y += 54;
    }
    // No output means no volume slider here, whereas the Sound page shows one regardless.
    if (s.audio_loaded && !s.audio_outputs.empty()) {
        PanelElement& e = b.add(PanelElementKind::Slider, y, 54);
        e.slider = kSliderVolume;
        e.action = PanelAction{PanelActionKind::Slider, kSliderVolume};
        y += 54;
    }
    if (has_battery) {
        // Only the value 1 counts as charging; other values that reach this point read as running
        // on battery.
        const bool ac = s.power_source == 1;
        std::string text = b.t("Battery", "Bater\xC3\xAD" "a") + " " + std::to_string(s.battery_percent) + "% \xC2\xB7 " +
                           (ac ? b.t("Charging", "Cargando") : b.t("On battery", "Con bater\xC3\xAD" "a"));
        PanelElement& e = b.text_row(PanelElementKind::InfoRow, y, 34, std::move(text));
        e.glyph = ac ? kGlyphCharging : kGlyphBattery;
        e.action = PageBuilder::uri("ms-settings:batterysaver");
        y += 34;
    }
    return b.finish(y, footer, "ms-settings:");
}

PanelContent notifications_page(const PanelPageInputs& in) {
    PageBuilder b(in.spanish, 360);
    b.text_row(PanelElementKind::Title, 12, 32, b.t("Notifications", "Notificaciones"));
    const auto& list = in.notifications;
    // The button shares the title's row and needs no y of its own. Its right edge at 318 stays
    // clear of the close button, which the painter centres at 339 with radius 9.
    if (!list.empty()) {
        PanelElement& clear = b.text_row(PanelElementKind::ClearAll, 12, 32, b.t("Clear all", "Borrar todo"));
        clear.x0 = 244;
        clear.x1 = 318;
        clear.action = PanelAction{PanelActionKind::ClearAll};
    }
    float y = kTop;
    if (!list.empty()) {
        // Lists each app once, in the order it first appears. With the newest notification first,
        // the app that spoke last leads: A, B, A gives A with two cards, then B with one. Cards
        // keep the list's order within their app.
        std::vector<std::string> apps;
        for (const Notification& n : list)
            if (std::find(apps.begin(), apps.end(), n.app_name) == apps.end()) apps.push_back(n.app_name);
        for (const std::string& app : apps) {
            PanelElement& header = b.text_row(PanelElementKind::AppHeader, y, 30, app);
            // Takes the first icon found among the app's notifications, since some may have none.
            // This has to happen before the cards are appended, as that can move the header.
            for (const Notification& n : list)
                if (n.app_name == app && n.icon) {
                    header.icon = n.icon;
                    break;
                }
            y += 30;
            for (const Notification& n : list) {
                if (n.app_name != app) continue;
                const std::size_t chars = char_count(n.body);
                // Estimates how many lines the body needs: none when empty, one up to 50
                // characters, two beyond. The card is then 46, 62 or 78 high. Counting code points
                // keeps accented text from being measured by its longer byte length.
                const std::uint8_t lines = n.body.empty() ? 0 : chars <= 50 ? 1 : 2;
                PanelElement& card = b.text_row(PanelElementKind::NotificationCard, y, 46.0f + 16.0f * lines, n.title);
                card.subtitle = n.body;
                card.body_lines = lines;
                card.age = notification_age_text(in.spanish, n.created, in.now);
                // The id identifies the notification itself, so the action does not depend on the
                // card's place in the grouped page.
                card.action = PanelAction{PanelActionKind::OpenNotification, n.id};
                y += card.height;
            }
        }
    } else if (in.access == 0) {
        // The access state matters only once the list is empty; existing notifications are shown
        // whatever it says. Each branch sets y to the end of its own rows: 44 + 30 = 74, 44 + 52 =
        // 96, and 44 + 66 + 34 = 144.
        b.text_row(PanelElementKind::StatusText, y, 30, loading(b));
        y = 74;
    } else if (in.access == 1) {
        b.text_row(PanelElementKind::StatusText, y, 52, b.t("No new notifications", "No hay notificaciones nuevas"));
        y = 96;
    } else {
        b.text_row(PanelElementKind::AccessMessage, y, 66,
                   b.t("Velmoran needs notification access to show your recent notifications here and on the Vanta "
                       "Loop. Turn on \xE2\x80\x9CNotification access\xE2\x80\x9D for apps in Windows Settings.",
                       "Velmoran necesita acceso a las notificaciones para mostrarlas aqu\xC3\xAD y en la Vanta Loop. "
                       "Activa el acceso a notificaciones en Configuraci\xC3\xB3n de Windows."));
        PanelElement& link = b.text_row(PanelElementKind::Link, 110, 34,
                                        b.t("Open notification access settings\xE2\x80\xA6",
                                            "Abrir el acceso a notificaciones\xE2\x80\xA6"));
        link.action = PageBuilder::uri("ms-settings:privacy-notifications");
        y = 144;
    }
    return b.finish(y, b.t("Notification Settings\xE2\x80\xA6", "Configuraci\xC3\xB3n de notificaciones\xE2\x80\xA6"),
                    "ms-settings:notifications");
}

PanelContent bluetooth_page(const QuickStatus& s, bool spanish) {
    PageBuilder b(spanish, 304);
    b.text_row(PanelElementKind::Title, 12, 32, "Bluetooth");
    float y = kTop;
    if (s.bluetooth_radio == kTriUnknown) {
        // With an unknown radio, wifi_loaded decides between "loading" and "no Bluetooth";
        // devices_loaded concerns only the device list further down.
        b.text_row(PanelElementKind::StatusText, y, 30,
                   s.wifi_loaded ? b.t("No Bluetooth on this PC", "Este PC no tiene Bluetooth") : loading(b));
        y = 74;
    } else if (s.bluetooth_radio == kTriOn) {
        std::size_t connected = 0;
        // Adds each flag as 0 or 1. Two connected devices give "2 devices connected", one has its
        // own singular text, and none falls back to plain "On".
        for (const auto& d : s.bluetooth_devices) connected += d.connected;
        std::string sub = connected == 1 ? b.t("1 device connected", "1 dispositivo conectado")
                          : connected > 1
                              ? std::to_string(connected) + " " + b.t("devices connected", "dispositivos conectados")
                              : on_off_text(spanish, true);
        b.toggle(y, kGlyphBluetooth, "Bluetooth", sub, true, PanelActionKind::BluetoothSwitch);
        b.text_row(PanelElementKind::SectionLabel, 90, 26, b.t("Paired devices", "Dispositivos vinculados"));
        y = 116;
        if (!s.devices_loaded || s.bluetooth_devices.empty()) {
            b.text_row(PanelElementKind::StatusText, y, 30,
                       s.devices_loaded ? b.t("No paired devices", "No hay dispositivos vinculados")
                                        : b.t("Looking for devices\xE2\x80\xA6", "Buscando dispositivos\xE2\x80\xA6"));
            y += 30;
        } else {
            const auto& list = s.bluetooth_devices;
            // Limited to eight rows of 40, so the list ends at 436 at the latest.
            for (std::size_t k = 0; k < list.size() && k < 8; ++k) {
                PanelElement& e = b.text_row(PanelElementKind::BluetoothDevice, y, 40, list[k].name);
                e.connected = list[k].connected;
                e.has_button = list[k].audio_device;
                // Marks the row whose address matches the pending device. Comparing addresses
                // keeps the mark on the right device even if the list order changes between
                // snapshots.
                e.busy = s.pending_bluetooth_device && *s.pending_bluetooth_device == list[k].address;
                e.connects_when_used = list[k].low_energy;
                // Only audio devices get a button and an action. The other rows stay without one,
                // which also keeps the painter from highlighting them under the pointer.
                if (e.has_button) e.action = PanelAction{PanelActionKind::BluetoothDevice, static_cast<std::uint32_t>(k)};
                y += 40;
            }
        }
    } else {
        b.toggle(y, kGlyphBluetooth, "Bluetooth", b.t("Off", "Desactivado"), false, PanelActionKind::BluetoothSwitch);
        y = 90;
    }
    return b.finish(y, b.t("Add a device / Bluetooth Settings\xE2\x80\xA6",
                           "Agregar dispositivo / Ajustes de Bluetooth\xE2\x80\xA6"),
                    "ms-settings:bluetooth");
}

}  // namespace

// Returns one of its two arguments as a view without copying, so the text passed in must outlive
// the result.
std::string_view pick_text(bool spanish, std::string_view english, std::string_view spanish_text) {
    return spanish ? spanish_text : english;
}

std::string on_off_text(bool spanish, bool on) {
    return std::string(on ? pick_text(spanish, "On", "Activado") : pick_text(spanish, "Off", "Desactivado"));
}

// Times are in 100-ns units, 600,000,000 to the minute. A creation time in the future is clamped
// to age 0 and reads "now". Each limit is one below the next unit, so a quotient is at least 1,
// and fractions are dropped: 90 minutes is 54,000,000,000, which gives "1h".
std::string notification_age_text(bool spanish, std::int64_t created, std::int64_t now) {
    const std::int64_t age = std::max<std::int64_t>(now - created, 0);
    if (age <= 599'999'999) return std::string(pick_text(spanish, "now", "ahora"));
    if (age <= 35'999'999'999) return std::to_string(age / 600'000'000) + "m";
    if (age <= 863'999'999'999) return std::to_string(age / 36'000'000'000) + "h";
    return std::to_string(age / 864'000'000'000) + "d";
}

std::size_t char_count(std::string_view text) { return decode_utf8(text).size(); }

// Out-of-range input is absorbed: negative values give 0 and values above 75, even beyond 100,
// give 4. A quality of 60 gives 3.
int signal_level(std::int32_t q) {
    if (q <= 0) return 0;
    if (q <= 25) return 1;
    if (q <= 50) return 2;
    if (q <= 75) return 3;
    return 4;
}

// Must agree with the widths the page functions pass to PageBuilder, or the painted body and the
// element edges would no longer match.
float panel_width(PanelPage page) { return page == PanelPage::Notifications ? 360.0f : 304.0f; }

// Used to copy the centre's list while its lock is held, so that building the page afterwards
// works on its own records.
Notification clone_notification(const Notification& n) { return n; }

// The notifications page ignores the status. A value outside the enumeration falls through the
// switch and yields empty content of height 0.
PanelContent build_panel_page(PanelPage page, const QuickStatus& status, const PanelPageInputs& inputs) {
    switch (page) {
        case PanelPage::Network: return network_page(status, inputs.spanish);
        case PanelPage::Sound: return sound_page(status, inputs.spanish);
        case PanelPage::QuickSettings: return quick_settings_page(status, inputs.spanish);
        case PanelPage::Notifications: return notifications_page(inputs);
        case PanelPage::Bluetooth: return bluetooth_page(status, inputs.spanish);
    }
    return {};
}

}  // namespace vm
