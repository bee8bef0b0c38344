// The popup layer of the island's menus: items from the pure list, the backdrops restacked
// around the modal loop, the command carried out after it.
#include "input/island_menu_win.h"

#include <shellapi.h>

#include "input/island_wndproc.h"
#include "loop/island_files.h"
#include "loop/island_foreground.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"

namespace {

// Recursive: a submenu is filled and then attached. Once attached it belongs to its parent, so
// destroying the top menu frees the whole tree.
void AppendItems(HMENU menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& it : items) {
        if (it.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (it.submenu) {
            HMENU sub = CreatePopupMenu();
            AppendItems(sub, it.items);
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), it.text.c_str());
            continue;
        }
        UINT flags = MF_STRING;
        if (it.grey) flags |= MF_DISABLED | MF_GRAYED;
        // Radio items are left unmarked here, because MarkRadio gives them a bullet in place of a
        // tick.
        if (it.check && !it.radio) flags |= MF_CHECKED;
        AppendMenuW(menu, flags, UINT_PTR(it.id), it.text.c_str());
    }
}

// The radio bullet needs the group's bounds; set after the group exists.
void MarkRadio(HMENU menu, const std::vector<MenuItem>& items) {
    // Zero means none found yet, which works because the radio items have nonzero ids. The Shape
    // style submenu gives first 50, last 52 and the checked id as on.
    int first = 0, last = 0, on = 0;
    for (const MenuItem& it : items) {
        if (it.submenu) continue;
        if (!it.radio) continue;
        if (!first) first = it.id;
        last = it.id;
        if (it.check) on = it.id;
    }
    // Marks one item and clears the others from first to last, so the ids of a group must run in
    // order with no ordinary item among them.
    if (on) CheckMenuRadioItem(menu, UINT(first), UINT(last), UINT(on), MF_BYCOMMAND);
    for (const MenuItem& it : items) {
        if (it.submenu) MarkRadio(menu, it.items);
    }
}

// Shows the menu and destroys it, so the caller must not use the handle again. The result is 0
// when nothing was chosen.
int TrackMenu(HWND w, HMENU menu, POINT pt) {
    // A popup needs its owner window in the foreground, or a click elsewhere may not close it.
    TakeForeground(w);
    RestackBackdropWindows(w);
    // TPM_RETURNCMD gives the id back as the result in place of a WM_COMMAND message. The call
    // returns only once the menu has closed, and window messages are still handled meanwhile.
    const int id = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, w, nullptr));
    DestroyMenu(menu);
    // The usual companion to taking the foreground: without a message after the menu, the next one
    // can vanish as soon as it opens.
    PostMessageW(w, WM_NULL, 0, 0);
    RestackBackdropWindows(w);
    RepaintFlag = true;
    return id;
}

// Copies the shown id and the list under one lock, so both belong to the same moment and the
// caller can use them unlocked while the menu is open.
MediaSourceMenu ReadSources(std::wstring& shown) {
    MediaSourceMenu entries;
    std::lock_guard guard(LiveStateMutex);
    const IslandLiveState& live = SharedLiveState();
    shown = live.media.sourceAppId;
    for (const MediaSessionEntry& e : live.mediaSessions) entries.push_back({e.sourceAppId, e.displayName});
    return entries;
}

// Overrides that share their name with a free function call it through ::, since the bare name
// would find the method itself.
class LiveMenuActions final : public IslandMenuActions {
public:
    explicit LiveMenuActions(HWND w) : window_(w) {}
    int ReadStateInt(std::wstring_view key, int fallback) override { return ::ReadStateInt(key, fallback); }
    void WriteStateInt(std::wstring_view key, int value) override { ::WriteStateInt(key, value); }
    int ReadSettingInt(std::wstring_view key) override { return ::ReadSettingInt(key); }
    void LoadSettings() override { LoadIslandSettings(); }
    void Repaint() override { RepaintFlag = true; }
    void Surface() override { SurfaceIsland(); }
    void DismissActivities() override { ::DismissActivities(); }
    void StartSettingsProgram() override {
        wchar_t module[260];
        const DWORD n = GetModuleFileNameW(nullptr, module, 260);
        // A result equal to the buffer size means the path was cut short, so nothing is started.
        if (n == 0 || n >= 260) return;
        const std::wstring path = SettingsProgramBeside(std::wstring(module, n));
        if (!path.empty()) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    void StartFocusTimer(int minutes, bool isBreak) override { ::StartFocusTimer(minutes, isBreak); }
    void ToggleFocusTimerPause() override { ::ToggleFocusTimerPause(); }
    void StopFocusTimer() override { ::StopFocusTimer(); }
    void ClearTray() override {
        {
            // Scoped so that the mutex is free again before SaveFileTray runs.
            std::lock_guard guard(LiveStateMutex);
            SharedLiveState().fileTray.clear();
        }
        SaveFileTray();
        // The rows are gone, so no hovered row index may remain.
        PointerState.hoveredTrayRow = -1;
    }
    void PasteClipboardToTray() override { ::PasteClipboardToTray(window_); }
    // Only raises a request; the clearing is not done within this call.
    void RequestLyricsCacheClear() override { ClearLyricsCacheRequest = true; }
    void StartSongRecognition() override { ::StartSongRecognition(window_); }
    void ResetLyricsNudge() override { ::ResetLyricsNudge(); }
    void SetPreferredMediaSource(const std::wstring& appId) override { ::SetPreferredMediaSource(appId); }
    void PublishLyricsOffsets(int speakers, int bluetooth) override {
        EffectiveLyricsOffsetMs = speakers;
        EffectiveLyricsOffsetBtMs = bluetooth;
    }

private:
    HWND window_;
};

}  // namespace

// C:\App\island.exe gives C:\App\velmoran-settings.exe. Only a backslash counts as a separator,
// and a path without one gives an empty result.
std::wstring SettingsProgramBeside(const std::wstring& modulePath, size_t capacity) {
    const size_t slash = modulePath.find_last_of(L'\\');
    if (slash == std::wstring::npos) return {};
    std::wstring path = modulePath.substr(0, slash + 1) + L"velmoran-settings.exe";
    // The extra 1 is room for the terminating null, so a capacity of 260 allows 259 characters.
    if (path.size() + 1 > capacity) return {};
    return path;
}

void BuildMediaSourceMenu(MediaSourceMenu& entries, HMENU menu) {
    std::wstring shown;
    entries = ReadSources(shown);
    AppendItems(menu, MediaSourceItems(entries, shown, PreferredMediaSource()));
}

void ShowMediaSourceMenu(HWND w, LONG_PTR screenPoint) {
    HMENU menu = CreatePopupMenu();
    MediaSourceMenu entries;
    BuildMediaSourceMenu(entries, menu);
    // Each half is unpacked as a signed 32-bit value, since monitors left of or above the primary
    // have negative coordinates: a low half of 0xFFFFFFFB is x = -5.
    const POINT pt{LONG(std::int32_t(std::uint64_t(screenPoint) & 0xFFFFFFFFu)), LONG(std::int32_t(std::uint64_t(screenPoint) >> 32))};
    const int id = TrackMenu(w, menu, pt);
    LiveMenuActions actions(w);
    // These are the entries the ids were numbered from, even if the live sessions changed while
    // the menu was open.
    RunMediaSourceCommand(id, entries, actions);
}

void ShowIslandContextMenu(HWND w, LPARAM lp) {
    // The words are read as signed: 0xFFF6 is -10, where LOWORD alone would give 65526.
    POINT pt{int(short(LOWORD(lp))), int(short(HIWORD(lp)))};
    ClientToScreen(w, &pt);
    LiveMenuActions actions(w);
    // One snapshot serves both the menu and the command, so the toggles invert the shape and
    // lyrics settings the menu was built from, not newer ones.
    const IslandSettings s = GetSettingsSnapshot();
    IslandMenuInputs in;
    in.manuallyHidden = ManuallyHiddenFlag;
    in.gameOverlayPinned = GameOverlayPinnedFlag;
    in.pillOpacityOverride = PillOpacityOverrideValue;
    {
        // ReadSources takes the same mutex further down, so this guard is scoped to end first.
        std::lock_guard guard(LiveStateMutex);
        in.timerActive = SharedLiveState().timer.active;
        in.timerRunning = SharedLiveState().timer.running;
        in.trayCount = int(SharedLiveState().fileTray.size());
    }
    in.lyricsCache = s.lyricsCache;
    in.lyricsCacheMaxMb = s.lyricsCacheMaxMb;
    const LyricsCacheStatsValue stats = LyricsCacheStats();
    in.cacheKnown = stats.known;
    in.cacheSongs = stats.songs;
    in.cacheBytes = stats.bytes;
    in.outputIsBluetooth = OutputIsBluetooth;
    in.effectiveOffsetMs = EffectiveLyricsOffsetMs;
    in.effectiveOffsetBtMs = EffectiveLyricsOffsetBtMs;
    in.shapeW11 = s.shapeW11;
    in.shapeNotch = s.shapeNotch;
    in.stripMode = s.stripMode;
    in.mediaTabLyrics = s.mediaTabLyrics;
    in.lyrics = s.lyrics;
    in.songRecognition = s.songRecognition;
    in.fileTray = s.fileTray;
    in.position = s.position;
    in.themeChoice = ReadStateInt(L"ColorThemeV2", s.themeIndex);
    in.hoverExpansion = HoverExpansionInForce(actions);
    in.collapsedLyricsState = ReadStateInt(L"CollapsedLyrics", 0) != 0;
    in.lyricsPinnedFirstState = ReadStateInt(L"LyricsPinnedFirst", 0) != 0;
    in.sources = ReadSources(in.shownAppId);
    in.preferredSource = PreferredMediaSource();
    const std::vector<MenuItem> items = BuildIslandMenuItems(in);
    HMENU menu = CreatePopupMenu();
    AppendItems(menu, items);
    MarkRadio(menu, items);
    const int id = TrackMenu(w, menu, pt);
    IslandMenuCommandState st;
    st.outputIsBluetooth = OutputIsBluetooth;
    st.position = s.position;
    st.mediaTabLyrics = s.mediaTabLyrics;
    st.stripMode = s.stripMode;
    st.lyricsOffsetMs = s.lyricsOffsetMs;
    st.lyricsOffsetBluetoothMs = s.lyricsOffsetBluetoothMs;
    RunIslandMenuCommand(id, st, in.sources, actions);
}
