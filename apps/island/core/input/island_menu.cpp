/*
 * Describes the island's context menu as a list of numbered items and carries out the command for
 * a chosen number. BuildIslandMenuItems turns a snapshot of inputs into items, and
 * RunIslandMenuCommand maps the same ids back to work, so the two must change together. Commands
 * reach the system through IslandMenuActions, apart from some process-wide flags they set
 * directly. Commands that override a setting write the state value first and reload the settings
 * after it, so the reload can see the new choice.
 */
#include "input/island_menu.h"

#include <algorithm>
#include <cstdio>

#include "settings/colors.h"
#include "state/island_shared.h"
#include "settings/translate.h"

namespace {

MenuItem Item(int id, std::wstring text, bool grey = false, bool check = false) {
    MenuItem m;
    m.id = id;
    m.text = std::move(text);
    m.grey = grey;
    m.check = check;
    return m;
}

MenuItem Separator() {
    MenuItem m;
    m.separator = true;
    return m;
}

MenuItem Submenu(std::wstring text, std::vector<MenuItem> items) {
    MenuItem m;
    m.submenu = true;
    m.text = std::move(text);
    m.items = std::move(items);
    return m;
}

}  // namespace

// Positions 3, 4 and 5 are the bottom ones. Both the menu and the command refuse the notch shape
// there.
bool IsBottomPosition(int position) { return position >= 3 && position <= 5; }

std::wstring LyricsCacheSuffix(std::int32_t songs, std::uint64_t bytes) {
    wchar_t buf[96];
    if (bytes < 1048576) {
        // Kilobytes round up, so 1 byte shows as 1 KB and only 0 bytes shows as 0 KB. 1048575
        // bytes gives 1024 KB, and one byte more switches to 1.0 MB.
        swprintf(buf, 96, L" (%d songs, %llu KB)", int(songs), (unsigned long long)((bytes + 1023) / 1024));
    } else {
        swprintf(buf, 96, L" (%d songs, %.1f MB)", int(songs), double(bytes) / 1048576.0);
    }
    return buf;
}

// The limit applies to base + nudge, so the range of the nudge shifts with the base: base 2900,
// stored 0 and step 250 give a range of -5900 to 100 and a result of 100.
int ClampedNudge(int stored, int step, int base) {
    // Widened before adding, so a large stored value cannot overflow int.
    const long long v = (long long)stored + step;
    return int(std::clamp<long long>(v, -3000LL - base, 3000LL - base));
}

// Auto is id 100 and source i is 101 + i, which RunMediaSourceCommand undoes. The tick on Auto
// follows the preference while the tick on a source follows what is shown, so both can appear at
// once.
std::vector<MenuItem> MediaSourceItems(const MediaSourceMenu& sources, const std::wstring& shown,
                                       const std::wstring& preferred) {
    std::vector<MenuItem> items;
    items.push_back(Item(100, TranslateText(L"Auto"), false, preferred.empty()));
    if (!sources.empty()) items.push_back(Separator());
    for (size_t i = 0; i < sources.size(); ++i) {
        items.push_back(Item(101 + int(i), sources[i].name, false, sources[i].appId == shown));
    }
    return items;
}

std::vector<MenuItem> BuildIslandMenuItems(const IslandMenuInputs& in) {
    std::vector<MenuItem> menu;
    menu.push_back(Item(40, in.manuallyHidden ? L"Show Island" : L"Hide Island"));
    menu.push_back(Item(1, L"Dismiss"));
    menu.push_back(Item(44, L"Identify song", !in.songRecognition));
    std::vector<MenuItem> timer = {Item(30, L"Start 25 min Focus"), Item(31, L"Start 50 min Focus"),
                                   Item(32, L"Start 5 min Break")};
    // Pause and stop are offered only while a timer is active; one that is active but not running
    // offers Resume.
    if (in.timerActive) {
        timer.push_back(Item(33, in.timerRunning ? L"Pause Timer" : L"Resume Timer"));
        timer.push_back(Item(34, L"Stop Timer"));
    }
    menu.push_back(Submenu(L"Focus Timer", std::move(timer)));
    menu.push_back(Submenu(TranslateText(L"Media source"), MediaSourceItems(in.sources, in.shownAppId, in.preferredSource)));
    if (in.fileTray) {
        // The count appears only when the tray holds something; at 0 the item has its plain text
        // and is grey.
        const std::wstring clear = in.trayCount > 0 ? L"Clear tray (" + std::to_wstring(in.trayCount) + L")" : L"Clear tray";
        menu.push_back(Submenu(TranslateText(L"File Tray"),
                               {Item(42, L"Paste from clipboard"), Item(41, clear, in.trayCount <= 0)}));
    }
    menu.push_back(Item(2, L"Pin expanded"));
    menu.push_back(Item(3, in.gameOverlayPinned ? L"Hide game overlay" : L"Show game overlay"));
    const bool bottom = IsBottomPosition(in.position);
    std::vector<MenuItem> shape = {Item(50, L"iPhone Pill"), Item(51, L"Windows 11 Flyout"),
                                   Item(52, bottom ? L"macOS Notch (unavailable at bottom)" : L"macOS Notch", bottom),
                                   Separator(), Item(53, L"Strip mode", false, in.stripMode)};
    // The notch wins when both shape flags are set, and 50 stands for neither.
    const int radioOn = in.shapeNotch ? 52 : in.shapeW11 ? 51 : 50;
    // Touches only the first three entries, so the shapes must stay ahead of the separator and
    // Strip mode.
    for (int i = 0; i < 3; ++i) {
        shape[i].radio = true;
        shape[i].check = shape[i].id == radioOn;
    }
    menu.push_back(Submenu(L"Shape style", std::move(shape)));
    menu.push_back(Item(11, in.hoverExpansion ? L"Expand on Click" : L"Expand on Hover"));
    menu.push_back(Item(13, L"Show lyrics on collapsed island", false, in.collapsedLyricsState));
    menu.push_back(Item(14, L"Pin lyrics as first tab", !in.lyrics, in.lyricsPinnedFirstState));
    menu.push_back(Item(15, L"Show lyrics in media tab", false, in.mediaTabLyrics));
    std::wstring cache = L"Clear lyrics cache";
    if (in.cacheKnown) cache += LyricsCacheSuffix(in.cacheSongs, in.cacheBytes);
    // Grey unless the cache is on and its size limit is above 0.
    menu.push_back(Item(43, cache, !(in.lyricsCache && in.lyricsCacheMaxMb > 0)));
    wchar_t label[64];
    // The sign is always printed, as in +50 ms. The text becomes a grey caption, and its id 60 has
    // no command.
    swprintf(label, 64, L"%ls: %+d ms", in.outputIsBluetooth ? L"Bluetooth" : L"Speakers",
             in.outputIsBluetooth ? in.effectiveOffsetBtMs : in.effectiveOffsetMs);
    menu.push_back(Submenu(L"Lyrics sync", {Item(60, label, true), Separator(), Item(61, L"Earlier +10 ms"),
                                            Item(62, L"Earlier +50 ms"), Item(63, L"Earlier +250 ms"), Separator(),
                                            Item(64, L"Later -10 ms"), Item(65, L"Later -50 ms"),
                                            Item(66, L"Later -250 ms"), Separator(), Item(67, L"Reset this profile")}));
    menu.push_back(Separator());
    // A negative override ticks Theme default, and a value outside the list ticks nothing.
    const int o = in.pillOpacityOverride;
    menu.push_back(Submenu(L"Transparency", {Item(4, L"100% (Opaque)", false, o == 100), Item(5, L"85%", false, o == 85),
                                             Item(6, L"70%", false, o == 70), Item(7, L"55%", false, o == 55),
                                             Separator(), Item(8, L"Theme default", false, o < 0)}));
    std::vector<MenuItem> themes;
    // Preset i takes id 20 + i and Custom Colors takes 28, so more than eight presets would run
    // into that id.
    for (int i = 0; i < kThemePresetCount; ++i) {
        themes.push_back(Item(20 + i, ThemePresetAt(i).displayName, false, in.themeChoice == i));
    }
    themes.push_back(Separator());
    themes.push_back(Item(28, L"Custom Colors", false, in.themeChoice >= 8));
    menu.push_back(Submenu(L"Theme", std::move(themes)));
    menu.push_back(Separator());
    menu.push_back(Item(9, L"Open Velmoran Settings"));
    return menu;
}

// A stored 0 is a real choice of off; only a negative value, such as the fallback -1, defers to
// the settings.
bool HoverExpansionInForce(IslandMenuActions& a) {
    const int v = a.ReadStateInt(L"ExpandOnHoverOverride", -1);
    if (v >= 0) return v != 0;
    return a.ReadSettingInt(L"Behavior.ExpandOnHover") != 0;
}

void RunMediaSourceCommand(int command, const MediaSourceMenu& entries, IslandMenuActions& a) {
    // Ids below 100 are ignored, including the 0 of a menu closed without a choice.
    if (command < 100) return;
    if (command == 100) {
        a.SetPreferredMediaSource(std::wstring());
        return;
    }
    // The index is all the id carries, so entries must be the list the menu was built from: 103
    // means entry 2. An index past the end does nothing.
    const size_t i = size_t(command - 101);
    if (i < entries.size()) a.SetPreferredMediaSource(entries[i].appId);
}

// The ids come from BuildIslandMenuItems. The state passed in holds values already in force, which
// the toggles invert, while the actions read the stored keys. An id of 0, from a dismissed menu,
// matches nothing and has no effect.
void RunIslandMenuCommand(int id, const IslandMenuCommandState& st, const MediaSourceMenu& sources,
                          IslandMenuActions& a) {
    switch (id) {
        case 1:
            a.DismissActivities();
            ExpandedByClick = false;
            a.Repaint();
            a.Surface();
            return;
        case 2: {
            // Unlike the override commands, this flips the live flag itself and saves a copy, with
            // no settings reload.
            const bool v = !PinnedExpandedFlag.load();
            PinnedExpandedFlag = v;
            a.WriteStateInt(L"PinnedExpanded", v);
            return;
        }
        case 3: {
            const bool v = !GameOverlayPinnedFlag.load();
            GameOverlayPinnedFlag = v;
            a.WriteStateInt(L"GameOverlayPinned", v);
            return;
        }
        case 4: case 5: case 6: case 7: case 8: {
            static constexpr int values[] = {100, 85, 70, 55, -1};
            // Id 6 is index 2, giving 70; id 8 stores -1, the value the menu shows as Theme
            // default.
            const int v = values[id - 4];
            PillOpacityOverrideValue = v;
            a.WriteStateInt(L"PillOpacityOverride", v);
            a.LoadSettings();
            return;
        }
        case 9: a.StartSettingsProgram(); return;
        case 11: {
            // Inverts the value in force, not the stored override: with no override and the
            // setting on, the first use stores 0.
            const bool v = HoverExpansionInForce(a);
            a.WriteStateInt(L"ExpandOnHoverOverride", !v);
            a.LoadSettings();
            a.Repaint();
            return;
        }
        case 13:
            // A key that was never written reads as 0, so the first use stores 1.
            a.WriteStateInt(L"CollapsedLyrics", !a.ReadStateInt(L"CollapsedLyrics", 0));
            a.LoadSettings();
            a.Repaint();
            a.Surface();
            return;
        case 14:
            a.WriteStateInt(L"LyricsPinnedFirst", !a.ReadStateInt(L"LyricsPinnedFirst", 0));
            a.LoadSettings();
            // Page 0 is selected whether the pin was switched on or off.
            CurrentPage = 0;
            a.Repaint();
            a.Surface();
            return;
        case 15: {
            // The override inverts the value in force, while the plain setting is stored beside it
            // as 0 or 1. The two are read separately and can differ.
            const int base = a.ReadSettingInt(L"Modules.MediaTabLyrics");
            a.WriteStateInt(L"MediaTabLyricsOverride", !st.mediaTabLyrics);
            a.WriteStateInt(L"MediaTabLyricsOverrideBase", base != 0);
            a.LoadSettings();
            a.Repaint();
            a.Surface();
            return;
        }
        case 30: a.StartFocusTimer(25, false); return;
        case 31: a.StartFocusTimer(50, false); return;
        case 32: a.StartFocusTimer(5, true); return;
        case 33: a.ToggleFocusTimerPause(); return;
        case 34: a.StopFocusTimer(); return;
        case 40: {
            const bool v = !ManuallyHiddenFlag.load();
            ManuallyHiddenFlag = v;
            a.WriteStateInt(L"ManuallyHidden", v);
            // Hiding also ends any timed showing; showing leaves the deadline alone.
            if (v) VisibleUntil = 0.0;
            a.Repaint();
            return;
        }
        case 41: a.ClearTray(); a.Repaint(); return;
        case 42: a.PasteClipboardToTray(); return;
        case 43: a.RequestLyricsCacheClear(); return;
        case 44: a.StartSongRecognition(); return;
        case 50: case 51: case 52:
            // Repeats the menu's rule, so the notch is refused at the bottom even when the id did
            // not come from an enabled item.
            if (id == 52 && IsBottomPosition(st.position)) return;
            // Both keys are written each time, so picking one shape clears the other: 50 writes 0
            // and 0, 51 writes 1 and 0, 52 writes 0 and 1.
            a.WriteStateInt(L"W11StyleOverride", id == 51);
            a.WriteStateInt(L"NotchStyleOverride", id == 52);
            a.LoadSettings();
            a.Repaint();
            a.Surface();
            return;
        case 53: {
            const int base = a.ReadSettingInt(L"Appearance.StripMode");
            a.WriteStateInt(L"StripModeOverride", !st.stripMode);
            a.WriteStateInt(L"StripModeOverrideBase", base != 0);
            a.LoadSettings();
            a.Repaint();
            return;
        }
        case 61: case 62: case 63: case 64: case 65: case 66: {
            static constexpr int steps[] = {10, 50, 250, -10, -50, -250};
            const bool bt = st.outputIsBluetooth;
            const wchar_t* key = bt ? L"LyricsNudgeBtMs" : L"LyricsNudgeMs";
            const int base = bt ? st.lyricsOffsetBluetoothMs : st.lyricsOffsetMs;
            // Only the profile of the current output moves, limited against its own offset: id 62
            // adds 50 and id 65 takes 50 away.
            a.WriteStateInt(key, ClampedNudge(a.ReadStateInt(key, 0), steps[id - 61], base));
            // Both totals are worked out after the write. They are clamped again because the other
            // profile's stored nudge was not limited here: offset 2900 with a nudge of 300 is
            // published as 3000.
            const int speakers = std::clamp(st.lyricsOffsetMs + a.ReadStateInt(L"LyricsNudgeMs", 0), -3000, 3000);
            const int bluetooth = std::clamp(st.lyricsOffsetBluetoothMs + a.ReadStateInt(L"LyricsNudgeBtMs", 0), -3000, 3000);
            a.PublishLyricsOffsets(speakers, bluetooth);
            a.Repaint();
            return;
        }
        case 67: a.ResetLyricsNudge(); return;
        default:
            // Stores id - 20, so 28 stores 8, the lowest value the menu ticks as Custom Colors.
            if (id >= 20 && id <= 28) {
                a.WriteStateInt(L"ColorThemeV2", id - 20);
                a.LoadSettings();
                return;
            }
            if (id >= 100) RunMediaSourceCommand(id, sources, a);
            return;
    }
}
