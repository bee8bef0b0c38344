// Key table, parse rules, state-file overrides and migrations, presets, contrast, texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "settings/colors.h"
#include "settings/ini_text.h"
#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "settings/translate.h"

namespace {

// Stands in for the state file, so a test can seed it before a load and then look at what the load
// wrote back. A key that was never written answers with the caller's fallback, which is how a load
// tells "missing" from a stored value.
class MemoryState final : public IslandStateStore {
public:
    // Reading a missing key through [] would add it with the value 0; a test that asks whether a
    // key exists goes through ReadStateInt with a fallback of its own.
    std::map<std::wstring, int> values;
    int ReadStateInt(std::wstring_view key, int fallback) override {
        auto it = values.find(std::wstring(key));
        return it == values.end() ? fallback : it->second;
    }
    void WriteStateInt(std::wstring_view key, int value) override { values[std::wstring(key)] = value; }
};

// Starts from text that is already decoded, so these tests skip the byte decoding, which
// IslandIniText covers separately.
SettingsReader Ini(std::wstring_view text) { return SettingsReader(ParseIniSection(text, L"Settings")); }

// The state and the memory belong to the caller because they outlive one load: the same memory
// passed again means a reload in the same process, a fresh one with the same state means a
// restart. Screen scale and locale are passed in, so results do not depend on the machine running
// the test.
SettingsLoadResult Load(std::wstring_view ini, MemoryState& state, SettingsLoadMemory& memory, double dpi = 1.0,
                        std::wstring locale = L"en-US") {
    SettingsLoadContext context;
    context.dpiFactor = [dpi](int) { return dpi; };
    context.localeName = [locale] { return locale; };
    return BuildIslandSettings(Ini(ini), state, memory, context);
}

// State and memory are thrown away after the call, so this is a first start with no overrides, and
// two calls cannot influence each other.
IslandSettings Load(std::wstring_view ini) {
    MemoryState state;
    SettingsLoadMemory memory;
    return Load(ini, state, memory).settings;
}

// The fallback lies far outside the 0 to 1 range of parsed channels, so a mistyped expected colour
// fails its comparison instead of matching some real colour.
IslandColor Hex(const wchar_t* text) { return ParseColorHex(text, {9, 9, 9, 9}); }

}  // namespace

TEST(IslandSettingsKeys, TableHoldsEveryKeyOnceWithItsDefault) {
    const auto& table = SettingsDefaults();
    // Adding or removing a key means changing this count too.
    EXPECT_EQ(table.size(), 111u);
    std::map<std::wstring, int> seen;
    // The map compares the text of the keys, not their pointers. The counter is raised before the
    // check, so a second entry with the same name reads 2 and fails, naming the key.
    for (const auto& d : table) EXPECT_EQ(++seen[d.key], 1) << std::string(d.key, d.key + wcslen(d.key));
    EXPECT_EQ(SettingDefault(L"Appearance.SizeScale"), L"1.0");
    EXPECT_EQ(SettingDefault(L"Shortcuts.LookupKey"), L"Space");
    EXPECT_EQ(SettingDefault(L"Velmoran.ReducedMotion"), L"");
    EXPECT_EQ(SettingDefault(L"appearance.sizescale"), L"");  // the table's lookup is exact
}

TEST(IslandSettingsKeys, SectionWithoutKeysGivesTheParsedDefaults) {
    MemoryState state;
    SettingsLoadMemory memory;
    IslandSettings s = Load(L"[Settings]\r\n", state, memory).settings;
    // Compares the whole struct: the member initialisers of IslandSettings and the defaults in the
    // key table must parse to the same values, so a default changed in just one of the two places
    // fails here. The checks after it pin single values, which a change made in both places would
    // otherwise slip past.
    EXPECT_EQ(s, IslandSettings{});
    EXPECT_EQ(s.position, 0);
    EXPECT_FLOAT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.targetFps, 0);
    EXPECT_FLOAT_EQ(s.pillOpacity, 0.96f);
    EXPECT_EQ(s.themeIndex, 0);
    // Virtual key codes: letters have the code of their capital, so 0x44 is D and 0x52 is R, while
    // 0x20 is the space bar.
    EXPECT_EQ(s.hideShowKey, 0x44u);
    EXPECT_EQ(s.lookupKey, 0x20u);
    EXPECT_EQ(s.songIdKey, 0x52u);
    EXPECT_EQ(s.lyricsCacheMaxMb, 25);
    EXPECT_EQ(s.language, L"auto");
    // A missing file reads the same.
    EXPECT_EQ(Load(L""), IslandSettings{});
}

// Each line is loaded as the only content of its section, so all other settings hold their
// defaults. What a bad value does depends on the key: some are pulled to the nearest limit, others
// fall back to the default, and a change to one parser must keep to the rule its own key has.
TEST(IslandSettingsKeys, ValuesParseByTheirKind) {
    struct Case {
        const wchar_t* line;
        // Takes the loaded settings rather than an expected value, because the cases look at
        // fields of different types and some look at two fields at once.
        std::function<bool(const IslandSettings&)> check;
    };
    // SizeScale takes only values strictly between 0.1 and 10 and otherwise returns to 1.0, while
    // PillOpacity is a percentage pulled to its limit: 10 becomes 0.35. A cache size of exactly
    // "0" is kept, but "00" means the default 25. Modifier words are joined with "_" and add up as
    // for RegisterHotKey: ctrl 2 + shift 4 + no-repeat 0x4000 = 0x4006; "ctrl+shift" is not a
    // known word and gives the default 0x4003. F1 to F12 work for SongIdKey but not for LookupKey.
    // The notch shape needs a place at the top.
    const Case cases[] = {
        {L"Appearance.Position=TOP-LEFT", [](auto& s) { return s.position == 1; }},
        {L"Appearance.Position=bottom-right", [](auto& s) { return s.position == 5; }},
        {L"Appearance.Position=middle", [](auto& s) { return s.position == 0; }},
        {L"Appearance.TargetMonitor=Follow", [](auto& s) { return s.targetMonitor == 0; }},
        {L"Appearance.TargetMonitor=follow", [](auto& s) { return s.targetMonitor == -1; }},
        {L"Appearance.TargetMonitor=3", [](auto& s) { return s.targetMonitor == 3; }},
        {L"Appearance.SizeScale=0.1", [](auto& s) { return s.sizeScale == 1.0f; }},
        {L"Appearance.SizeScale=10", [](auto& s) { return s.sizeScale == 1.0f; }},
        {L"Appearance.SizeScale=0.11", [](auto& s) { return s.sizeScale == 0.11f; }},
        {L"Appearance.SizeScale=1,25", [](auto& s) { return s.sizeScale == 1.0f; }},
        {L"Appearance.SizeScale=1.25", [](auto& s) { return s.sizeScale == 1.25f; }},
        {L"Appearance.SizeScale=abc", [](auto& s) { return s.sizeScale == 1.0f; }},
        // Offsets are pixels as written, beyond any one screen too (the window's place is made
        // safe where it is computed); past an int they hold its end, as _wtoi does.
        {L"Appearance.OffsetX=-99999999", [](auto& s) { return s.offsetX == -99999999; }},
        {L"Appearance.OffsetX=12500", [](auto& s) { return s.offsetX == 12500; }},
        {L"Appearance.OffsetY=2147483647", [](auto& s) { return s.offsetY == 2147483647; }},
        {L"Appearance.OffsetY=99999999999", [](auto& s) { return s.offsetY == 2147483647; }},
        {L"Appearance.OffsetYExpanded=-40", [](auto& s) { return s.offsetYExpanded == -40; }},
        {L"Themes.PillOpacity=10", [](auto& s) { return s.pillOpacity == 0.35f; }},
        {L"Themes.TextScale=500", [](auto& s) { return s.textScale == 1.6f; }},
        {L"Themes.AccentBloom=-5", [](auto& s) { return s.accentBloom == 0.0f; }},
        {L"Themes.BackdropTint=56", [](auto& s) { return s.backdropTint == 0.56f; }},
        {L"Modules.LyricsCacheMaxMB=0", [](auto& s) { return s.lyricsCacheMaxMb == 0; }},
        {L"Modules.LyricsCacheMaxMB=00", [](auto& s) { return s.lyricsCacheMaxMb == 25; }},
        {L"Modules.LyricsCacheMaxMB=5000", [](auto& s) { return s.lyricsCacheMaxMb == 1024; }},
        {L"Modules.LyricsCacheMaxMB=-3", [](auto& s) { return s.lyricsCacheMaxMb == 25; }},
        {L"Modules.LyricsCacheMaxMB=", [](auto& s) { return s.lyricsCacheMaxMb == 25; }},
        {L"Modules.SongRecognitionSeconds=2", [](auto& s) { return s.songRecognitionSeconds == 4; }},
        {L"Modules.SongRecognitionSeconds=0", [](auto& s) { return s.songRecognitionSeconds == 8; }},
        {L"Modules.SongRecognitionSeconds=99", [](auto& s) { return s.songRecognitionSeconds == 15; }},
        {L"Modules.SongRecognitionSeconds=abc", [](auto& s) { return s.songRecognitionSeconds == 8; }},
        {L"Modules.FileTrayMaxItems=0", [](auto& s) { return s.fileTrayMaxItems == 1; }},
        {L"Modules.FileTrayMaxItems=30", [](auto& s) { return s.fileTrayMaxItems == 25; }},
        {L"Shortcuts.SongIdKey=F5", [](auto& s) { return s.songIdKey == 0x74; }},
        {L"Shortcuts.SongIdKey=f12", [](auto& s) { return s.songIdKey == 0x7B; }},
        {L"Shortcuts.SongIdKey=F13", [](auto& s) { return s.songIdKey == 0x52; }},
        {L"Shortcuts.SongIdKey=Fx", [](auto& s) { return s.songIdKey == 0x52; }},
        {L"Shortcuts.SongIdKey=SPACE", [](auto& s) { return s.songIdKey == 0x20; }},
        {L"Shortcuts.SongIdKey=k", [](auto& s) { return s.songIdKey == 0x4B; }},
        {L"Shortcuts.SongIdKey=!", [](auto& s) { return s.songIdKey == 0x52; }},
        {L"Shortcuts.LookupKey=F5", [](auto& s) { return s.lookupKey == 0x20; }},
        {L"Shortcuts.LookupKey='q'", [](auto& s) { return s.lookupKey == 0x51; }},
        {L"Shortcuts.HideShowKey=7", [](auto& s) { return s.hideShowKey == 0x37; }},
        {L"Shortcuts.HideShowKey=ab", [](auto& s) { return s.hideShowKey == 0x44; }},
        {L"Shortcuts.HideShowModifiers=CTRL_SHIFT", [](auto& s) { return s.hideShowModifiers == 0x4006; }},
        {L"Shortcuts.HideShowModifiers=ctrl+shift", [](auto& s) { return s.hideShowModifiers == 0x4003; }},
        {L"Shortcuts.LookupModifiers=win_alt", [](auto& s) { return s.lookupModifiers == 0x4009; }},
        {L"Shortcuts.SongIdModifiers=ctrl_alt_shift", [](auto& s) { return s.songIdModifiers == 0x4007; }},
        {L"Themes.FontFamily=\"Fira Sans\"", [](auto& s) { return s.fontFamily == L"Fira Sans"; }},
        {L"Themes.FontFamily=' Fira Sans '", [](auto& s) { return s.fontFamily == L"Fira Sans"; }},
        {L"Modules.Language=", [](auto& s) { return s.language == L"auto"; }},
        {L"Modules.Media=true", [](auto& s) { return !s.media; }},
        {L"Modules.Media= 2", [](auto& s) { return s.media; }},
        {L"Behavior.AutoHideIdleSeconds=true", [](auto& s) { return s.autoHideIdleSeconds == 0; }},
        {L"Behavior.AutoHideIdleSeconds=-1", [](auto& s) { return s.autoHideIdleSeconds == -1; }},
        {L"Animations.TargetFPS=auto", [](auto& s) { return s.targetFps == 0; }},
        {L"Animations.TargetFPS=144", [](auto& s) { return s.targetFps == 144; }},
        {L"Animations.TargetFPS=-5", [](auto& s) { return s.targetFps == 0; }},
        {L"Animations.AnimationSpeed=Very-Fast", [](auto& s) { return s.animationSpeed == 1.65f; }},
        {L"Animations.AnimationStyle=bouncy", [](auto& s) { return s.animationStyle == 2; }},
        {L"Modules.ClockFormat=24H", [](auto& s) { return s.clock24h && !s.clockFollowsSystem; }},
        {L"Modules.ClockFormat=", [](auto& s) { return !s.clock24h && s.clockFollowsSystem; }},
        {L"Modules.ClockFormat=12h", [](auto& s) { return !s.clock24h && !s.clockFollowsSystem; }},
        {L"Modules.FileTrayNavigation=scroll", [](auto& s) { return !s.fileTrayPager && s.fileTrayScroll; }},
        {L"Modules.FileTrayNavigation=BOTH", [](auto& s) { return s.fileTrayPager && s.fileTrayScroll; }},
        {L"Modules.SongRecognitionSource=MIC", [](auto& s) { return s.songRecognitionFromMic; }},
        {L"Modules.FirstDayOfWeek=Monday", [](auto& s) { return s.firstDayOfWeek == 1; }},
        {L"Themes.ContourBorderMode=borderless", [](auto& s) { return s.contourBorderMode == 2 && !s.contourBorderOn; }},
        {L"Modules.LyricsOffsetMs=-5000", [](auto& s) { return s.lyricsOffsetMs == -3000; }},
        {L"Appearance.ShapeStyle=notch", [](auto& s) { return s.shapeNotch && !s.shapeW11; }},
        {L"Appearance.ShapeStyle=notch\r\nAppearance.Position=bottom-left", [](auto& s) { return !s.shapeNotch; }},
        {L"Themes.CustomAccentHex=zz", [](auto& s) { return s.customAccent == Hex(L"#4cc9f0"); }},
        {L"Indicators.PrivacyDotsMicHex=#123", [](auto& s) { return s.micDotColor == Hex(L"#112233"); }},
        {L"Velmoran.ReducedMotion=1", [](auto& s) { return s.reducedMotion; }},
    };
    for (const Case& c : cases) {
        // A case may hold two keys with a line break between them, as the notch at the bottom left
        // does, since the line goes into the text as it stands.
        std::wstring text = std::wstring(L"[Settings]\r\n") + c.line + L"\r\n";
        // Names the failing line in the output. Copying character by character is enough because
        // the cases are plain ASCII.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_TRUE(c.check(Load(text)));
    }
}

TEST(IslandSettingsKeys, OlderNamesOnlyForEmptyValues) {
    // The key is present but empty, which is what sends the reader on to the older name; "system"
    // is 2 and the default "red" is 1.
    EXPECT_EQ(Load(L"[Settings]\nThemes.CalendarAccent=\nModules.CalendarAccent=system\n").calendarAccent, 2);
    // Missing key: its default "red" is not empty, so the older names are never read.
    EXPECT_EQ(Load(L"[Settings]\nModules.CalendarAccent=system\n").calendarAccent, 1);
    // Of two older names the CalendarWeather one is asked first, so its "system" wins over the
    // "red" under Modules.
    EXPECT_EQ(Load(L"[Settings]\nThemes.CalendarAccent=\nCalendarWeather.CalendarAccent=system\n"
                   L"Modules.CalendarAccent=red\n").calendarAccent, 2);
    // Empty default: the older names count when the key is missing.
    EXPECT_EQ(Load(L"[Settings]\nWeather.WeatherCity=Oslo\n").weatherCity, L"Oslo");
    // The same order for the city: the Modules name comes before the Weather one, whatever their
    // order in the file.
    EXPECT_EQ(Load(L"[Settings]\nModules.WeatherCity=Bergen\nWeather.WeatherCity=Oslo\n").weatherCity, L"Bergen");
    EXPECT_EQ(Load(L"[Settings]\nAppearance.FontFamily=Inter\n").fontFamily, L"Inter");
    // Emptied explicitly, because the speed has a default that is not empty and a missing key
    // would never reach the older name.
    EXPECT_EQ(Load(L"[Settings]\nAnimations.AnimationSpeed=\nBehavior.AnimationSpeed=slow\n").animationSpeed, 0.75f);
}

TEST(IslandSettingsKeys, BlocklistLanguageAndDpi) {
    // Entries lose their folder and ".exe", turn to lower case, and are dropped when blank.
    EXPECT_EQ(ParseBlocklist(L"C:\\Apps\\Player.EXE, ,spotify"), (std::vector<std::wstring>{L"player", L"spotify"}));
    // Nothing may be cut down to an empty name: "dir/" has nothing after its slash and ".exe"
    // nothing before its dot, so both stay whole. Other extensions go as well, as "y.com" shows.
    EXPECT_EQ(ParseBlocklist(L"a.exe,dir/,x/y.com,.exe"), (std::vector<std::wstring>{L"a", L"dir/", L"y", L".exe"}));
    struct Case { const wchar_t* language; const wchar_t* locale; int index; };
    // Only an empty value or "auto" asks the locale, and no locale means English, 0. A named
    // language goes by its first two letters, so "french" and "fr-CA" are both 1. One that is too
    // short or unknown gives 0 even where the locale is French.
    const Case cases[] = {{L"", L"de-DE", 3}, {L"AUTO", L"ko-KR", 11}, {L"auto", L"", 0}, {L"f", L"fr-FR", 0},
                          {L"fr-CA", L"", 1}, {L"FR", L"", 1}, {L"french", L"", 1}, {L"xx", L"fr", 0}};
    for (const Case& c : cases) {
        MemoryState state;
        SettingsLoadMemory memory;
        std::wstring ini = std::wstring(L"[Settings]\nModules.Language=") + c.language + L"\n";
        EXPECT_EQ(Load(ini, state, memory, 1.0, c.locale).side.uiLanguageIndex, c.index)
            << std::string(ini.begin(), ini.end());
    }
    MemoryState state;
    SettingsLoadMemory memory;
    // The drawn scale is the user's size times the screen's: 1.25 x 1.5 = 1.875. The size setting
    // itself stays at 1.25.
    auto r = Load(L"[Settings]\nAppearance.SizeScale=1.25\n", state, memory, 1.5);
    EXPECT_FLOAT_EQ(r.settings.scale, 1.875f);
    EXPECT_FLOAT_EQ(r.settings.sizeScale, 1.25f);
    // With the automatic part off, the screen's 1.5 is left out and the user's size is the whole
    // scale.
    r = Load(L"[Settings]\nAppearance.SizeScale=1.25\nAppearance.AutoDpiScale=0\n", state, memory, 1.5);
    EXPECT_FLOAT_EQ(r.settings.scale, 1.25f);
}

TEST(IslandIniText, ReadsLikeTheProfileFunctionsAndDecodesUtf8) {
    // Four rules in one text: keys of another section are ignored, section names match in any
    // case, the first of two equal keys wins although their case differs, and spaces and then
    // quotes around a value are removed.
    const std::string bytes = "; comment\r\n[Other]\r\nModules.WeatherCity=Nope\r\n[settings]\r\n"
                              "  Modules.WeatherCity =  \"S\xC3\xA3o Paulo\"  \r\nmodules.weathercity=Later\r\n"
                              "Themes.FontFamily\r\n[Settings]\r\nAppearance.OffsetX=5\r\n";
    IniSection section = ParseIniSection(DecodeIniBytes(bytes, nullptr), L"Settings");
    EXPECT_EQ(section.Find(L"MODULES.WEATHERCITY").value_or(L"?"), L"S\u00E3o Paulo");
    // A key without "=" counts as present with an empty value; "?" would show that it was not
    // found.
    EXPECT_EQ(section.Find(L"Themes.FontFamily").value_or(L"?"), L"");
    EXPECT_FALSE(section.Find(L"Appearance.OffsetX"));  // a repeated section is not read
    // BOMs, UTF-16 and bytes that are not UTF-8.
    EXPECT_EQ(DecodeIniBytes("\xEF\xBB\xBF" "a=\xC3\xA9", nullptr), L"a=\u00E9");
    // The length is given because UTF-16 text has zero bytes in it, and a plain literal would end
    // at the first. The literal is split after FE so that the "a" is not read as part of the hex
    // number.
    EXPECT_EQ(DecodeIniBytes(std::string("\xFF\xFE" "a\0=\0\xE9\0", 8), nullptr), L"a=\u00E9");
    // A lone E9 is not valid UTF-8, so the bytes go to the converter passed in; its fixed answer
    // shows that it was used.
    EXPECT_EQ(DecodeIniBytes("a=\xE9", [](std::string_view) { return std::wstring(L"ansi"); }), L"ansi");
    // Long values arrive cut as through the system's 8192-character buffer.
    std::wstring longValue(9000, L'x');
    // The buffer's last character is the closing zero, which leaves 8191 of the 9000.
    IniSection cut = ParseIniSection(L"[Settings]\nk=" + longValue, L"Settings");
    EXPECT_EQ(cut.Find(L"k")->size(), 8191u);
}

TEST(IslandStateOverrides, OverridesWithBaseLastUntilTheFileChanges) {
    MemoryState state;
    SettingsLoadMemory memory;
    // An override counts while its base equals the value now in the file. Strip mode has base 0
    // and the file says 0, so the override's 1 wins; the lyrics tab has base 1 against the file's
    // 0, so the file wins and the override is set back to -1.
    state.values = {{L"StripModeOverride", 1}, {L"StripModeOverrideBase", 0},
                    {L"MediaTabLyricsOverride", 1}, {L"MediaTabLyricsOverrideBase", 1}};
    auto s = Load(L"[Settings]\nAppearance.StripMode=0\nModules.MediaTabLyrics=0\n", state, memory).settings;
    EXPECT_TRUE(s.stripMode);
    EXPECT_FALSE(s.mediaTabLyrics);  // base 1 no longer matches the file's 0
    EXPECT_EQ(state.values[L"MediaTabLyricsOverride"], -1);
    // The same state, but the file has moved from 0 to 1 and the base no longer fits. The result
    // is still true, so only the -1 written back shows that the override was dropped.
    s = Load(L"[Settings]\nAppearance.StripMode=1\n", state, memory).settings;
    EXPECT_TRUE(s.stripMode);  // the file's own value now
    EXPECT_EQ(state.values[L"StripModeOverride"], -1);

    // A missing base always differs.
    state.values = {{L"StripModeOverride", 1}};
    EXPECT_FALSE(Load(L"[Settings]\n", state, memory).settings.stripMode);

    // This override is kept without a base: it wins over the file's 1 although none is stored.
    state.values = {{L"ExpandOnHoverOverride", 0}};
    EXPECT_FALSE(Load(L"[Settings]\nBehavior.ExpandOnHover=1\n", state, memory).settings.expandOnHover);
}

TEST(IslandStateOverrides, ShapeChoicesAreForgottenAtEveryStart) {
    MemoryState state;
    state.values = {{L"W11StyleOverride", 1}, {L"NotchStyleOverride", 0}};
    // An empty memory marks the first load of a process, which writes -1 over both stored shapes.
    // The same object then serves the reload below, where the choice has to stay.
    SettingsLoadMemory fresh;
    auto s = Load(L"[Settings]\n", state, fresh).settings;
    EXPECT_FALSE(s.shapeW11);
    EXPECT_EQ(state.values[L"W11StyleOverride"], -1);
    EXPECT_EQ(state.values[L"NotchStyleOverride"], -1);
    // Within the same process a menu choice survives reloads of the same shape.
    state.values[L"W11StyleOverride"] = 1;
    EXPECT_TRUE(Load(L"[Settings]\n", state, fresh).settings.shapeW11);
}

TEST(IslandStateOverrides, ThemeMigrationPresetsAndOpacity) {
    struct Case {
        // What the state store holds before the load; an empty map is an installation that never
        // saved anything.
        std::map<std::wstring, int> state;
        const wchar_t* ini;
        int themeIndex;
        float opacity;
        int colorThemeV2;  // after the load; -2: missing
    };
    // With an empty preset the old ColorTheme is renumbered: 3 becomes 6 and 7 becomes 8. Opacity
    // comes from the stored override first, then from the preset, so graphite gives 0.88 despite
    // the file's 50, while an override of 70 gives 0.70 and one of 20 is raised to 0.35. An
    // unknown preset name writes nothing to the state. A stored theme of 9 is used as 8 but left
    // as 9 in the store.
    const Case cases[] = {
        // The migration shows where no preset is named; a newly seen preset decides otherwise.
        {{{L"ColorTheme", 3}}, L"Themes.ThemePreset=", 6, 0.96f, 6},
        {{{L"ColorTheme", 7}}, L"Themes.ThemePreset=", 8, 0.96f, 8},
        {{{L"ColorTheme", 3}}, L"", 0, 0.96f, 0},
        {{{L"ColorTheme", 3}, {L"ColorThemeV2", 2}}, L"Themes.ThemePreset=obsidian", 0, 0.96f, 0},
        {{}, L"Themes.ThemePreset=graphite\nThemes.PillOpacity=50", 1, 0.88f, 1},
        {{{L"PillOpacityOverride", 70}}, L"Themes.ThemePreset=graphite", 1, 0.70f, 1},
        {{{L"PillOpacityOverride", 20}}, L"", 0, 0.35f, 0},
        {{}, L"Themes.ThemePreset=nosuch", 0, 0.96f, -2},
        {{}, L"Themes.ThemePreset=CUSTOM", 8, 0.96f, 8},
        {{{L"ColorThemeV2", 9}}, L"Themes.ThemePreset=", 8, 0.96f, 9},
        {{}, L"Themes.ThemePreset=Mica", 1, 0.88f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini, c.ini + wcslen(c.ini)));
        MemoryState state;
        state.values = c.state;
        // Fresh for each case, so that the preset counts as newly seen.
        SettingsLoadMemory memory;
        auto s = Load(std::wstring(L"[Settings]\n") + c.ini + L"\n", state, memory).settings;
        EXPECT_EQ(s.themeIndex, c.themeIndex);
        EXPECT_FLOAT_EQ(s.pillOpacity, c.opacity);
        EXPECT_EQ(state.ReadStateInt(L"ColorThemeV2", -2), c.colorThemeV2);
    }
    // A theme chosen in the menu survives reloads while the dock writes the same preset,
    // and gives way to it at the next start.
    MemoryState state;
    SettingsLoadMemory memory;
    // Its settings are not needed: this load makes the memory remember the preset, so that the
    // next one does not take it for new.
    Load(L"[Settings]\nThemes.ThemePreset=obsidian\n", state, memory);
    // Does what a choice in the menu leaves behind. The reload keeps this 3, but with an empty
    // memory the same preset counts as new and puts 0 back.
    state.WriteStateInt(L"ColorThemeV2", 3);
    EXPECT_EQ(Load(L"[Settings]\nThemes.ThemePreset=obsidian\n", state, memory).settings.themeIndex, 3);
    SettingsLoadMemory restarted;
    EXPECT_EQ(Load(L"[Settings]\nThemes.ThemePreset=obsidian\n", state, restarted).settings.themeIndex, 0);
}

TEST(IslandStateOverrides, PresetColoursGiveWayOnlyToRealChoices) {
    struct Case { const wchar_t* line; const wchar_t* want; };
    // A key counts as a choice only if it parses, is not fully transparent and is not one of the
    // known default colours. The first five lines fail that and leave Nord's own background;
    // #102030 passes and replaces it.
    const Case cases[] = {
        {L"", L"#2E3440"},
        {L"Themes.PillBgColor=#08080a", L"#2E3440"},
        {L"Themes.PillBgColor=#0D0D0F", L"#2E3440"},
        {L"Themes.PillBgColor=#00000000", L"#2E3440"},
        {L"Themes.PillBgColor=nope", L"#2E3440"},
        {L"Themes.PillBgColor=#102030", L"#102030"},
    };
    for (const Case& c : cases) {
        std::wstring ini = std::wstring(L"[Settings]\nThemes.ThemePreset=NORD\n") + c.line + L"\n";
        SCOPED_TRACE(std::string(ini.begin(), ini.end()));
        EXPECT_EQ(Load(ini).pillBgColor, Hex(c.want));
    }
    // Custom colours come from the keys alone.
    auto s = Load(L"[Settings]\nThemes.ThemePreset=custom\nThemes.PillBgColor=#0D0D0F\nThemes.TextPrimaryColor=nope\n");
    EXPECT_EQ(s.pillBgColor, Hex(L"#0D0D0F"));
    EXPECT_EQ(s.textPrimaryColor, Hex(L"#FFFFFF"));
}

TEST(IslandColors, ApplyThemePresetKeepsOnlyRealColourChoices) {
    // What the menu's theme items apply: the preset's four colours, each given way to a key
    // that holds a colour of its own.
    IslandSettings s;
    // Works on the settings in place. The background and the secondary text have no key in this
    // text, so they show the plain colours of preset 7.
    ApplyThemePreset(s, 7, Ini(L"[Settings]\nThemes.TextPrimaryColor=#f7f7f7\nThemes.ContourBorderHex=#010203\n"));
    EXPECT_EQ(s.pillBgColor, Hex(L"#F5F6F8"));
    EXPECT_EQ(s.textPrimaryColor, Hex(L"#14161A"));  // a known default keeps the preset's
    EXPECT_EQ(s.textSecondaryColor, Hex(L"#5B6270"));
    EXPECT_EQ(s.contourBorderColor, Hex(L"#010203"));
}

TEST(IslandStateOverrides, LyricsNudgesAddToTheOffsets) {
    MemoryState state;
    // The second nudge is the largest int, to show that the sum is limited too and not just the
    // value from the file.
    state.values = {{L"LyricsNudgeMs", 250}, {L"LyricsNudgeBtMs", 2147483647}};
    SettingsLoadMemory memory;
    auto r = Load(L"[Settings]\nModules.LyricsOffsetMs=2900\nModules.LyricsOffsetBluetoothMs=-100\n", state, memory);
    // The setting stays as written; only the effective value holds the nudge: 2900 + 250 = 3150,
    // cut to 3000. For Bluetooth, -100 + 2147483647 is cut to the same limit.
    EXPECT_EQ(r.settings.lyricsOffsetMs, 2900);
    EXPECT_EQ(r.side.effectiveLyricsOffsetMs, 3000);
    EXPECT_EQ(r.side.effectiveLyricsOffsetBtMs, 3000);
}

TEST(IslandSettingsChanges, OnlyTheWatchedFieldsWakeAnything) {
    IslandSettings a = Load(L"[Settings]\n");
    // Equal settings must report no change, or each reload would wake its listeners for nothing.
    EXPECT_FALSE(CompareSettings(a, a).backdrop);
    auto b = Load(L"[Settings]\nThemes.BackdropTint=56\n");
    EXPECT_TRUE(CompareSettings(a, b).backdrop);
    // Tint intensity differs here, yet none of the four flags may rise: it is not a watched field.
    auto c = Load(L"[Settings]\nThemes.TintIntensity=10\n");
    SettingsChanges none = CompareSettings(a, c);
    EXPECT_FALSE(none.backdrop || none.hotkeys || none.weatherCity || none.capsLock);
    // The city is compared exactly, so a different case alone counts as a change.
    EXPECT_TRUE(CompareSettings(Load(L"[Settings]\nModules.WeatherCity=oslo\n"),
                                Load(L"[Settings]\nModules.WeatherCity=Oslo\n")).weatherCity);
    EXPECT_TRUE(CompareSettings(a, Load(L"[Settings]\nShortcuts.SongIdKey=F1\n")).hotkeys);
    EXPECT_TRUE(CompareSettings(a, Load(L"[Settings]\nModules.CapsLock=0\n")).capsLock);
}

TEST(IslandColors, ParseColorHexForms) {
    // Half of everything, alpha included, so a returned fallback cannot be confused with an opaque
    // colour.
    const IslandColor fb{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ParseColorHex(L"  #4cc9f0\r\n", fb), (IslandColor{76 / 255.f, 201 / 255.f, 240 / 255.f, 1}));
    EXPECT_EQ(ParseColorHex(L"#abc", fb), ParseColorHex(L"#AABBCC", fb));
    EXPECT_EQ(ParseColorHex(L"abc", fb), ParseColorHex(L"#AABBCC", fb));
    // Alpha comes last in the eight-digit form: 80 is red, FF green, then blue and alpha are 0.
    // The four-digit form doubles each digit, so its final 8 becomes 88, which is 136.
    EXPECT_EQ(ParseColorHex(L"80FF0000", fb), (IslandColor{128 / 255.f, 1, 0, 0}));
    EXPECT_EQ(ParseColorHex(L"#f008", fb), (IslandColor{1, 0, 0, 136 / 255.f}));
    // Wrong length, a letter that is not a hex digit, a missing number, a second "#" and blank
    // text each give back the fallback whole, not a partly read colour.
    for (const wchar_t* bad : {L"#12345", L"#12345g", L"#", L"##abc", L"", L"   "}) {
        EXPECT_EQ(ParseColorHex(bad, fb), fb) << std::string(bad, bad + wcslen(bad));
    }
}

TEST(IslandColors, PresetNames) {
    EXPECT_EQ(ThemePresetIndex(L"NORD"), 3);
    EXPECT_EQ(ThemePresetIndex(L"Mica"), 1);
    EXPECT_EQ(ThemePresetIndex(L"cUsToM"), 8);
    // Case is ignored but spaces are not trimmed, so a leading one makes the name unknown, -1.
    EXPECT_EQ(ThemePresetIndex(L" nord"), -1);
    EXPECT_EQ(ThemePresetIndex(L"deep-purple"), 6);
    EXPECT_EQ(ThemePresetIndex(L"oled-black"), 0);
    EXPECT_EQ(ThemePresetIndex(L"midnight-blue"), 2);
}

TEST(IslandColors, AccentContrast) {
    // Lightness as in HSL, halfway between the largest and the smallest channel; the contrast rule
    // works by moving this value.
    auto lightness = [](IslandColor c) {
        return (std::max({c.r, c.g, c.b}) + std::min({c.r, c.g, c.b})) / 2.0;
    };
    IslandColor accent = Hex(L"#4cc9f0");
    // The accent is already light enough for a dark pill and comes back as it was. The small
    // tolerance leaves room for rounding in a conversion to HSL and back.
    IslandColor onDark = EnsureAccentContrast(accent, Hex(L"#08080A"));
    EXPECT_NEAR(onDark.r, accent.r, 1e-3);
    EXPECT_NEAR(onDark.g, accent.g, 1e-3);
    EXPECT_NEAR(onDark.b, accent.b, 1e-3);
    // On a light pill the same accent, about 0.62 light, has to be darkened to 0.40 to stay
    // readable.
    EXPECT_NEAR(lightness(EnsureAccentContrast(accent, Hex(L"#F5F6F8"))), 0.40, 0.005);
    IslandColor black = Hex(L"#000000"), white = Hex(L"#FFFFFF");
    // Worst cases, an accent equal to its background: black is raised to 0.36 and white lowered to
    // 0.58. Neither has a hue, so the channels must stay equal.
    IslandColor grey = EnsureAccentContrast(black, black);
    EXPECT_NEAR(grey.r, 0.36, 0.005);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_NEAR(EnsureAccentContrast(white, white).r, 0.58, 0.005);
    EXPECT_FLOAT_EQ(EnsureAccentContrast(IslandColor{1, 0, 0, 0.25f}, black).a, 0.25f);
    // A negative hue wraps around the circle: -120 + 360 = 240, which is blue.
    EXPECT_EQ(HslToRgb(-120, 1, 0.5, 1), HslToRgb(240, 1, 0.5, 1));
    EXPECT_EQ(HslToRgb(240, 1, 0.5, 1), (IslandColor{0, 0, 1, 1}));
}

TEST(IslandTexts, TranslationTable) {
    EXPECT_STREQ(TranslateTextIn(L"Weather", 1), L"M\u00E9t\u00E9o");
    // Lookup is exact in case and spacing. A text that is not found comes back unchanged, so a
    // mistyped one shows up in English rather than empty.
    EXPECT_STREQ(TranslateTextIn(L"weather", 1), L"weather");
    EXPECT_STREQ(TranslateTextIn(L"Weather ", 1), L"Weather ");
    // Translations have the indices 1 to 11; 0 and anything outside must give the English text
    // without reading past the table.
    for (int i : {0, 12, -1}) EXPECT_STREQ(TranslateTextIn(L"Weather", i), L"Weather");
    // The placeholder may move to where the language needs it, here to the front.
    EXPECT_STREQ(TranslateTextIn(L"Playing from %s", 7), L"%s \u00FCzerinden oynat\u0131l\u0131yor");
    // These five languages use one form for singular and plural, so both keys must hold the same
    // text.
    for (int i : {7, 8, 9, 10, 11}) EXPECT_STREQ(TranslateTextIn(L"item", i), TranslateTextIn(L"items", i));
    EXPECT_STREQ(TranslateTextIn(L"Paused in %s", 11), L"%s\uC5D0\uC11C \uC77C\uC2DC \uC911\uC9C0\uB428");
    for (int i = 1; i <= 11; ++i) {
        EXPECT_STREQ(TranslateTextIn(L"No lyrics found for this track.", i), L"No lyrics found for this track.");
        // The text is used as a format, so a translation that lost its "%s" would drop the name
        // put into it.
        EXPECT_NE(std::wstring(TranslateTextIn(L"Playing from %s", i)).find(L"%s"), std::wstring::npos);
    }
    // The language is a global shared with the other tests in this process, so it is set back to 0
    // at the end.
    UiLanguageIndex = 2;
    EXPECT_STREQ(TranslateText(L"Muted"), L"Silenciado");
    UiLanguageIndex = 0;
    EXPECT_STREQ(TranslateText(L"Muted"), L"Muted");
}

namespace {

// A settings load against island.ini and island-state.ini in a temporary APPDATA, with a
// message window standing in for the island window.
class SettingsLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        // The process id keeps test programs running at the same time out of each other's folder.
        root_ = std::filesystem::path(base) / (L"velmoran-load-" + std::to_wstring(GetCurrentProcessId()));
        std::filesystem::create_directories(root_ / L"Velmoran");
        // Must come before a load, since this variable leads it to the temporary folder instead of
        // the user's real settings.
        SetEnvironmentVariableW(L"APPDATA", root_.c_str());
        // A message-only window is never shown but still has a queue. It belongs to the test's
        // thread, so messages posted to it wait there until Load() collects them.
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        IslandWindow = window_;
        // Resets itself: the wait in Load() that sees the signal also clears it, so one load's
        // wake is not reported again by the next.
        WeatherWakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override {
        // The shared handle is cleared before the window goes, so nothing can post to a window
        // that no longer exists.
        IslandWindow = nullptr;
        DestroyWindow(window_);
        CloseHandle(WeatherWakeEvent);
        WeatherWakeEvent = nullptr;
        {
            std::lock_guard guard(SettingsMutex);
            // A load is compared with the settings published before it. Back at the defaults, the
            // next test does not start from this one's values.
            PublishedSettings() = IslandSettings{};
        }
        std::error_code ec;
        // With an error code the removal does not throw, so a file still held open cannot fail the
        // test during cleanup.
        std::filesystem::remove_all(root_, ec);
    }
    void Write(const std::string& keys) {
        // Replaces the whole file. Binary mode keeps "\r\n" from being written as "\r\r\n", and
        // the temporary stream closes at the end of the statement, so the text is on disk before
        // the next load.
        std::ofstream(root_ / L"Velmoran" / L"island.ini", std::ios::binary) << "[Settings]\r\n" << keys;
    }
    // Loads and reports what the load woke.
    struct Woken {
        bool weather = false, hotkeys = false, backdrop = false;
    };
    Woken Load() {
        LoadIslandSettings();
        Woken w;
        // A timeout of zero only asks; the signal must have been set before LoadIslandSettings
        // returned.
        w.weather = WaitForSingleObject(WeatherWakeEvent, 0) == WAIT_OBJECT_0;
        MSG msg;
        // Empties the queue, other messages included, so a later call reports only what its own
        // load posted.
        while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_ISLAND_HOTKEYS) w.hotkeys = true;
            if (msg.message == WM_ISLAND_BACKDROP) w.backdrop = true;
        }
        return w;
    }
    std::wstring StateValue(const wchar_t* key) {
        wchar_t buf[32] = {};
        // Reads the file itself, not the program's variables. A missing key gives an empty text,
        // so an expected "0" proves that the value was written.
        GetPrivateProfileStringW(L"State", key, L"", buf, 32, (root_ / L"Velmoran" / L"island-state.ini").c_str());
        return buf;
    }

    std::filesystem::path root_;
    HWND window_ = nullptr;
};

}  // namespace

TEST_F(SettingsLoadTest, ReloadWakesOnlyWhatChanged) {
    const std::string base = "Modules.WeatherCity=Paris\r\nThemes.BackdropTint=55\r\nBehavior.AutoHideIdleSeconds=5\r\n";
    Write(base);
    // The result is ignored: compared with the defaults, this first load may well report changes.
    // It only sets the starting point for the next.
    Load();
    // Unchanged: nothing is woken, but the frame repaints and the pinned view is let go.
    RepaintFlag = false;
    // Flag and file are both set to pinned first, so the checks below can only pass if the load
    // cleared the two of them.
    PinnedExpandedFlag = true;
    WritePrivateProfileStringW(L"State", L"PinnedExpanded", L"1", (root_ / L"Velmoran" / L"island-state.ini").c_str());
    Woken w = Load();
    EXPECT_FALSE(w.weather || w.hotkeys || w.backdrop);
    EXPECT_TRUE(RepaintFlag);
    EXPECT_FALSE(PinnedExpandedFlag);
    EXPECT_EQ(StateValue(L"PinnedExpanded"), L"0");

    Write("Modules.WeatherCity=paris\r\nThemes.BackdropTint=55\r\nBehavior.AutoHideIdleSeconds=5\r\n");
    w = Load();
    EXPECT_TRUE(w.weather);  // a change of case is a change
    EXPECT_FALSE(w.backdrop);
    // The base spells the city "Paris" again after "paris", which is why the weather wakes here
    // although only the tint intensity was added.
    Write(base + "Themes.TintIntensity=10\r\n");
    w = Load();
    EXPECT_TRUE(w.weather);
    EXPECT_FALSE(w.backdrop || w.hotkeys);
    Write(base + "Themes.TintIntensity=10\r\nThemes.BackdropTint=56\r\n");
    EXPECT_FALSE(Load().backdrop);  // the first value of a key counts, as in the system's reader
    Write("Modules.WeatherCity=Paris\r\nThemes.BackdropTint=56\r\nBehavior.AutoHideIdleSeconds=5\r\n");
    EXPECT_TRUE(Load().backdrop);
    Write("Modules.WeatherCity=Paris\r\nThemes.BackdropTint=56\r\nBehavior.AutoHideIdleSeconds=5\r\nShortcuts.SongIdKey=F5\r\n");
    EXPECT_TRUE(Load().hotkeys);
}

TEST_F(SettingsLoadTest, LoadsEndSwitchedOffActivitiesAndBringTheIslandBack) {
    Write("Behavior.AutoHideIdleSeconds=-1\r\n");
    Load();
    {
        // The lock ends with this block, before the next load, which has to change the same state.
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().volume.active = true;
    }
    // Hidden after idle time: turning "unhide on hover" on brings it back for 6 s.
    Write("Behavior.AutoHideIdleSeconds=-1\r\nBehavior.UnhideOnHover=0\r\n");
    Load();
    // Set by hand in place of waiting for the idle time. The reload that follows has the same
    // file, so "unhide on hover" does not change from off to on.
    AutoHiddenFlag = true;
    Load();
    EXPECT_TRUE(AutoHiddenFlag);  // still off: stays hidden
    // Leaving UnhideOnHover out turns it back on by its default, and the same load switches the
    // volume module off.
    Write("Behavior.AutoHideIdleSeconds=-1\r\nModules.Volume=0\r\n");
    // Taken before the load, so the lower bound of 6 seconds holds however long the load takes.
    const double before = SecondsSinceStart();
    Load();
    EXPECT_FALSE(AutoHiddenFlag);
    EXPECT_GE(VisibleUntil.load(), before + 6);
    EXPECT_EQ(StateValue(L"ManuallyHidden"), L"0");
    std::lock_guard guard(LiveStateMutex);
    // The activity was running when its module was switched off; the load must end it rather than
    // leave its banner up.
    EXPECT_FALSE(SharedLiveState().volume.active);
}
