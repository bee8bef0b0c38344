#pragma once
// The island's context menu as a pure list of items, the command each id carries out, and the
// media source items (a thin layer in island_menu_win.cpp makes popups of them).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MenuItem {
    int id = 0;  // 0 for separators and submenus
    std::wstring text;
    bool grey = false, check = false, radio = false, separator = false, submenu = false;
    std::vector<MenuItem> items;  // a submenu's items
};

struct MediaSourceEntry {
    std::wstring appId, name;
};
using MediaSourceMenu = std::vector<MediaSourceEntry>;

// What the menu is built from, read by the caller under the right locks.
struct IslandMenuInputs {
    bool manuallyHidden = false, gameOverlayPinned = false;
    int pillOpacityOverride = -1;
    bool timerActive = false, timerRunning = false;
    int trayCount = 0;
    bool lyricsCache = true;
    int lyricsCacheMaxMb = 25;
    bool cacheKnown = false;
    std::int32_t cacheSongs = 0;
    std::uint64_t cacheBytes = 0;
    bool outputIsBluetooth = false;
    int effectiveOffsetMs = 0, effectiveOffsetBtMs = 0;
    bool shapeW11 = false, shapeNotch = false, stripMode = false, mediaTabLyrics = false, lyrics = false;
    bool songRecognition = true, fileTray = false;
    int position = 0;
    int themeChoice = 0;  // [State] ColorThemeV2, else the settings' theme
    bool hoverExpansion = true;
    bool collapsedLyricsState = false, lyricsPinnedFirstState = false;
    // Media source items.
    MediaSourceMenu sources;
    std::wstring shownAppId, preferredSource;
};

std::vector<MenuItem> BuildIslandMenuItems(const IslandMenuInputs& in);
std::vector<MenuItem> MediaSourceItems(const MediaSourceMenu& sources, const std::wstring& shownAppId,
                                       const std::wstring& preferredSource);
std::wstring LyricsCacheSuffix(std::int32_t songs, std::uint64_t bytes);
bool IsBottomPosition(int position);
// The new nudge of a step so that base + nudge stays within -3000..3000.
int ClampedNudge(int stored, int step, int base);

// Everything a command does beyond its own arithmetic; tests record it.
class IslandMenuActions {
public:
    virtual ~IslandMenuActions() = default;
    virtual int ReadStateInt(std::wstring_view key, int fallback) = 0;
    virtual void WriteStateInt(std::wstring_view key, int value) = 0;
    virtual int ReadSettingInt(std::wstring_view key) = 0;
    virtual void LoadSettings() = 0;
    virtual void Repaint() = 0;
    virtual void Surface() = 0;
    virtual void DismissActivities() = 0;
    virtual void StartSettingsProgram() = 0;
    virtual void StartFocusTimer(int minutes, bool isBreak) = 0;
    virtual void ToggleFocusTimerPause() = 0;
    virtual void StopFocusTimer() = 0;
    virtual void ClearTray() = 0;  // empties the list, saves it, clears the row hover
    virtual void PasteClipboardToTray() = 0;
    virtual void RequestLyricsCacheClear() = 0;
    virtual void StartSongRecognition() = 0;
    virtual void ResetLyricsNudge() = 0;
    virtual void SetPreferredMediaSource(const std::wstring& appId) = 0;
    virtual void PublishLyricsOffsets(int speakersMs, int bluetoothMs) = 0;
};

// The live values a command reads and flips.
struct IslandMenuCommandState {
    bool outputIsBluetooth = false;
    int position = 0;
    bool mediaTabLyrics = false, stripMode = false;
    int lyricsOffsetMs = 0, lyricsOffsetBluetoothMs = 0;  // island.ini's offsets
};

void RunIslandMenuCommand(int id, const IslandMenuCommandState& state, const MediaSourceMenu& sources,
                          IslandMenuActions& actions);
void RunMediaSourceCommand(int command, const MediaSourceMenu& entries, IslandMenuActions& actions);
// The hover expansion in force: [State] ExpandOnHoverOverride when 0 or more, else island.ini.
bool HoverExpansionInForce(IslandMenuActions& actions);
