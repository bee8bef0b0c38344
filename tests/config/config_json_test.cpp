/*
 * Checks the JSON text form of the configuration record in both directions. Two records carry the
 * writing tests: the defaults, compared with a literal copy of the expected text, and one with
 * unusual values, written in both layouts and read back. The reading rules are kept in tables
 * whose rows pair a text with either the change it makes to the defaults or a part of the expected
 * error. Nothing here touches the disk or normalises, so values beyond the limits that a file load
 * applies come back unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/config.h"

namespace vm {
namespace {

// The default record as config.json holds it, byte for byte (no final newline).
constexpr std::string_view kDefaultText = R"json({
  "position": "bottom",
  "appearance": {
    "palette": "system",
    "transparency": true,
    "opacity": 32,
    "roundness": 36,
    "shadow": true
  },
  "statusClock": false,
  "statusClipboard": false,
  "islandPosition": "top-center",
  "islandScale": 100,
  "islandExpandHover": true,
  "statusBattery": false,
  "statusVolume": false,
  "statusMedia": false,
  "statusWeather": false,
  "weatherLatitude": null,
  "weatherLongitude": null,
  "notifications": false,
  "notificationPreview": false,
  "notificationSeconds": 5,
  "reducedMotion": false,
  "version": 1,
  "pinned": [],
  "recent": [],
  "taskbarPins": null,
  "autoHide": false,
  "iconSize": 48,
  "magnification": true,
  "magnifiedSize": 77,
  "genie": true,
  "showMinimized": false,
  "menuBar": false,
  "menuBarAutoHide": false,
  "aiUsage": false,
  "showIndicators": true,
  "showRecents": true,
  "bounceOnOpen": true,
  "checkUpdates": false,
  "language": "en",
  "settingsTheme": "system",
  "edgeGap": 0,
  "dockPadding": 9,
  "clickThrough": false,
  "fullBar": true,
  "theme": "",
  "style": {
    "tintColor": null,
    "blur": true,
    "border": "glass",
    "borderColor": "#FFFFFF40",
    "borderWidth": 1,
    "sheen": true,
    "indicator": "dot",
    "indicatorColor": null,
    "indicatorOpacity": 100,
    "iconGap": 12
  },
  "iconOverrides": {},
  "islandEnabled": true,
  "secondDock": {
    "enabled": false,
    "side": "left",
    "pinned": [],
    "followMain": true,
    "theme": "",
    "appearance": {
      "palette": "system",
      "transparency": true,
      "opacity": 32,
      "roundness": 36,
      "shadow": true
    },
    "style": {
      "tintColor": null,
      "blur": true,
      "border": "glass",
      "borderColor": "#FFFFFF40",
      "borderWidth": 1,
      "sheen": true,
      "indicator": "dot",
      "indicatorColor": null,
      "indicatorOpacity": 100,
      "iconGap": 12
    },
    "iconSize": 48,
    "dockPadding": 9
  },
  "systemTray": {
    "overflow": true,
    "network": true,
    "volume": true,
    "quickSettings": true,
    "notifications": true
  },
  "showStart": true,
  "windowPreviews": true,
  "clickShowsWindows": true,
  "islandPillWeather": true,
  "islandHardware": false,
  "islandPerformance": false,
  "islandPerformanceFps": true,
  "islandNotifications": true,
  "notificationFocus": true,
  "notificationContents": true,
  "islandNotificationFlash": true,
  "hideWindowsBanners": false,
  "animationSpeed": 100,
  "dockNotificationFlash": true
})json";

// Drops whitespace outside strings.
std::string squeeze(std::string_view text) {
    std::string out;
    // escaped is true for just the one character after a backslash inside a string. In "a\" b" the
    // middle quote therefore does not end the string, and the space after it is kept.
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            out += c;
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// A record with every key away from its default, texts that need escaping included.
Config unusual_record() {
    // A key added to Config needs a line here: left at its default, it would compare equal after
    // reading even if the reader skipped it.
    Config c;
    c.position = DockPosition::Right;
    c.appearance = Appearance{Palette::Porcelain, false, 7, 8, false};
    c.statusClock = c.statusClipboard = c.statusBattery = c.statusVolume = c.statusMedia = c.statusWeather = true;
    // Covers a quote, a backslash, a newline and a tab with their short escapes, a control
    // character without one, and a two-byte letter.
    c.islandPosition = "bottom-left \"q\" \\ \n\t\x01 \xC3\xA9";
    c.islandScale = 4294967295u;
    c.islandExpandHover = false;
    // Written as a subtraction because 2147483648 does not fit an int, so a minus sign before it
    // would apply to a wider type.
    c.weatherLatitude = -2147483647 - 1;
    c.weatherLongitude = 2147483647;
    c.notifications = c.notificationPreview = c.reducedMotion = true;
    c.notificationSeconds = 0;
    c.version = 7;
    c.pinned = {"C:\\Program Files\\a.exe", "shell:AppsFolder\\X!App", "C:\\Program Files\\a.exe"};
    c.recent = {""};
    // An empty list is written as [] and must not read back as the unset state, which is written
    // as null.
    c.taskbarPins = AppIdList{};
    c.autoHide = true;
    // Loading a file would raise this to 24; the text reader has to keep the 1.
    c.iconSize = 1;
    c.magnification = false;
    c.magnifiedSize = 2;
    c.genie = false;
    c.showMinimized = c.menuBar = c.menuBarAutoHide = c.aiUsage = true;
    c.showIndicators = c.showRecents = c.bounceOnOpen = false;
    c.checkUpdates = true;
    c.language = Language::Auto;
    c.settingsTheme = "Dark";
    c.edgeGap = 3;
    c.dockPadding = 4;
    c.clickThrough = true;
    c.fullBar = false;
    c.theme = "Nord";
    // Filled by position, so the values follow the order of the fields in DockStyle; the same goes
    // for the nested records of secondDock below.
    c.style = DockStyle{"#123456", false, BorderStyle::None, "red", 9, false, IndicatorStyle::Line, "#abcdef12", 0, 99};
    c.iconOverrides = {{"b", "C:\\b.png"}, {"a", ""}, {"\xC3\xA9", "x"}};
    c.islandEnabled = false;
    c.secondDock = SecondDock{true, DockSide::Right, {"z", "y"}, false, "Plum", Appearance{Palette::Nord, true, 1, 2, true},
                              DockStyle{std::nullopt, true, BorderStyle::Solid, "", 0, true, IndicatorStyle::Bar, std::nullopt, 5, 6},
                              300, 1};
    c.systemTray = SystemTray{false, false, false, false, false};
    c.showStart = c.windowPreviews = c.clickShowsWindows = c.islandPillWeather = false;
    c.islandHardware = c.islandPerformance = true;
    c.islandPerformanceFps = c.islandNotifications = c.notificationFocus = c.notificationContents = false;
    c.islandNotificationFlash = false;
    c.hideWindowsBanners = true;
    c.animationSpeed = 0;
    c.dockNotificationFlash = false;
    return c;
}

TEST(ConfigJson, DefaultRecordIsWrittenByteForByte) {
    auto text = config_to_json(Config::defaults());
    ASSERT_TRUE(text.ok()) << text.error().full();
    EXPECT_EQ(*text, kDefaultText);
    auto back = parse_config(*text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, Config::defaults());
}

TEST(ConfigJson, CompactFormIsTheWrittenFormWithoutWhitespace) {
    // The second record has spaces and a newline inside its texts. squeeze leaves those spaces
    // alone, and the newline is written as an escape, so the check below for a raw newline holds
    // for both records.
    for (const Config& c : {Config::defaults(), unusual_record()}) {
        auto pretty = config_to_json(c);
        auto compact = config_to_compact_json(c);
        ASSERT_TRUE(pretty.ok());
        ASSERT_TRUE(compact.ok());
        EXPECT_EQ(*compact, squeeze(*pretty));
        EXPECT_EQ(compact->find('\n'), std::string::npos);
    }
}

TEST(ConfigJson, EveryRecordReadsBackEqual) {
    const Config c = unusual_record();
    for (auto writer : {&config_to_json, &config_to_compact_json}) {
        auto text = writer(c);
        ASSERT_TRUE(text.ok());
        auto back = parse_config(*text);
        ASSERT_TRUE(back.ok()) << back.error().text();
        EXPECT_EQ(*back, c);
    }
}

TEST(ConfigJson, WritesTextsEscapedAndMapsInKeyOrder) {
    Config c;
    c.theme = "a\"b\\c\nd\x01\x1f/\xC3\xA9";
    // Keys come out in byte order: B is 0x42, a is 0x61, and ab follows a as the longer text; the
    // accented letter starts with 0xC3 and so comes last.
    c.iconOverrides = {{"b", "2"}, {"a", "1"}, {"ab", "3"}, {"\xC3\xA9", "4"}, {"B", "5"}};
    c.pinned = {"x", "x"};
    auto text = config_to_json(c);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find("  \"theme\": \"a\\\"b\\\\c\\nd\\u0001\\u001f/\xC3\xA9\",\n"), std::string::npos);
    EXPECT_NE(text->find("  \"iconOverrides\": {\n"
                         "    \"B\": \"5\",\n"
                         "    \"a\": \"1\",\n"
                         "    \"ab\": \"3\",\n"
                         "    \"b\": \"2\",\n"
                         "    \"\xC3\xA9\": \"4\"\n"
                         "  },\n"),
              std::string::npos)
        << *text;
    EXPECT_NE(text->find("  \"pinned\": [\n    \"x\",\n    \"x\"\n  ],\n"), std::string::npos);
    c.weatherLatitude = -5;
    EXPECT_NE(config_to_json(c)->find("\"weatherLatitude\": -5,"), std::string::npos);
}

TEST(ConfigJson, TextThatIsNotUtf8CannotBeWritten) {
    Config c;
    // The byte 0xFF cannot occur in UTF-8. Both writers must report an error instead of passing
    // the byte on or putting a replacement in its place.
    c.pinned = {"C:\\\xFF.exe"};
    EXPECT_FALSE(config_to_json(c).ok());
    EXPECT_FALSE(config_to_compact_json(c).ok());
}

// One row of a reading table. When expect is set, the text must be accepted, and expect makes the
// same change to a default record that the text should make. Otherwise the read must fail.
struct ReadCase {
    std::string_view name;
    std::string text;
    std::function<void(Config&)> expect;  // applied to the defaults; null means an error
    std::string_view error = {};          // part of the error message
};

// A failed assertion leaves this function, so the rows after it are not tried in that run; a plain
// mismatch lets the loop go on.
void run_cases(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        auto got = parse_config(c.text);
        if (c.expect) {
            ASSERT_TRUE(got.ok()) << got.error().text();
            // Each row starts from fresh defaults and compares the whole record, so a key that the
            // text does not mention must have its default, and a change that spills into another
            // key is caught.
            Config want = Config::defaults();
            c.expect(want);
            EXPECT_EQ(*got, want);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_NE(got.error().text().find(c.error), std::string::npos) << got.error().text();
        }
    }
}

// For texts that must be accepted and change nothing. It is a real callable, so run_cases takes
// the row as a success, which a null pointer would not be.
auto same = [](Config&) {};

TEST(ConfigJson, ReadsBothFormsAndKeepsDefaults) {
    // In array form the elements fill the fields in their written order, and a short array leaves
    // the rest at their defaults. In object form an unknown key is skipped, though its value must
    // still be valid JSON within the nesting limit. A key of the record given twice is an error
    // even with equal values, and auto_hide counts as autoHide at the top level only. The
    // iconOverrides map differs: there the last repeat wins. For taskbarPins, null keeps the unset
    // state and [] gives an empty list.
    run_cases({
        {"empty object", "{}", same},
        {"empty array", "[]", same},
        {"whitespace around", " \r\n\t{ } \n\t", same},
        {"default text", std::string(kDefaultText), same},
        {"any key order", R"({"iconSize": 64, "position": "left"})",
         [](Config& c) { c.iconSize = 64; c.position = DockPosition::Left; }},
        {"array prefix", R"(["top", [], true])",
         [](Config& c) { c.position = DockPosition::Top; c.statusClock = true; }},
        {"array of 60", "[\"bottom\"" + std::string(",{}") + "," + [] {
             // the rest of the defaults in array form, from the default text's values
             auto v = json::parse(kDefaultText);
             std::string s;
             // Members 0 and 1 are position and appearance, already written as "bottom" and {}, so
             // the copy starts at 2 and brings the total to 60, one element for each key.
             for (size_t i = 2; i < v->members.size(); ++i) {
                 if (i > 2) s += ",";
                 s += *json::write(v->members[i].value, json::Layout::Compact);
             }
             return s;
         }() + "]",
         same},
        {"array of 61", "[" + [] {
             std::string s = "\"bottom\"";
             // One text and 60 nulls make 61 elements. null is no valid appearance, yet the
             // expected error is about the length, so the length has to be judged before the types
             // of the elements.
             for (int i = 1; i < 61; ++i) s += ",null";
             return s;
         }() + "]",
         nullptr, "invalid length 61"},
        {"trailing comma in array", R"(["top",])", nullptr, "unexpected character"},
        {"unknown keys skipped", R"({"zzz": {"deep": [1, {"x": [null]}]}, "iconSize": 50, "other": [[]]})",
         [](Config& c) { c.iconSize = 50; }},
        {"unknown key must be JSON", R"({"zzz": [1,], "iconSize": 50})", nullptr, "unexpected character"},
        {"deep unknown key", "{\"zzz\": " + std::string(200, '[') + std::string(200, ']') + "}", nullptr, "nesting"},
        {"keys are case-sensitive", R"({"IconSize": 50})", same},
        {"repeated key", R"({"iconSize": 48, "iconSize": 48})", nullptr, "duplicate field `iconSize`"},
        {"repeated key in sub-record", R"({"style": {"blur": true, "blur": false}})", nullptr, "duplicate field `blur`"},
        {"auto_hide", R"({"auto_hide": true})", [](Config& c) { c.autoHide = true; }},
        {"auto_hide and autoHide", R"({"autoHide": false, "auto_hide": true})", nullptr, "duplicate field `autoHide`"},
        {"auto_hide only at the top", R"({"secondDock": {"auto_hide": true}})", same},
        {"text after the record", R"({} {})", nullptr, "trailing characters"},
        {"empty text", "", nullptr, "unexpected end"},
        {"only whitespace", "  \n", nullptr, "unexpected end"},
        {"byte-order mark", "\xEF\xBB\xBF{}", nullptr, "unexpected character"},
        {"not a record", "42", nullptr, "expected struct Config"},
        {"null record", "null", nullptr, "expected struct Config"},
        {"sub-record wrong", R"({"appearance": "x"})", nullptr, "expected struct Appearance"},
        {"style wrong", R"({"style": 1})", nullptr, "expected struct DockStyle"},
        {"secondDock wrong", R"({"secondDock": true})", nullptr, "expected struct SecondDock"},
        {"systemTray wrong", R"({"systemTray": null})", nullptr, "expected struct SystemTray"},
        {"style per record defaults", R"({"style": {"tintColor": null}})", same},
        {"empty style", R"({"style": {}, "borderWidth": 3})", same},
        {"secondDock array", R"({"secondDock": [true, "right"]})",
         [](Config& c) { c.secondDock.enabled = true; c.secondDock.side = DockSide::Right; }},
        {"systemTray array too long", R"({"systemTray": [true, true, true, true, true, true]})", nullptr,
         "expected struct SystemTray with at most 5"},
        {"repeats in lists kept", R"({"pinned": ["a", "a", ""], "recent": ["b"]})",
         [](Config& c) { c.pinned = {"a", "a", ""}; c.recent = {"b"}; }},
        {"taskbarPins null", R"({"taskbarPins": null})", same},
        {"taskbarPins empty", R"({"taskbarPins": []})", [](Config& c) { c.taskbarPins = AppIdList{}; }},
        {"list element not text", R"({"pinned": ["a", 1]})", nullptr, "expected a string"},
        {"list null", R"({"pinned": null})", nullptr, "expected a list of strings"},
        {"map sorted, last repeat wins", R"({"iconOverrides": {"b": "1", "a": "2", "b": "3"}})",
         [](Config& c) { c.iconOverrides = {{"a", "2"}, {"b", "3"}}; }},
        {"map value not text", R"({"iconOverrides": {"a": null}})", nullptr, "expected a string"},
        {"map not object", R"({"iconOverrides": []})", nullptr, "expected a map"},
    });
}

TEST(ConfigJson, ReadsValuesOnlyOfTheirType) {
    // Nothing is converted: 48.0, 4.8e1 and -0 are no integers to the reader, and "48" stays a
    // text. The range is that of the type alone, so iconSize may be 0 or 4294967295 here. null is
    // accepted where a value is optional, as for weatherLatitude and tintColor, and refused for
    // iconSize or genie. An enum is written as its lower-case spelling or as an object with that
    // spelling as its single key and null as the value, so "top" and {"top": null} mean the same.
    run_cases({
        {"u32 max", R"({"iconSize": 4294967295})", [](Config& c) { c.iconSize = 4294967295u; }},
        {"u32 zero", R"({"iconSize": 0})", [](Config& c) { c.iconSize = 0; }},
        {"u32 negative", R"({"iconSize": -1})", nullptr, "out of range"},
        {"u32 too large", R"({"iconSize": 4294967296})", nullptr, "out of range"},
        {"u32 huge", R"({"iconSize": 99999999999999999999999})", nullptr, "out of range"},
        {"u32 fraction", R"({"iconSize": 48.0})", nullptr, "invalid type: floating point `48.0`, expected u32"},
        {"u32 exponent", R"({"iconSize": 4.8e1})", nullptr, "expected u32"},
        {"u32 minus zero", R"({"iconSize": -0})", nullptr, "expected u32"},
        {"u32 string", R"({"iconSize": "48"})", nullptr, "expected u32"},
        {"u32 null", R"({"iconSize": null})", nullptr, "expected u32"},
        {"i32 value", R"({"weatherLatitude": 52520})", [](Config& c) { c.weatherLatitude = 52520; }},
        {"i32 null", R"({"weatherLatitude": null})", same},
        {"i32 min", R"({"weatherLongitude": -2147483648})", [](Config& c) { c.weatherLongitude = INT32_MIN; }},
        {"i32 below min", R"({"weatherLongitude": -2147483649})", nullptr, "out of range"},
        {"i32 above max", R"({"weatherLongitude": 2147483648})", nullptr, "out of range"},
        {"i32 fraction", R"({"weatherLatitude": 52.52})", nullptr, "expected i32"},
        {"i32 minus zero", R"({"weatherLatitude": -0})", nullptr, "expected i32"},
        {"bool", R"({"genie": false})", [](Config& c) { c.genie = false; }},
        {"bool as number", R"({"genie": 0})", nullptr, "expected a boolean"},
        {"bool null", R"({"genie": null})", nullptr, "expected a boolean"},
        {"text any value", R"({"islandPosition": "middle"})", [](Config& c) { c.islandPosition = "middle"; }},
        {"text null", R"({"islandPosition": null})", nullptr, "expected a string"},
        {"optional text null", R"({"style": {"tintColor": null}})", same},
        {"optional text number", R"({"style": {"tintColor": 5}})", nullptr, "expected a string or null"},
        {"enum spelling", R"({"position": "top"})", [](Config& c) { c.position = DockPosition::Top; }},
        {"enum object", R"({"position": {"top": null}})", [](Config& c) { c.position = DockPosition::Top; }},
        {"enum capital", R"({"position": "Top"})", nullptr, "unknown variant `Top`, expected one of `bottom`, `top`, `left`, `right`"},
        {"enum object capital", R"({"position": {"Top": null}})", nullptr, "unknown variant `Top`"},
        {"enum object with value", R"({"position": {"top": 1}})", nullptr, "invalid type: integer `1`, expected null"},
        {"enum object two keys", R"({"position": {"top": null, "left": null}})", nullptr,
         "expected a map with a single key"},
        {"enum empty object", R"({"position": {}})", nullptr, "expected a map with a single key"},
        {"enum number", R"({"position": 1})", nullptr, "expected a string or a map"},
        {"palette", R"({"appearance": {"palette": "espresso"}})",
         [](Config& c) { c.appearance.palette = Palette::Espresso; }},
        {"language", R"({"language": "es"})", [](Config& c) { c.language = Language::Es; }},
        {"language unknown", R"({"language": "fr"})", nullptr, "`auto`, `es`, `en`"},
        {"border", R"({"style": {"border": "none"}})", [](Config& c) { c.style.border = BorderStyle::None; }},
        {"indicator", R"({"secondDock": {"style": {"indicator": {"line": null}}}})",
         [](Config& c) { c.secondDock.style.indicator = IndicatorStyle::Line; }},
        {"side", R"({"secondDock": {"side": "top"}})", nullptr, "`left`, `right`"},
    });
}

TEST(ConfigJson, ErrorsNameLineAndColumn) {
    auto got = parse_config("{\n  \"position\": \"top\",\n  \"iconSize\": 48.0\n}");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().pos.line, 3u);
    EXPECT_EQ(got.error().pos.column, 15u);
    EXPECT_NE(got.error().text().find("at line 3 column 15"), std::string::npos) << got.error().text();

    auto dup = parse_config("{\"a\": 1,\n \"iconSize\": 1, \"iconSize\": 2}");
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().pos.line, 2u);
    EXPECT_EQ(dup.error().pos.column, 17u);
}

TEST(ConfigJson, ValueReaderFollowsTheTextReader) {
    // A parsed tree follows the same rules as the text: the auto_hide spelling, a sub-record given
    // as an array and an unknown key are all accepted.
    auto value = json::parse(R"({"auto_hide": true, "secondDock": [true, "right"], "unknown": 1})");
    ASSERT_TRUE(value.ok());
    auto got = config_from_value(*value);
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got->autoHide);
    EXPECT_EQ(got->secondDock.side, DockSide::Right);

    // The settings program's channel form: names held once and examined in name order.
    auto page = json::parse(R"({"position": "nowhere", "iconSize": 1, "autoHide": 5, "iconSize": 60})");
    ASSERT_TRUE(page.ok());
    // Puts the members in the order autoHide, iconSize, position and leaves one iconSize, the
    // later one with 60.
    json::order_members_by_name(*page);
    auto first_bad = config_from_value(*page);
    ASSERT_FALSE(first_bad.ok());
    // position comes first in the text and is wrong too, but autoHide comes first by name, so its
    // error is the one reported.
    EXPECT_NE(first_bad.error().message.find("expected a boolean"), std::string::npos);
    // Both bad members are mended in the tree itself, the first through its kind and the second
    // through its text, so the next read gets past them.
    page->find("autoHide")->kind = json::Kind::Bool;
    page->find("position")->text = "top";
    auto read_page = config_from_value(*page);
    ASSERT_TRUE(read_page.ok()) << read_page.error().text();
    EXPECT_EQ(read_page->iconSize, 60u);
    EXPECT_EQ(read_page->position, DockPosition::Top);

    json::Value built;
    // A tree built in code can hold a number that started as a double. 48.5 is not whole, so the
    // u32 field refuses it instead of rounding.
    built.add("iconSize", json::Value::from_double(48.5));
    EXPECT_FALSE(config_from_value(built).ok());
}

TEST(ConfigJson, EnumSpellingsRoundTrip) {
    // Goes through the values 0 to 11, and each of these palettes must parse back from its own
    // spelling. A palette added after them needs a higher bound here to be covered.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(parse_palette(spelling(static_cast<Palette>(i))), static_cast<Palette>(i));
    EXPECT_EQ(spelling(DockPosition::Right), "right");
    EXPECT_EQ(spelling(Language::En), "en");
    EXPECT_EQ(spelling(Palette::Porcelain), "porcelain");
    EXPECT_EQ(spelling(BorderStyle::Solid), "solid");
    EXPECT_EQ(spelling(IndicatorStyle::Bar), "bar");
    EXPECT_EQ(spelling(DockSide::Left), "left");
    EXPECT_FALSE(parse_dock_side("Left"));
}

}  // namespace
}  // namespace vm
