/*
 * Builds the island's complete settings from the file's key texts, and compares two such sets to
 * tell which groups differ. Choices stored in the state store take precedence over some file
 * values, and `memory` holds the last seen shape and theme names so that an edit of the file can
 * be told from a plain reload. Values are resolved in one pass whose order matters: the position
 * comes before the shape, and the pill opacity before the theme that may replace it.
 * ApplyThemePreset fills in the four theme colours.
 */
#include "settings/island_settings.h"

#include <algorithm>
#include <cmath>

namespace {

// Brings a switch to exactly 0 or 1 so that it can be compared with a stored base value.
int Bit(int v) { return v != 0 ? 1 : 0; }

// "ColorTheme" of the older layout to "ColorThemeV2".
int MigratedTheme(int old) {
    static constexpr int kMap[] = {0, 1, 2, 6, 1};
    return old <= 4 ? kMap[old] : 8;
}

}  // namespace

// Loading is not read-only: it can clear stored overrides and write "ColorThemeV2". The caller has
// to pass the same `memory` on each load, or every load would look like a change of shape and
// theme. The callbacks in `context` may be unset.
SettingsLoadResult BuildIslandSettings(const SettingsReader& ini, IslandStateStore& state,
                                       SettingsLoadMemory& memory, const SettingsLoadContext& context) {
    SettingsLoadResult result;
    IslandSettings& s = result.settings;
    SettingsSideValues& side = result.side;
    auto sw = [&](std::wstring_view key) { return ParseSwitch(ini.Read(key)); };

    s.position = ParsePosition(ini.Read(L"Appearance.Position"));

    s.sizeScale = ParseSizeScale(ini.Read(L"Appearance.SizeScale"));
    s.targetMonitor = ParseTargetMonitor(ini.Read(L"Appearance.TargetMonitor"));
    s.autoDpiScale = sw(L"Appearance.AutoDpiScale");
    double factor = 1.0;
    if (s.autoDpiScale && context.dpiFactor) factor = context.dpiFactor(s.targetMonitor);
    // Needs sizeScale and targetMonitor from above. A monitor factor of 1.5 and a size of 1.2 give
    // 1.8; with automatic scaling off, or no callback, the size counts alone.
    s.scale = s.autoDpiScale ? float(factor * s.sizeScale) : s.sizeScale;

    s.fontFamily = ParseFontFamily(ini.ReadWithAliases(L"Themes.FontFamily", L"Appearance.FontFamily"));
    s.accentColorMode = ParseAccentColorMode(ini.Read(L"Themes.AccentColorMode"));
    // The inner call turns the default text into a colour, which the outer one returns when the
    // key holds no valid colour. The other colour keys below follow the same pattern.
    s.customAccent = ParseColorHex(ini.Read(L"Themes.CustomAccentHex"), ParseColorHex(L"#4cc9f0", {}));
    s.calendarAccent = ParseCalendarAccent(
        ini.ReadWithAliases(L"Themes.CalendarAccent", L"CalendarWeather.CalendarAccent", L"Modules.CalendarAccent"));
    s.targetFps = ParseTargetFps(ini.ReadWithAliases(L"Animations.TargetFPS", L"Appearance.TargetFPS"));
    s.animationStyle = ParseAnimationStyle(ini.ReadWithAliases(L"Animations.AnimationStyle", L"Appearance.AnimationStyle"));
    s.progressStyle = ParseProgressStyle(ini.Read(L"Appearance.ProgressStyle"));
    s.spectrumStyle = ParseSpectrumStyle(ini.Read(L"Appearance.SpectrumStyle"));
    side.spectrumBandsWanted = s.spectrumStyle == 1 || s.spectrumStyle == 2;
    s.expandedMediaTransitions = sw(L"Animations.ExpandedMediaTransitions");
    s.pillCoverSpin = sw(L"Animations.PillCoverSpin");
    s.animationSpeed = ParseAnimationSpeed(
        ini.ReadWithAliases(L"Animations.AnimationSpeed", L"Appearance.AnimationSpeed", L"Behavior.AnimationSpeed"));

    s.media = sw(L"Modules.Media");
    s.mediaAutoExpand = sw(L"Modules.MediaAutoExpand");
    s.volume = sw(L"Modules.Volume");
    s.brightness = sw(L"Modules.Brightness");
    s.clipboard = sw(L"Modules.Clipboard");
    s.statusCountdownProgress = sw(L"Modules.StatusCountdownProgress");
    s.battery = sw(L"Modules.Battery");
    s.progress = sw(L"Modules.Progress");
    s.capsLock = sw(L"Modules.CapsLock");
    s.timerModule = sw(L"Modules.TimerModule");
    s.hideShowHotkeyEnabled = sw(L"Shortcuts.HideShowHotkeyEnabled");

    s.hideShowModifiers = ParseModifiers(ini.Read(L"Shortcuts.HideShowModifiers"));
    s.hideShowKey = ParseHideShowKey(ini.Read(L"Shortcuts.HideShowKey"));
    s.quickLookup = sw(L"Modules.QuickLookup");
    s.lookupModifiers = ParseModifiers(ini.Read(L"Shortcuts.LookupModifiers"));
    s.lookupKey = ParseLookupKey(ini.Read(L"Shortcuts.LookupKey"));
    s.songIdModifiers = ParseModifiers(ini.Read(L"Shortcuts.SongIdModifiers"));
    s.songIdKey = ParseSongIdKey(ini.Read(L"Shortcuts.SongIdKey"));
    s.songRecognition = sw(L"Modules.SongRecognition");
    // Every text other than "mic", an empty one included, leaves the microphone off as the source.
    s.songRecognitionFromMic = EqualsIgnoreCase(ini.Read(L"Modules.SongRecognitionSource"), L"mic");
    s.songRecognitionSeconds = ParseSongRecognitionSeconds(ini.Read(L"Modules.SongRecognitionSeconds"));
    s.bluetoothIndicator = sw(L"Modules.BluetoothIndicator");
    s.bluetoothShowBattery = sw(L"Modules.BluetoothShowBattery");
    s.doNotDisturbIndicator = sw(L"Modules.DoNotDisturbIndicator");
    s.notificationRespectDnd = sw(L"Modules.NotificationRespectDnD");
    s.notifications = sw(L"Velmoran.Notifications");
    s.notificationFlash = sw(L"Velmoran.NotificationFlash");
    s.reducedMotion = sw(L"Velmoran.ReducedMotion");
    s.backdropMaterial = ParseBackdropMaterial(ini.Read(L"Themes.BackdropMaterial"));
    s.backdropTint = ParsePercent(ini.Read(L"Themes.BackdropTint"), 0, 1);
    s.backdropFillOpacity = ParsePercent(ini.Read(L"Themes.BackdropFillOpacity"), 0, 1);
    s.materialDepth = sw(L"Themes.MaterialDepth");
    s.dropShadow = sw(L"Themes.DropShadow");
    s.accentBloom = ParsePercent(ini.Read(L"Themes.AccentBloom"), 0, 2);
    s.textScale = ParsePercent(ini.Read(L"Themes.TextScale"), 0.7f, 1.6f);
    s.showSeconds = sw(L"Modules.ShowSeconds");
    {
        // There are three outcomes: "24h" sets the first flag, empty or "system" sets the second,
        // and any other text sets neither. While the clock follows the system, clock24h is false
        // whatever the system uses.
        std::wstring clock = LowerText(ini.Read(L"Modules.ClockFormat"));
        s.clock24h = clock == L"24h";
        s.clockFollowsSystem = clock.empty() || clock == L"system";
    }
    s.dateFormat = ini.Read(L"Modules.DateFormat");
    s.dateFirst = sw(L"Modules.DateFirst");
    s.firstDayOfWeek = ParseFirstDayOfWeek(ini.Read(L"Modules.FirstDayOfWeek"));
    s.mediaPillClock = sw(L"Modules.MediaPillClock");
    s.language = ini.Read(L"Modules.Language");
    // Must come before the language index, which asks for the system's locale name just in the
    // "auto" case.
    if (s.language.empty()) s.language = L"auto";
    side.uiLanguageIndex = LanguageIndex(
        s.language, EqualsIgnoreCase(s.language, L"auto") && context.localeName ? context.localeName() : L"");
    s.fileTray = sw(L"Modules.FileTrayModule");
    s.fileTrayMaxItems = ParseFileTrayMaxItems(ini.Read(L"Modules.FileTrayMaxItems"));
    s.fileTrayPersist = sw(L"Modules.FileTrayPersist");
    {
        // "scroll" gives scrolling alone and "both" gives the two together. Any other text, an
        // empty one included, gives the pager alone.
        std::wstring nav = LowerText(ini.Read(L"Modules.FileTrayNavigation"));
        s.fileTrayPager = nav != L"scroll";
        s.fileTrayScroll = nav == L"scroll" || nav == L"both";
    }
    s.mediaExpandBlocklist = ParseBlocklist(ini.Read(L"Modules.MediaExpandBlocklist"));
    s.gameOverlayShowFps = sw(L"Modules.GameOverlayShowFps");
    s.gameOverlayShowCpu = sw(L"Modules.GameOverlayShowCpu");
    s.gameOverlayShowGpu = sw(L"Modules.GameOverlayShowGpu");
    s.gameOverlayShowRam = sw(L"Modules.GameOverlayShowRam");
    s.gameOverlayShowDisk = sw(L"Modules.GameOverlayShowDisk");
    s.gameOverlayCompact = sw(L"Modules.GameOverlayCompact");
    s.tintIntensity = ParsePercent(ini.Read(L"Themes.TintIntensity"), 0, 1);

    // Opacity and the stored choices.
    const int opacityKey = WToi(ini.Read(L"Themes.PillOpacity"));
    side.pillOpacityOverride = state.ReadStateInt(L"PillOpacityOverride", -1);
    side.gameOverlayPinned = state.ReadStateInt(L"GameOverlayPinned", 0) != 0;
    const int percent = side.pillOpacityOverride >= 0 ? side.pillOpacityOverride : opacityKey;
    s.pillOpacity = std::clamp(float(percent) / 100.0f, 0.35f, 1.0f);
    s.gameOverlay = sw(L"Modules.GameOverlay");
    s.showMetricText = sw(L"Modules.ShowMetricText");
    s.weather = sw(L"Modules.Weather");
    s.pillWeather = sw(L"Velmoran.PillWeather");
    s.weatherCity = ini.ReadWithAliases(L"Modules.WeatherCity", L"Weather.WeatherCity", L"CalendarWeather.WeatherCity");
    s.weatherFahrenheit = sw(L"Modules.WeatherFahrenheit");
    s.lyrics = sw(L"Modules.Lyrics");
    s.lyricsVisualizer = sw(L"Modules.LyricsVisualizer");
    s.karaokeLyrics = sw(L"Modules.KaraokeLyrics");
    s.karaokeLetterGlow = sw(L"Modules.KaraokeLetterGlow");
    s.lyricsNeighborLinesVisible = sw(L"Modules.LyricsNeighborLinesVisible");
    s.lyricsOffsetMs = ParseLyricsOffset(ini.Read(L"Modules.LyricsOffsetMs"));
    s.lyricsOffsetBluetoothMs = ParseLyricsOffset(ini.Read(L"Modules.LyricsOffsetBluetoothMs"));
    {
        // 64-bit sums: a nudge written by hand may be anything.
        long long nudge = state.ReadStateInt(L"LyricsNudgeMs", 0);
        long long nudgeBt = state.ReadStateInt(L"LyricsNudgeBtMs", 0);
        // The file's offset stays untouched in `s`, and the sum goes to the side values: an offset
        // of 2800 with a nudge of 500 gives 3000.
        side.effectiveLyricsOffsetMs = int(std::clamp<long long>(s.lyricsOffsetMs + nudge, -3000, 3000));
        side.effectiveLyricsOffsetBtMs = int(std::clamp<long long>(s.lyricsOffsetBluetoothMs + nudgeBt, -3000, 3000));
    }
    s.lyricsCache = sw(L"Modules.LyricsCache");
    s.lyricsCacheMaxMb = ParseLyricsCacheMaxMb(ini.Read(L"Modules.LyricsCacheMaxMB"));
    s.autoHideIdleSeconds =
        WToi(ini.ReadWithAliases(L"Behavior.AutoHideIdleSeconds", L"Appearance.AutoHideIdleSeconds"));
    s.unhideOnHover = sw(L"Behavior.UnhideOnHover");
    s.alwaysOnTop = sw(L"Behavior.AlwaysOnTop");
    {
        // -1 falls back to the file, 0 is off and other values from 1 up are on. This override has
        // no base value, so a later edit of the file's key does not end it, unlike those resolved
        // by overrideWithBase.
        int over = state.ReadStateInt(L"ExpandOnHoverOverride", -1);
        s.expandOnHover = over >= 0 ? over != 0 : sw(L"Behavior.ExpandOnHover");
    }
    s.collapsedLyrics = state.ReadStateInt(L"CollapsedLyrics", 0) != 0;
    s.lyricsPinnedFirst = state.ReadStateInt(L"LyricsPinnedFirst", 0) != 0;
    // An override made from the menu lasts until the dock writes another value for its key.
    auto overrideWithBase = [&](std::wstring_view overrideKey, std::wstring_view baseKey, bool fileValue) {
        int over = state.ReadStateInt(overrideKey, -1);
        // The base is the file's value at the time the override was made, and whoever stores an
        // override must store it as well: a missing base reads as -1, matches neither 0 nor 1, and
        // the override is dropped. With override 1 and base 0, the switch stays on while the file
        // says 0; once the file says 1, the override is cleared and the file decides again.
        if (over >= 0 && state.ReadStateInt(baseKey, -1) != Bit(fileValue)) {
            state.WriteStateInt(overrideKey, -1);
            over = -1;
        }
        return over >= 0 ? over != 0 : fileValue;
    };
    s.mediaTabLyrics = overrideWithBase(L"MediaTabLyricsOverride", L"MediaTabLyricsOverrideBase", sw(L"Modules.MediaTabLyrics"));
    s.offsetX = WToi(ini.Read(L"Appearance.OffsetX"));
    s.offsetY = WToi(ini.Read(L"Appearance.OffsetY"));
    s.separateExpandedOffsetY = sw(L"Appearance.SeparateExpandedOffsetY");
    s.offsetYExpanded = WToi(ini.Read(L"Appearance.OffsetYExpanded"));

    // Shape: the menu's choice lasts until the file's shape changes (and so until a restart).
    {
        std::wstring shape = ini.Read(L"Appearance.ShapeStyle");
        // An empty key changes nothing, so a missing line does not end the menu's choice. The
        // clearing has to happen before the overrides are read below, or the old choice would last
        // one more load. The comparison is by exact text, so a change of case counts as a new
        // shape.
        if (!shape.empty() && shape != memory.lastSeenShapeStyle) {
            memory.lastSeenShapeStyle = shape;
            state.WriteStateInt(L"W11StyleOverride", -1);
            state.WriteStateInt(L"NotchStyleOverride", -1);
        }
        std::wstring lower = LowerText(shape);
        int w11 = state.ReadStateInt(L"W11StyleOverride", -1);
        int notch = state.ReadStateInt(L"NotchStyleOverride", -1);
        s.shapeW11 = w11 >= 0 ? w11 != 0 : lower == L"w11";
        // Positions from 3 up never get the notch, even when the stored override asks for it.
        const bool bottom = s.position >= 3;
        s.shapeNotch = !bottom && (notch >= 0 ? notch != 0 : lower == L"notch");
    }
    s.stripMode = overrideWithBase(L"StripModeOverride", L"StripModeOverrideBase", sw(L"Appearance.StripMode"));
    s.stripSensitivity = ParseStripSensitivity(ini.Read(L"Appearance.StripSensitivity"));

    // Theme.
    {
        const std::wstring preset = ini.Read(L"Themes.ThemePreset");
        // Runs while the newer key is absent and leaves "ColorTheme" as it is. It comes before the
        // check of the file's preset so that a newly seen name in the file replaces the migrated
        // number.
        if (state.ReadStateInt(L"ColorThemeV2", -1) < 0) {
            int old = state.ReadStateInt(L"ColorTheme", -1);
            if (old >= 0) state.WriteStateInt(L"ColorThemeV2", MigratedTheme(old));
        }
        if (!preset.empty() && preset != memory.lastSeenThemePreset) {
            memory.lastSeenThemePreset = preset;
            // "custom" gives 8, which is stored like a preset. An unknown name is remembered as
            // seen but leaves the stored theme alone.
            int index = ThemePresetIndex(preset);
            if (index >= 0) state.WriteStateInt(L"ColorThemeV2", index);
        }
        // Read again because either step above may have written it. A stored 0 to 7 is a preset,
        // and 8 or more means custom. With nothing stored, the name in the file decides, and an
        // unknown or empty name gives preset 0.
        const int v = state.ReadStateInt(L"ColorThemeV2", -1);
        int presetIndex = -1;
        if (v >= 0 && v <= 7) presetIndex = v;
        else if (v < 0 && !EqualsIgnoreCase(preset, L"custom")) {
            presetIndex = ThemePresetIndex(preset);
            if (presetIndex < 0 || presetIndex > 7) presetIndex = 0;
        }
        if (presetIndex >= 0) {
            s.themeIndex = presetIndex;
            ApplyThemePreset(s, presetIndex, ini);
        } else {
            // The custom theme takes the file's colours as they stand, even where they equal a
            // default. The fallbacks are the colours of preset 0.
            s.themeIndex = kCustomThemeIndex;
            s.pillBgColor = ParseColorHex(ini.Read(L"Themes.PillBgColor"), ParseColorHex(L"#08080A", {}));
            s.textPrimaryColor = ParseColorHex(ini.Read(L"Themes.TextPrimaryColor"), ParseColorHex(L"#FFFFFF", {}));
            s.textSecondaryColor = ParseColorHex(ini.Read(L"Themes.TextSecondaryColor"), ParseColorHex(L"#9B9BA5", {}));
            s.contourBorderColor = ParseColorHex(ini.Read(L"Themes.ContourBorderHex"), ParseColorHex(L"#1E1E22", {}));
        }
        // Theme 1 brings its own opacity, so "Themes.PillOpacity" has no effect under it; a stored
        // override still wins. This must stay after both the opacity and the theme index are set.
        if (side.pillOpacityOverride < 0 && s.themeIndex == 1) s.pillOpacity = 0.88f;
    }

    s.borderMergedMode = sw(L"Appearance.BorderMergedMode");
    s.autoHideFullscreen = sw(L"Behavior.AutoHideFullscreen");
    s.hardwareMonitor = sw(L"Modules.HardwareMonitorModule");
    s.contourBorderMode = ParseContourBorderMode(ini.Read(L"Themes.ContourBorderMode"));
    // Mode 2 is the one that turns the border off.
    s.contourBorderOn = s.contourBorderMode != 2;
    s.clockAccentGlow = sw(L"Themes.ClockAccentGlow");

    s.privacyDots = sw(L"Indicators.PrivacyDots");
    s.privacyDotsMic = sw(L"Indicators.PrivacyDotsMic");
    s.privacyDotsCam = sw(L"Indicators.PrivacyDotsCam");
    s.micDotColor = ParseColorHex(
        ini.ReadWithAliases(L"Indicators.PrivacyDotsMicHex", L"Indicators.MicDotHex", L"Modules.PrivacyDotsMicHex"),
        ParseColorHex(L"#FF9500", {}));
    s.camDotColor = ParseColorHex(
        ini.ReadWithAliases(L"Indicators.PrivacyDotsCamHex", L"Indicators.CamDotHex", L"Modules.PrivacyDotsCamHex"),
        ParseColorHex(L"#34C759", {}));
    return result;
}

// Sets the four colours and nothing else, so the caller has to set themeIndex itself. A file
// colour that equals one of the listed defaults counts as not chosen: with "#0D0D0F" in the file,
// the preset "nord" still gives a pill of #2E3440. A different colour, such as "#102030", is kept
// under every preset.
void ApplyThemePreset(IslandSettings& s, int index, const SettingsReader& ini) {
    const ThemePreset& p = ThemePresetAt(index);
    // The lists hold the values that count as untouched. A default missing from its list would be
    // taken for the user's own colour and would block the preset's.
    s.pillBgColor = ResolveThemeColor(ini.Read(L"Themes.PillBgColor"), {L"#08080A", L"#0D0D0F"},
                                      ParseColorHex(p.pillBg, {}));
    s.textPrimaryColor = ResolveThemeColor(ini.Read(L"Themes.TextPrimaryColor"), {L"#FFFFFF", L"#F7F7F7"},
                                           ParseColorHex(p.textPrimary, {}));
    s.textSecondaryColor = ResolveThemeColor(ini.Read(L"Themes.TextSecondaryColor"),
                                             {L"#9B9BA5", L"#B0B0B8", L"#888888"}, ParseColorHex(p.textSecondary, {}));
    s.contourBorderColor = ResolveThemeColor(ini.Read(L"Themes.ContourBorderHex"), {L"#1E1E22", L"#333338"},
                                             ParseColorHex(p.contourBorder, {}));
}

// Reports just the groups below; a difference in any other setting leaves all flags as they were.
// A new shortcut setting has to be added to the hotkeys test, or changing it would go unnoticed
// here. Swapping `a` and `b` gives the same result.
SettingsChanges CompareSettings(const IslandSettings& a, const IslandSettings& b) {
    SettingsChanges c;
    c.weatherCity = a.weatherCity != b.weatherCity;
    c.hotkeys = a.hideShowHotkeyEnabled != b.hideShowHotkeyEnabled || a.hideShowModifiers != b.hideShowModifiers ||
                a.hideShowKey != b.hideShowKey || a.quickLookup != b.quickLookup ||
                a.lookupModifiers != b.lookupModifiers || a.lookupKey != b.lookupKey ||
                a.songRecognition != b.songRecognition || a.songIdModifiers != b.songIdModifiers ||
                a.songIdKey != b.songIdKey;
    // alwaysOnTop counts as a change of the backdrop too. The tolerance of 0.001 keeps float
    // rounding from looking like a change, while a step of one percent, 0.01, is well above it.
    c.backdrop = a.backdropMaterial != b.backdropMaterial || a.alwaysOnTop != b.alwaysOnTop ||
                 std::fabs(a.backdropTint - b.backdropTint) > 0.001f ||
                 std::fabs(a.backdropFillOpacity - b.backdropFillOpacity) > 0.001f;
    c.capsLock = a.capsLock != b.capsLock;
    return c;
}
