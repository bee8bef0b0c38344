// The panel's pages as tables: every page in its loading, empty and full states, and the text rules.
#include <gtest/gtest.h>

#include "bar/item_identity.h"
#include "panel/panel_page.h"

namespace vm {
namespace {

using K = PanelElementKind;

// One expected element. An empty text means that the element's text is not compared, so a table
// can leave out wording that another test already pins.
struct Row {
    K kind;
    float y, height;
    std::string text = {};
};

// Compares a page row by row with its table, then its total height. The size check comes first
// because the loop indexes page.elements by the table's positions. ASSERT_EQ returns from this
// helper alone, so after a size mismatch the calling test still runs its next lines. In the tables
// each y is the previous row's y plus its height, and the page ends 10 below its last row: a link
// at 85 with height 34 gives 85 + 34 + 10 = 129.
void expect_rows(const PanelContent& page, const std::vector<Row>& want, float height) {
    ASSERT_EQ(page.elements.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(page.elements[i].kind, want[i].kind);
        EXPECT_FLOAT_EQ(page.elements[i].y, want[i].y);
        EXPECT_FLOAT_EQ(page.elements[i].height, want[i].height);
        if (!want[i].text.empty()) {
            EXPECT_EQ(page.elements[i].text, want[i].text);
        }
    }
    EXPECT_FLOAT_EQ(page.content_height, height);
}

// A status whose radio states count as read. Without wifi_loaded the Network and Bluetooth pages
// show their loading text whatever the radios say. The network list stays unset, which differs
// from a list that was read and is empty.
QuickStatus radios(TriState wifi, TriState bluetooth) {
    QuickStatus s;
    s.wifi_loaded = true;
    s.wifi_radio = wifi;
    s.bluetooth_radio = bluetooth;
    return s;
}

// Builds n networks named net0, net1 and so on. The entry at index 1 is the connected one, so a
// list shorter than two has none and the Wi-Fi row could not take a name from it.
std::vector<WifiNetwork> networks(int n) {
    std::vector<WifiNetwork> list;
    for (int i = 0; i < n; ++i) list.push_back({"net" + std::to_string(i), std::nullopt, 60, true, i == 1});
    return list;
}

// Default inputs shared by the tests: English texts, no notifications and an access state that has
// not been read yet. Tests that need something else build their own inputs.
const PanelPageInputs kEnglish{};

// Walks the page from nothing read, through Wi-Fi on with a wire, to no adapter at all and finally
// the radio switched off. Each block of rows brings its own separator, so the tables also pin
// which separators vanish together with their block.
TEST(PanelPages, NetworkPageByRadioState) {
    expect_rows(build_panel_page(PanelPage::Network, QuickStatus{}, kEnglish),
                {{K::Title, 12, 32, "Network"}, {K::StatusText, 44, 30, "Loading\xE2\x80\xA6"}, {K::Separator, 74, 11},
                 {K::Link, 85, 34, "Network Settings\xE2\x80\xA6"}},
                129);

    // Wi-Fi on without a list yet, wired, Bluetooth known.
    QuickStatus on = radios(kTriOn, kTriOff);
    // The wire alone adds the Ethernet row and the separator below it. The list above it is still
    // unset and therefore reads as a search in progress.
    on.wired_connected = true;
    expect_rows(build_panel_page(PanelPage::Network, on, kEnglish),
                {{K::Title, 12, 32}, {K::ToggleRow, 44, 46, "Wi-Fi"}, {K::SectionLabel, 90, 26, "Networks"},
                 {K::StatusText, 116, 30, "Looking for networks\xE2\x80\xA6"}, {K::Separator, 146, 11},
                 {K::InfoRow, 157, 34, "Ethernet \xC2\xB7 Connected"}, {K::Separator, 191, 11},
                 {K::ToggleRow, 202, 46, "Bluetooth"}, {K::ToggleRow, 248, 46, "Airplane Mode"},
                 {K::Separator, 294, 11}, {K::Link, 305, 34}},
                349);
    // With no list there is no connected name to show, so the row of a switched-on radio falls
    // back to this text.
    EXPECT_EQ(build_panel_page(PanelPage::Network, on, kEnglish).elements[1].subtitle, "Not connected");

    // No adapter, no list, no wire: "No connection" without a separator; no Bluetooth row.
    expect_rows(build_panel_page(PanelPage::Network, radios(kTriUnknown, kTriUnknown), kEnglish),
                {{K::Title, 12, 32}, {K::InfoRow, 44, 34, "No connection"}, {K::Separator, 78, 11},
                 {K::ToggleRow, 89, 46, "Airplane Mode"}, {K::Separator, 135, 11}, {K::Link, 146, 34}},
                190);

    // The list is present but empty here, so the missing network section comes from the radio
    // being off and not from an unread list.
    QuickStatus off = radios(kTriOff, kTriUnknown);
    off.wifi_networks = std::vector<WifiNetwork>{};
    const PanelContent page = build_panel_page(PanelPage::Network, off, kEnglish);
    EXPECT_EQ(page.elements[1].subtitle, "Off");
    EXPECT_FALSE(page.elements[1].on);
    EXPECT_FLOAT_EQ(page.elements[2].y, 90);  // straight to the separator
}

// Twelve networks go in and eight rows come out. The rows begin at 116, which is the title's end
// at 44 plus the toggle's 46 and the label's 26, and the eighth lies at 116 + 7 * 34 = 354.
TEST(PanelPages, NetworkListStopsAtEightAndShowsTheConnectedName) {
    QuickStatus s = radios(kTriOn, kTriOn);
    s.wifi_networks = networks(12);
    const PanelContent page = build_panel_page(PanelPage::Network, s, kEnglish);
    // Counts network rows alone, so it serves both as the expected list index and as the row's
    // place below the label, whatever other elements the page holds.
    int rows = 0;
    for (const PanelElement& e : page.elements)
        if (e.kind == K::WifiNetwork) {
            EXPECT_FLOAT_EQ(e.y, 116 + 34.0f * rows);
            ASSERT_TRUE(e.action);
            EXPECT_EQ(e.action->kind, PanelActionKind::WifiNetwork);
            // The action carries the index into the status's list, so it has meaning only for the
            // list the page was built from.
            EXPECT_EQ(e.action->value, static_cast<std::uint32_t>(rows));
            ++rows;
        }
    EXPECT_EQ(rows, 8);
    // The toggle row takes the name of the connected entry, which is the second in the list and
    // not the first.
    EXPECT_EQ(page.elements[1].subtitle, "net1");
}

// The same four rows open the page in all three states. What follows depends on whether the
// outputs were read and whether there are any.
TEST(PanelPages, SoundPageOutputs) {
    QuickStatus s;
    const std::vector<Row> head = {{K::Title, 12, 32, "Sound"}, {K::Slider, 44, 54}, {K::Separator, 98, 11},
                                   {K::SectionLabel, 109, 26, "Output"}};
    // Appends to a copy, so head stays unchanged for the next table. The tail starts at 135, where
    // the label at 109 with height 26 ends.
    auto with = [&](std::vector<Row> tail) {
        std::vector<Row> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    expect_rows(build_panel_page(PanelPage::Sound, s, kEnglish),
                with({{K::StatusText, 135, 30, "Loading\xE2\x80\xA6"}, {K::Separator, 165, 11}, {K::Link, 176, 34}}), 220);
    // The outputs now count as read while the list is still empty, which turns the loading text
    // into the message that there is none. The row keeps its height, so the page stays 220 high.
    s.audio_loaded = true;
    expect_rows(build_panel_page(PanelPage::Sound, s, kEnglish),
                with({{K::StatusText, 135, 30, "No audio output"}, {K::Separator, 165, 11}, {K::Link, 176, 34}}), 220);
    // Two outputs of 34 each replace one text row of 30, so everything below moves down by 38 and
    // the page grows from 220 to 258.
    s.audio_outputs = {{"a", "Speakers", true}, {"b", "Headphones", false}};
    const PanelContent page = build_panel_page(PanelPage::Sound, s, kEnglish);
    expect_rows(page,
                with({{K::AudioOutput, 135, 34, "Speakers"}, {K::AudioOutput, 169, 34, "Headphones"},
                      {K::Separator, 203, 11}, {K::Link, 214, 34}}),
                258);
    // The four head rows take indices 0 to 3, so the outputs are elements 4 and 5. The action's
    // value is the output's index in the list, hence 1 for the headphones.
    EXPECT_TRUE(page.elements[4].is_default);
    EXPECT_EQ(page.elements[5].action->value, 1u);
    EXPECT_EQ(page.elements.back().action->uri, "ms-settings:sound");
}

// What one tile should show. The tile's position is not listed because the test derives it from
// the tile's index.
struct TileWant {
    TileKind kind;
    std::string subtitle;
    bool on;
};

// Tiles appear according to what the status reports. The desktop has the network tile because of
// its wire and a Bluetooth tile because that radio is known. The laptop has neither, but gains the
// battery saver tile and a battery row.
TEST(PanelPages, QuickSettingsTilesFollowTheHardware) {
    // A desktop without Wi-Fi adapter and battery: six tiles in three rows, no battery row.
    QuickStatus desktop = radios(kTriUnknown, kTriOff);
    // Needed for any tile to appear, because the page shows a single status text until the display
    // status is read.
    desktop.display_loaded = true;
    desktop.wired_connected = true;
    // A laptop: Wi-Fi on and connected at 30 %, battery on mains, brightness and sound.
    QuickStatus laptop = radios(kTriOn, kTriUnknown);
    laptop.display_loaded = true;
    laptop.wifi_networks = std::vector<WifiNetwork>{{"home", "home", 30, true, true}};
    laptop.power_source = 1;
    laptop.battery_percent = 81;
    laptop.battery_saver = true;
    laptop.focus = kTriOn;
    laptop.night_light = kTriOff;
    // A known brightness gives the page one slider and the audio output below gives it the other.
    // The desktop sets neither, so its separator follows the tiles directly.
    laptop.brightness = 0.5f;
    laptop.audio_loaded = true;
    laptop.audio_outputs = {{"a", "Speakers", true}};

    // One machine with its tiles, the code expected on its Wi-Fi tile, the rows below the tiles
    // and the page's height.
    struct Case {
        const char* name;
        QuickStatus status;
        std::vector<TileWant> tiles;
        std::uint16_t wifi_code;
        std::vector<Row> after;
        float height;
    };
    const Case cases[] = {
        {"desktop", desktop,
         {{TileKind::Wifi, "No adapter", false}, {TileKind::Network, "Ethernet \xC2\xB7 Connected", true},
          {TileKind::Bluetooth, "Off", false}, {TileKind::Airplane, "Off", false},
          {TileKind::Focus, "Do not disturb", false}, {TileKind::NightLight, "Settings", false}},
         0x0404, {{K::Separator, 218, 11}, {K::Link, 229, 34}}, 273},
        {"laptop", laptop,
         {{TileKind::Wifi, "home", true}, {TileKind::Airplane, "Off", false}, {TileKind::Focus, "On", true},
          {TileKind::NightLight, "Off", false}, {TileKind::BatterySaver, "On", true}},
         0x0203,
         {{K::Slider, 218, 54}, {K::Slider, 272, 54}, {K::InfoRow, 326, 34, "Battery 81% \xC2\xB7 Charging"},
          {K::Separator, 360, 11}, {K::Link, 371, 34}},
         415},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelContent page = build_panel_page(PanelPage::QuickSettings, c.status, kEnglish);
        // Element 0 is the title, so the tiles start at 1. The loop advances i along with t and
        // leaves it at the first element after the tiles, where the checks of the later rows
        // begin.
        std::size_t i = 1;
        for (std::size_t t = 0; t < c.tiles.size(); ++t, ++i) {
            SCOPED_TRACE("tile " + std::to_string(t));
            ASSERT_LT(i, page.elements.size());
            const PanelElement& e = page.elements[i];
            ASSERT_EQ(e.kind, K::Tile);
            EXPECT_EQ(e.action->kind, PanelActionKind::TilePrimary);
            EXPECT_EQ(e.action->value, static_cast<std::uint32_t>(c.tiles[t].kind));
            EXPECT_EQ(e.subtitle, c.tiles[t].subtitle);
            EXPECT_EQ(e.on, c.tiles[t].on);
            // Tiles go two to a row in steps of 58, and t / 2 is a whole-number division. Tile 4
            // lies at 44 + 2 * 58 = 160. Five tiles fill three rows just as six do, so in both
            // cases the next element starts at 44 + 3 * 58 = 218.
            EXPECT_FLOAT_EQ(e.y, 44 + 58.0f * (t / 2));
            // Two columns, each 136 wide with a gap of 8 between them. In a body 304 wide this
            // leaves 12 at either side.
            EXPECT_FLOAT_EQ(e.x0, t % 2 ? 156 : 12);
            EXPECT_FLOAT_EQ(e.x1, t % 2 ? 292 : 148);
        }
        // The Wi-Fi tile is the first in both cases. A tile without a code reads as 0 here and
        // fails, since neither expected code is 0.
        EXPECT_EQ(page.elements[1].status_glyph.value_or(0), c.wifi_code);
        // Checks for missing and surplus elements at once, and it must hold before the loop below
        // indexes past the tiles.
        ASSERT_EQ(page.elements.size(), i + c.after.size());
        for (std::size_t k = 0; k < c.after.size(); ++k) {
            EXPECT_EQ(page.elements[i + k].kind, c.after[k].kind);
            EXPECT_FLOAT_EQ(page.elements[i + k].y, c.after[k].y);
            if (!c.after[k].text.empty()) {
                EXPECT_EQ(page.elements[i + k].text, c.after[k].text);
            }
        }
        EXPECT_FLOAT_EQ(page.content_height, c.height);
    }
    // Before the display status is read the page only says so.
    expect_rows(build_panel_page(PanelPage::QuickSettings, QuickStatus{}, kEnglish),
                {{K::Title, 12, 32, "Quick Settings"}, {K::StatusText, 44, 30}, {K::Separator, 74, 11},
                 {K::Link, 85, 34, "All Settings\xE2\x80\xA6"}},
                129);
    // The same laptop with its power source and charge changed, so the battery row is the sole
    // subject. The row stands third from the end, before the separator and the link.
    QuickStatus on_battery = laptop;
    on_battery.power_source = 0;
    on_battery.battery_percent = 7;
    const PanelContent page = build_panel_page(PanelPage::QuickSettings, on_battery, kEnglish);
    EXPECT_EQ(page.elements[page.elements.size() - 3].text, "Battery 7% \xC2\xB7 On battery");
}

// Titles are derived from the id, so "t3" in a table tells which notification a card belongs to.
Notification note(std::uint32_t id, std::string app, std::string body, std::int64_t created = 0) {
    Notification n;
    n.id = id;
    n.app_name = std::move(app);
    n.title = "t" + std::to_string(id);
    n.body = std::move(body);
    n.created = created;
    return n;
}

// A group takes the place of its app's first notification, and later ones of the same app move up
// to it: the input A, B, A is shown as both A cards and then B. A card is 46 high plus 16 for each
// body line. An empty body therefore gives 46, 50 characters give 62 and 51 characters give 78.
TEST(PanelPages, NotificationsGroupByAppInListOrder) {
    PanelPageInputs in;
    auto icon = std::make_shared<NotificationIcon>();
    in.notifications = {note(3, "A", std::string(50, 'x')), note(2, "B", ""), note(1, "A", std::string(51, 'y'))};
    // The icon sits on the last notification in the list, so the header of A can get it only by
    // looking past the group's first card, which has none.
    in.notifications[2].icon = icon;
    in.access = 2;  // denied, yet the notifications show
    const PanelContent page = build_panel_page(PanelPage::Notifications, QuickStatus{}, in);
    expect_rows(page,
                {{K::Title, 12, 32, "Notifications"}, {K::ClearAll, 12, 32, "Clear all"}, {K::AppHeader, 44, 30, "A"},
                 {K::NotificationCard, 74, 62, "t3"}, {K::NotificationCard, 136, 78, "t1"},
                 {K::AppHeader, 214, 30, "B"}, {K::NotificationCard, 244, 46, "t2"}, {K::Separator, 290, 11},
                 {K::Link, 301, 34, "Notification Settings\xE2\x80\xA6"}},
                345);
    EXPECT_EQ(page.elements[2].icon, icon);  // the first of the group that has one
    // The clear button shares the title's row, so both have y 12. This page is wider than the
    // others: its cards end at 348, which is 12 short of 360.
    EXPECT_FLOAT_EQ(page.elements[1].x0, 244);
    EXPECT_FLOAT_EQ(page.elements[1].x1, 318);
    EXPECT_FLOAT_EQ(page.elements[3].x1, 348);
    EXPECT_EQ(page.elements[3].action->kind, PanelActionKind::OpenNotification);
    // This is the notification's id and not its position, unlike the network and output rows.
    // Grouping changes the order, so a position on the page would not match the list.
    EXPECT_EQ(page.elements[3].action->value, 3u);
    EXPECT_EQ(page.elements[4].body_lines, 2);
    EXPECT_EQ(page.elements[6].body_lines, 0);
}

// With no notifications the access state decides what stands in the page's middle. States 2 and 3
// give the same rows, a message with a link of its own above the page's usual link.
TEST(PanelPages, NotificationsEmptyByAccessState) {
    struct Case {
        NotificationAccess access;
        std::vector<Row> rows;
        float height;
    };
    const Case cases[] = {
        {0, {{K::Title, 12, 32}, {K::StatusText, 44, 30, "Loading\xE2\x80\xA6"}, {K::Separator, 74, 11}, {K::Link, 85, 34}}, 129},
        {1, {{K::Title, 12, 32}, {K::StatusText, 44, 52, "No new notifications"}, {K::Separator, 96, 11}, {K::Link, 107, 34}}, 151},
        {2, {{K::Title, 12, 32}, {K::AccessMessage, 44, 66}, {K::Link, 110, 34, "Open notification access settings\xE2\x80\xA6"},
             {K::Separator, 144, 11}, {K::Link, 155, 34}}, 199},
        {3, {{K::Title, 12, 32}, {K::AccessMessage, 44, 66}, {K::Link, 110, 34}, {K::Separator, 144, 11}, {K::Link, 155, 34}}, 199},
    };
    for (const Case& c : cases) {
        // The conversion makes the trace print the state as a number.
        SCOPED_TRACE(int(c.access));
        PanelPageInputs in;
        in.access = c.access;
        expect_rows(build_panel_page(PanelPage::Notifications, QuickStatus{}, in), c.rows, c.height);
    }
}

// Pairs of values around each threshold show that ages are rounded down: one unit short of an hour
// is still 59m. Ages count in units of 100 nanoseconds, so 600'000'000 is one minute. A negative
// age, from a notification dated after now, reads as now.
TEST(PanelPages, AgeThresholds) {
    struct Case {
        std::int64_t age;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {-5, "now", "ahora"},
        {599'000'000, "now", "ahora"},          // 59.9 s
        {599'999'999, "now", "ahora"},
        {600'000'000, "1m", "1m"},              // exactly 60 s
        {35'999'999'999, "59m", "59m"},
        {36'000'000'000, "1h", "1h"},
        {863'999'999'999, "23h", "23h"},
        {864'000'000'000, "1d", "1d"},
        {3 * 864'000'000'000LL, "3d", "3d"},
    };
    // A fixed moment keeps the results independent of the clock. Each case subtracts its age from
    // it to get the creation time.
    const std::int64_t now = 133'000'000'000'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(notification_age_text(false, now - c.age, now), c.english);
        EXPECT_EQ(notification_age_text(true, now - c.age, now), c.spanish);
    }
}

// Follows the page from an unread status to a full list. Two separate flags matter: wifi_loaded
// says that the radios were read, and devices_loaded says that the device list was.
TEST(PanelPages, BluetoothPageStates) {
    QuickStatus none;
    expect_rows(build_panel_page(PanelPage::Bluetooth, none, kEnglish),
                {{K::Title, 12, 32, "Bluetooth"}, {K::StatusText, 44, 30, "Loading\xE2\x80\xA6"}, {K::Separator, 74, 11},
                 {K::Link, 85, 34, "Add a device / Bluetooth Settings\xE2\x80\xA6"}},
                129);
    // The Bluetooth radio keeps its default, so once the radios count as read the page takes it as
    // absent instead of still loading.
    none.wifi_loaded = true;
    EXPECT_EQ(build_panel_page(PanelPage::Bluetooth, none, kEnglish).elements[1].text, "No Bluetooth on this PC");

    // With the radio off the section label and the devices are gone, and the page shrinks to 101 +
    // 34 + 10 = 145.
    QuickStatus off = radios(kTriOn, kTriOff);
    expect_rows(build_panel_page(PanelPage::Bluetooth, off, kEnglish),
                {{K::Title, 12, 32}, {K::ToggleRow, 44, 46}, {K::Separator, 90, 11}, {K::Link, 101, 34}}, 145);

    QuickStatus on = radios(kTriOn, kTriOn);
    const PanelContent looking = build_panel_page(PanelPage::Bluetooth, on, kEnglish);
    EXPECT_EQ(looking.elements[1].subtitle, "On");
    EXPECT_EQ(looking.elements[3].text, "Looking for devices\xE2\x80\xA6");
    // The same empty list means a search before this flag is set and no paired devices after it.
    on.devices_loaded = true;
    EXPECT_EQ(build_panel_page(PanelPage::Bluetooth, on, kEnglish).elements[3].text, "No paired devices");

    // Ten devices with ids from 0x10 upwards. The first two are connected, the one at index 3 has
    // no button and the one at index 4 connects when used, so each flag can be told from the
    // others by its row.
    for (int i = 0; i < 10; ++i)
        on.bluetooth_devices.push_back({"dev" + std::to_string(i), 0x10u + i, i < 2, i != 3, i == 4});
    // This is the id of the first device, so that row alone must be busy.
    on.pending_bluetooth_device = 0x10;
    const PanelContent page = build_panel_page(PanelPage::Bluetooth, on, kEnglish);
    EXPECT_EQ(page.elements[1].subtitle, "2 devices connected");
    int rows = 0;
    for (const PanelElement& e : page.elements) {
        if (e.kind != K::BluetoothDevice) continue;
        SCOPED_TRACE(e.text);
        // Device rows are 40 high, against 34 for networks, and start at the same 116. The eighth
        // lies at 116 + 7 * 40 = 396.
        EXPECT_FLOAT_EQ(e.y, 116 + 40.0f * rows);
        EXPECT_EQ(e.busy, rows == 0);
        EXPECT_EQ(e.connects_when_used, rows == 4);
        EXPECT_EQ(e.action.has_value(), rows != 3);  // no button, no action
        ++rows;
    }
    EXPECT_EQ(rows, 8);
    // Leaves the first device, which is connected, so the count takes the singular wording.
    on.bluetooth_devices.resize(1);
    EXPECT_EQ(build_panel_page(PanelPage::Bluetooth, on, kEnglish).elements[1].subtitle, "1 device connected");
}

// One status serves every page, and the indices follow from it. Without a wire there is no network
// tile, so airplane mode is element 3 of the quick settings. With no output in the list there is
// no volume slider either, so the battery row is element 7, right after the battery saver tile.
TEST(PanelPages, SpanishTexts) {
    PanelPageInputs es;
    es.spanish = true;
    QuickStatus s = radios(kTriOn, kTriOn);
    s.display_loaded = true;
    s.audio_loaded = true;
    s.power_source = 0;
    s.battery_percent = 40;
    s.bluetooth_devices = {{"a", 1, true, true, false}, {"b", 2, true, true, false}};
    s.devices_loaded = true;
    // The flag says whether want is compared with the element's subtitle or with its main text.
    struct Case {
        PanelPage page;
        std::size_t index;
        std::string want;
        bool subtitle;
    };
    // Some literals are split before an "a" because a hex escape takes in every hex digit that
    // follows it, and "a" is one.
    const Case cases[] = {
        {PanelPage::Network, 0, "Red", false},
        {PanelPage::Network, 1, "Sin conexi\xC3\xB3n", true},
        {PanelPage::Network, 2, "Redes", false},
        {PanelPage::Network, 3, "Buscando redes\xE2\x80\xA6", false},
        {PanelPage::Sound, 0, "Sonido", false},
        {PanelPage::Sound, 3, "Salida", false},
        {PanelPage::Sound, 4, "Sin salida de audio", false},
        {PanelPage::QuickSettings, 0, "Configuraci\xC3\xB3n r\xC3\xA1pida", false},
        {PanelPage::QuickSettings, 3, "Avi\xC3\xB3n", false},
        {PanelPage::QuickSettings, 4, "Concentraci\xC3\xB3n", false},
        {PanelPage::QuickSettings, 4, "No molestar", true},
        {PanelPage::QuickSettings, 5, "Configuraci\xC3\xB3n", true},
        {PanelPage::QuickSettings, 6, "Ahorro de bater\xC3\xAD" "a", false},
        {PanelPage::QuickSettings, 6, "Desactivado", true},
        {PanelPage::QuickSettings, 7, "Bater\xC3\xAD" "a 40% \xC2\xB7 Con bater\xC3\xAD" "a", false},
        {PanelPage::Notifications, 0, "Notificaciones", false},
        {PanelPage::Notifications, 1, "Cargando\xE2\x80\xA6", false},
        {PanelPage::Bluetooth, 1, "2 dispositivos conectados", true},
        {PanelPage::Bluetooth, 2, "Dispositivos vinculados", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const PanelContent page = build_panel_page(c.page, s, es);
        ASSERT_LT(c.index, page.elements.size());
        EXPECT_EQ(c.subtitle ? page.elements[c.index].subtitle : page.elements[c.index].text, c.want);
    }
    EXPECT_EQ(build_panel_page(PanelPage::Bluetooth, s, es).elements.back().text,
              "Agregar dispositivo / Ajustes de Bluetooth\xE2\x80\xA6");
    EXPECT_EQ(on_off_text(true, true), "Activado");
    EXPECT_EQ(notification_age_text(true, 0, 1), "ahora");
}

// The limit counts characters and not bytes, and the ellipsis takes one of them: six letters cut
// to 4 keep three. Four two-byte letters are 8 bytes long and still fit a limit of 4.
TEST(PanelPages, TruncationCountsCharacters) {
    EXPECT_EQ(truncate_with_ellipsis("abcdef", 4), "abc\xE2\x80\xA6");
    EXPECT_EQ(truncate_with_ellipsis("abcd", 4), "abcd");
    EXPECT_EQ(truncate_with_ellipsis("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(truncate_with_ellipsis("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4), "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6");
    // A 50-character body of two-byte letters is one line.
    PanelPageInputs in;
    // The body is 100 bytes long. A count in bytes would exceed the 50 that fit on one line and
    // give two. The card is element 3, after the title, the clear button and the app header.
    std::string body;
    for (int i = 0; i < 50; ++i) body += "\xC3\xB1";
    in.notifications = {note(1, "A", body)};
    EXPECT_EQ(build_panel_page(PanelPage::Notifications, QuickStatus{}, in).elements[3].body_lines, 1);
}

TEST(PanelPages, CloneSharesTheIconAndCopiesTexts) {
    Notification n = note(4, "App", "body");
    n.sources = {"a", "b"};
    n.icon = std::make_shared<NotificationIcon>();
    const Notification c = clone_notification(n);
    EXPECT_EQ(c.icon.get(), n.icon.get());
    // One reference belongs to n and one to the clone, so the icon's pixels are not duplicated.
    EXPECT_EQ(n.icon.use_count(), 2);
    EXPECT_EQ(c.sources, n.sources);
    EXPECT_EQ(c.title, n.title);
}

}  // namespace
}  // namespace vm
