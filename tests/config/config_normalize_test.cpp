/*
 * Checks how `normalize_config` brings a record into its permitted ranges, which strings
 * `is_hex_color` accepts, and how an app moves between the pin lists of the two docks. The main
 * table is driven by pairs of edits: one spoils a default record, the other turns a copy of that
 * spoiled record into the expected one. Whole records are compared, so a field that the second
 * edit doesn't mention must come through normalization unchanged. The moving test runs its steps
 * on one record, each building on the lists the previous step left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/config.h"

namespace vm {
namespace {

// Every row of the table below starts from this record, so the defaults must already be a fixed
// point. If normalizing altered one default field, rows about other fields would fail too.
TEST(ConfigNormalize, DefaultRecordIsUnchanged) { EXPECT_EQ(normalize_config(Config::defaults()), Config::defaults()); }

// Out-of-range numbers go to the nearest bound, while bad optional values are cleared and bad
// names fall back to a default. The magnified size has a moving lower bound, the icon size after
// its own clamp: 4294967295 with 0 becomes 128 with 128. Taking the bound from the raw icon size
// would push the magnified size past its 160 limit.
TEST(ConfigNormalize, ClampsResetsAndDrops) {
    struct Case {
        std::string_view name;
        // Edits a fresh default record in place, so a row sets only the fields it is about.
        std::function<void(Config&)> given;
        std::function<void(Config&)> want;  // applied to a copy of the given record
    };
    // An empty second lambda means that the edited record must survive as it is, which is how
    // inclusive bounds are pinned: an edge gap of 48 stays, 49 becomes 48. Latitude and longitude
    // are judged separately, so 90001 clears the latitude while the longitude of 5 remains. Side
    // pins lose empty ids, repeats and ids already pinned on the main dock: {a, "", b, a, c} with
    // c on the main dock leaves {a, b}.
    const Case cases[] = {
        {"icon sizes low", [](Config& c) { c.iconSize = 10; c.magnifiedSize = 20; },
         [](Config& c) { c.iconSize = 24; c.magnifiedSize = 24; }},
        {"icon sizes high", [](Config& c) { c.iconSize = 200; c.magnifiedSize = 300; },
         [](Config& c) { c.iconSize = 128; c.magnifiedSize = 160; }},
        {"magnified below icon", [](Config& c) { c.iconSize = 100; c.magnifiedSize = 90; },
         [](Config& c) { c.magnifiedSize = 100; }},
        {"magnified follows clamped icon", [](Config& c) { c.iconSize = 4294967295u; c.magnifiedSize = 0; },
         [](Config& c) { c.iconSize = 128; c.magnifiedSize = 128; }},
        {"island scale low", [](Config& c) { c.islandScale = 0; }, [](Config& c) { c.islandScale = 70; }},
        {"island scale high", [](Config& c) { c.islandScale = 161; }, [](Config& c) { c.islandScale = 160; }},
        {"notification seconds", [](Config& c) { c.notificationSeconds = 0; }, [](Config& c) { c.notificationSeconds = 3; }},
        {"notification seconds high", [](Config& c) { c.notificationSeconds = 20; },
         [](Config& c) { c.notificationSeconds = 15; }},
        {"padding", [](Config& c) { c.dockPadding = 0; }, [](Config& c) { c.dockPadding = 2; }},
        {"padding high", [](Config& c) { c.dockPadding = 33; }, [](Config& c) { c.dockPadding = 32; }},
        {"animation slow", [](Config& c) { c.animationSpeed = 10; }, [](Config& c) { c.animationSpeed = 50; }},
        {"animation fast", [](Config& c) { c.animationSpeed = 1000; }, [](Config& c) { c.animationSpeed = 200; }},
        {"edge gap", [](Config& c) { c.edgeGap = 49; }, [](Config& c) { c.edgeGap = 48; }},
        {"edge gap kept", [](Config& c) { c.edgeGap = 48; }, [](Config&) {}},
        {"appearance", [](Config& c) { c.appearance.opacity = 101; c.appearance.roundness = 51; },
         [](Config& c) { c.appearance.opacity = 100; c.appearance.roundness = 50; }},
        {"latitude bounds kept", [](Config& c) { c.weatherLatitude = 90000; c.weatherLongitude = -180000; }, [](Config&) {}},
        {"latitude low kept", [](Config& c) { c.weatherLatitude = -90000; c.weatherLongitude = 180000; }, [](Config&) {}},
        {"latitude dropped", [](Config& c) { c.weatherLatitude = 90001; c.weatherLongitude = 5; },
         [](Config& c) { c.weatherLatitude.reset(); }},
        {"longitude dropped", [](Config& c) { c.weatherLongitude = -180001; c.weatherLatitude = -90001; },
         [](Config& c) { c.weatherLongitude.reset(); c.weatherLatitude.reset(); }},
        {"language es", [](Config& c) { c.language = Language::Es; }, [](Config& c) { c.language = Language::En; }},
        {"language auto", [](Config& c) { c.language = Language::Auto; }, [](Config& c) { c.language = Language::En; }},
        {"forced off", [](Config& c) { c.menuBar = c.aiUsage = c.checkUpdates = c.menuBarAutoHide = true; },
         [](Config& c) { c.menuBar = c.aiUsage = c.checkUpdates = false; }},
        {"island position capitals", [](Config& c) { c.islandPosition = "Top-Center"; },
         [](Config& c) { c.islandPosition = "top-center"; }},
        {"island position kept", [](Config& c) { c.islandPosition = "bottom-right"; }, [](Config&) {}},
        {"island position unknown", [](Config& c) { c.islandPosition = "middle"; },
         [](Config& c) { c.islandPosition = "top-center"; }},
        {"settings theme capital", [](Config& c) { c.settingsTheme = "Dark"; }, [](Config& c) { c.settingsTheme = "system"; }},
        {"settings theme kept", [](Config& c) { c.settingsTheme = "light"; }, [](Config&) {}},
        {"tint five digits", [](Config& c) { c.style.tintColor = "#12345"; }, [](Config& c) { c.style.tintColor.reset(); }},
        {"tint word", [](Config& c) { c.style.tintColor = "red"; }, [](Config& c) { c.style.tintColor.reset(); }},
        {"tint mixed case kept", [](Config& c) { c.style.tintColor = "#A1b2C3"; }, [](Config&) {}},
        {"indicator eight digits kept", [](Config& c) { c.style.indicatorColor = "#a1b2c3d4"; }, [](Config&) {}},
        {"indicator colour dropped", [](Config& c) { c.style.indicatorColor = ""; },
         [](Config& c) { c.style.indicatorColor.reset(); }},
        {"border three digits", [](Config& c) { c.style.borderColor = "#FFF"; },
         [](Config& c) { c.style.borderColor = "#FFFFFF40"; }},
        {"border empty", [](Config& c) { c.style.borderColor = ""; }, [](Config& c) { c.style.borderColor = "#FFFFFF40"; }},
        {"border width", [](Config& c) { c.style.borderWidth = 0; c.style.indicatorOpacity = 0; c.style.iconGap = 33; },
         [](Config& c) { c.style.borderWidth = 1; c.style.indicatorOpacity = 10; c.style.iconGap = 32; }},
        {"border width high", [](Config& c) { c.style.borderWidth = 7; c.style.indicatorOpacity = 101; },
         [](Config& c) { c.style.borderWidth = 4; c.style.indicatorOpacity = 100; }},
        {"icon overrides", [](Config& c) { c.iconOverrides = {{"", "x"}, {"a", ""}, {"b", "C:\\b.png"}}; },
         [](Config& c) { c.iconOverrides = {{"b", "C:\\b.png"}}; }},
        {"side pins", [](Config& c) { c.pinned = {"c"}; c.secondDock.pinned = {"a", "", "b", "a", "c"}; },
         [](Config& c) { c.secondDock.pinned = {"a", "b"}; }},
        {"side pins case-sensitive", [](Config& c) { c.pinned = {"A"}; c.secondDock.pinned = {"a"}; }, [](Config&) {}},
        {"side dock sizes",
         [](Config& c) {
             // The second dock is held to the same limits as the main one, so a changed bound has
             // to be changed for both.
             c.secondDock.iconSize = 0;
             c.secondDock.dockPadding = 99;
             c.secondDock.appearance.opacity = 200;
             c.secondDock.appearance.roundness = 60;
         },
         [](Config& c) {
             c.secondDock.iconSize = 24;
             c.secondDock.dockPadding = 32;
             c.secondDock.appearance.opacity = 100;
             c.secondDock.appearance.roundness = 50;
         }},
        {"side dock style",
         [](Config& c) {
             // Two different ways to be refused: the right length with digits that aren't
             // hexadecimal, and valid digits without the leading `#`.
             c.secondDock.style.tintColor = "#GGGGGG";
             c.secondDock.style.borderColor = "FFFFFF";
             c.secondDock.style.borderWidth = 0;
             c.secondDock.style.iconGap = 40;
             c.secondDock.style.indicatorOpacity = 5;
         },
         [](Config& c) {
             // The tint may be absent, so a refused one is cleared. The border colour instead gets
             // its fixed default, just as it does on the main dock.
             c.secondDock.style.tintColor.reset();
             c.secondDock.style.borderColor = "#FFFFFF40";
             c.secondDock.style.borderWidth = 1;
             c.secondDock.style.iconGap = 32;
             c.secondDock.style.indicatorOpacity = 10;
         }},
        {"left alone",
         [](Config& c) {
             // Repeats and empty ids stay in the main pins, although the same entries are removed
             // from the second dock's pins.
             c.pinned = {"a", "a", ""};
             c.recent = {"", "r", "r"};
             c.taskbarPins = AppIdList{"t", "t"};
             c.version = 99;
             // Free text is kept here, unlike `settingsTheme`, where an unknown name becomes
             // "system".
             c.theme = "Anything";
             c.secondDock.theme = "x";
             c.position = DockPosition::Left;
             c.appearance.palette = Palette::Nord;
             c.secondDock.enabled = true;
             c.secondDock.followMain = false;
             // An override is dropped only for an empty key or an empty value; the value isn't
             // checked for being a path.
             c.iconOverrides = {{"a", "not a path"}};
         },
         [](Config&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config given = Config::defaults();
        c.given(given);
        // Copied after the first edit and before normalizing, so the expectation never derives
        // from the result under test.
        Config want = given;
        c.want(want);
        Config got = normalize_config(given);
        EXPECT_EQ(got, want);
        EXPECT_EQ(normalize_config(got), got);  // a second pass changes nothing
    }
}

// Accepted is a `#` followed by exactly six or eight hexadecimal digits in either letter case.
// Nothing is trimmed, and the three-digit short form is refused, as are seven and nine digits.
TEST(ConfigNormalize, HexColours) {
    struct Case {
        std::string_view text;
        bool ok;
    };
    const Case cases[] = {
        {"", false},        {"#", false},          {"FFFFFF", false},    {"#FFFFF", false},
        {"#FFFFFFF", false}, {"#GGGGGG", false},   {"#FFFFFF4", false},  {"#12345678a", false},
        {"#FFF", false},    {" #FFFFFF", false},   {"#FFFFFF ", false},  {"##FFFFFF", false},
        {"#000000", true},  {"#ffffff00", true},   {"#A1b2C3", true},    {"#FFFFFF40", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_hex_color(c.text), c.ok) << c.text;
}

TEST(ConfigNormalize, MovesAppsBetweenTheDocks) {
    Config c;
    // The app is pinned twice here and is already on the second dock. The move must remove both
    // copies from the main list without adding another to the second.
    c.pinned = {"x", "y", "x"};
    c.secondDock.pinned = {"x"};
    move_app_to_second(c, "x");
    EXPECT_EQ(c.pinned, (AppIdList{"y"}));
    EXPECT_EQ(c.secondDock.pinned, (AppIdList{"x"}));

    // A moved app goes to the end of the list; its former place before "y" isn't restored.
    move_app_to_main(c, "x");
    EXPECT_EQ(c.pinned, (AppIdList{"y", "x"}));
    EXPECT_TRUE(c.secondDock.pinned.empty());

    // An app that neither dock holds is simply appended, so the call also serves to pin a new one.
    move_app_to_main(c, "new");
    EXPECT_EQ(c.pinned, (AppIdList{"y", "x", "new"}));

    // Both copies of "X" leave the second dock but only one arrives on the main dock, next to the
    // existing "x", which counts as another app.
    c.secondDock.pinned = {"a", "X", "b", "X"};
    move_app_to_main(c, "X");  // letter case counts
    EXPECT_EQ(c.pinned, (AppIdList{"y", "x", "new", "X"}));
    EXPECT_EQ(c.secondDock.pinned, (AppIdList{"a", "b"}));

    // Moving an app to the dock that already holds it keeps the list and its order.
    move_app_to_second(c, "b");
    EXPECT_EQ(c.secondDock.pinned, (AppIdList{"a", "b"}));
}

}  // namespace
}  // namespace vm
