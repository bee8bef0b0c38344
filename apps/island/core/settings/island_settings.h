#pragma once
// IslandSettings: every island.ini key in parsed form, with the choices of island-state.ini
// laid over it, and how one load builds it (pure; publication is in settings_load_win.cpp).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/colors.h"
#include "settings/settings_keys.h"

struct IslandSettings {
    int position = 0;
    int targetMonitor = 0;
    int offsetX = 0, offsetY = 0;
    bool separateExpandedOffsetY = false;
    int offsetYExpanded = 0;
    float scale = 1.0f;
    float sizeScale = 1.0f;
    std::wstring fontFamily;
    int accentColorMode = 0;
    IslandColor customAccent = ParseColorHex(L"#4cc9f0", {});
    int targetFps = 0;
    int animationStyle = 1, progressStyle = 0, spectrumStyle = 0;
    bool expandedMediaTransitions = false, pillCoverSpin = false;
    float animationSpeed = 1.0f;
    bool media = true, mediaAutoExpand = false, clipboard = true, statusCountdownProgress = false;
    bool battery = true, progress = true, volume = true, brightness = true;
    int calendarAccent = 1;
    bool privacyDots = true, privacyDotsMic = true, privacyDotsCam = true;
    bool capsLock = true, timerModule = true;
    bool hideShowHotkeyEnabled = true;
    std::uint32_t hideShowModifiers = 0x4003, hideShowKey = 0x44;
    bool quickLookup = false;
    std::uint32_t lookupModifiers = 0x4003, lookupKey = 0x20;
    bool songRecognition = true;
    bool songRecognitionFromMic = false;
    int songRecognitionSeconds = 8;
    std::uint32_t songIdModifiers = 0x4003, songIdKey = 0x52;
    bool bluetoothIndicator = true, bluetoothShowBattery = true;
    IslandColor micDotColor = ParseColorHex(L"#FF9500", {});
    IslandColor camDotColor = ParseColorHex(L"#34C759", {});
    float tintIntensity = 0.72f;
    float pillOpacity = 0.96f;
    bool gameOverlay = false, showMetricText = false, weather = true, pillWeather = true;
    std::wstring weatherCity;
    bool weatherFahrenheit = false, lyrics = false, lyricsVisualizer = true, karaokeLyrics = true;
    bool karaokeLetterGlow = true, lyricsNeighborLinesVisible = false;
    int lyricsOffsetMs = 0, lyricsOffsetBluetoothMs = 0;
    bool collapsedLyrics = false, lyricsPinnedFirst = false;
    bool lyricsCache = true;
    int lyricsCacheMaxMb = 25;
    bool mediaTabLyrics = false;
    int autoHideIdleSeconds = 0;
    bool autoHideFullscreen = true, borderMergedMode = false, unhideOnHover = true, alwaysOnTop = true;
    bool expandOnHover = true;
    bool autoDpiScale = true;
    bool shapeW11 = false, shapeNotch = false;
    bool stripMode = false;
    int stripSensitivity = 2;
    int themeIndex = 0;
    IslandColor pillBgColor = ParseColorHex(L"#08080A", {});
    IslandColor textPrimaryColor = ParseColorHex(L"#FFFFFF", {});
    IslandColor textSecondaryColor = ParseColorHex(L"#9B9BA5", {});
    int contourBorderMode = 0;
    bool contourBorderOn = true;
    IslandColor contourBorderColor = ParseColorHex(L"#1E1E22", {});
    bool clockAccentGlow = true;
    bool hardwareMonitor = true, doNotDisturbIndicator = true, notificationRespectDnd = true;
    bool notifications = true, notificationFlash = true, reducedMotion = false;
    bool materialDepth = true, dropShadow = true;
    float accentBloom = 1.0f, textScale = 1.0f;
    int backdropMaterial = 0;
    float backdropTint = 0.55f, backdropFillOpacity = 0.45f;
    bool showSeconds = false;
    bool clock24h = false;
    bool clockFollowsSystem = true;
    std::wstring dateFormat;
    bool mediaPillClock = true, dateFirst = false;
    int firstDayOfWeek = -1;
    std::wstring language = L"auto";
    bool fileTray = false;
    int fileTrayMaxItems = 10;
    bool fileTrayPersist = true;
    bool fileTrayPager = true, fileTrayScroll = false;
    std::vector<std::wstring> mediaExpandBlocklist;
    bool gameOverlayShowFps = true, gameOverlayShowCpu = true, gameOverlayShowGpu = true;
    bool gameOverlayShowRam = true, gameOverlayShowDisk = true, gameOverlayCompact = false;

    bool operator==(const IslandSettings&) const = default;
};

// island-state.ini: the island's own choices, one signed integer per key.
class IslandStateStore {
public:
    virtual ~IslandStateStore() = default;
    virtual int ReadStateInt(std::wstring_view key, int fallback) = 0;
    virtual void WriteStateInt(std::wstring_view key, int value) = 0;
};

// What lives from one load to the next for the life of the process.
struct SettingsLoadMemory {
    std::wstring lastSeenShapeStyle;
    std::wstring lastSeenThemePreset;
};

// Values a load publishes beside the record.
struct SettingsSideValues {
    int uiLanguageIndex = 0;
    int effectiveLyricsOffsetMs = 0;
    int effectiveLyricsOffsetBtMs = 0;
    int pillOpacityOverride = -1;
    bool gameOverlayPinned = false;
    bool spectrumBandsWanted = false;
};

struct SettingsLoadContext {
    // Horizontal DPI / 96 of the monitor with that index; 1 when unknown.
    std::function<double(int targetMonitor)> dpiFactor;
    // The user's default locale name ("fr-CA"); empty when it cannot be read.
    std::function<std::wstring()> localeName;
};

struct SettingsLoadResult {
    IslandSettings settings;
    SettingsSideValues side;
};

// Steps 1 to 9 and 11 of a load: every key, the state file's overrides and migrations.
SettingsLoadResult BuildIslandSettings(const SettingsReader& ini, IslandStateStore& state,
                                       SettingsLoadMemory& memory, const SettingsLoadContext& context);

// Sets the four theme colours of preset `index` (0..7), each replaced by its colour key of
// `ini` when that holds a real choice (a valid colour other than the key's known defaults).
void ApplyThemePreset(IslandSettings& settings, int index, const SettingsReader& ini);

// What a new record changes for the threads that must react.
struct SettingsChanges {
    bool weatherCity = false;
    bool hotkeys = false;
    bool backdrop = false;
    bool capsLock = false;
};
SettingsChanges CompareSettings(const IslandSettings& published, const IslandSettings& next);
