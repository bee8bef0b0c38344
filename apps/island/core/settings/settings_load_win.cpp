// Publication of IslandSettings and what a load wakes.
#include "settings/settings_load.h"

#include "loop/island_files.h"
#include "state/island_shared.h"
#include "settings/translate.h"

namespace {

// The local static is built on the first call, so it is ready however early another thread asks
// for it. The language protects only that construction; reads and writes of the record itself rely
// on SettingsMutex.
IslandSettings& Global() {
    static IslandSettings record;
    return record;
}

// Loads from the main and the UI thread may overlap; this keeps their shared memory whole.
std::mutex MemoryMutex;
SettingsLoadMemory& Memory() {
    static SettingsLoadMemory memory;
    return memory;
}

}  // namespace

IslandSettings& PublishedSettings() { return Global(); }

void GetSettingsSnapshot(IslandSettings& out) {
    ReadOnlyHold hold(SettingsMutex);
    out = Global();
}

// `seen` holds the release count plus one, which leaves 0 free to mean that no copy exists. A copy
// made at count 4 stores 5; one ordinary release makes the count 5, and 5 != 4 reports a change.
// No lock is taken, so the answer can be out of date at once.
bool SettingsChangedSince(std::uint64_t seen) { return seen == 0 || SettingsMutex.Releases() != seen - 1; }

bool RefreshSettingsSnapshot(IslandSettings& out, std::uint64_t& seen) {
    if (!SettingsChangedSince(seen)) return false;
    ReadOnlyHold hold(SettingsMutex);
    out = Global();
    // Read while the lock is still held, so the count belongs to exactly the record just copied.
    // The read-only hold adds no release of its own, otherwise each refresh would make its own
    // copy look stale.
    seen = SettingsMutex.Releases() + 1;
    return true;
}

IslandSettings GetSettingsSnapshot() {
    IslandSettings copy;
    GetSettingsSnapshot(copy);
    return copy;
}

void LoadIslandSettings() {
    FileStateStore state;
    SettingsLoadContext context;
    context.dpiFactor = [](int target) { return MonitorDpiFactor(MonitorFromIndex(target)); };
    context.localeName = UserLocaleName;
    SettingsLoadResult loaded;
    {
        std::lock_guard guard(MemoryMutex);
        loaded = BuildIslandSettings(ReadSettingsFile(), state, Memory(), context);
    }
    IslandSettings& next = loaded.settings;
    const SettingsSideValues& side = loaded.side;

    SpectrumBandsWanted = side.spectrumBandsWanted;
    UiLanguageIndex = side.uiLanguageIndex;
    FileTrayPagerOn = next.fileTrayPager;
    FileTrayScrollOn = next.fileTrayScroll;
    PillOpacityOverrideValue = side.pillOpacityOverride;
    GameOverlayPinnedFlag = side.gameOverlayPinned;
    EffectiveLyricsOffsetMs = side.effectiveLyricsOffsetMs;
    EffectiveLyricsOffsetBtMs = side.effectiveLyricsOffsetBtMs;
    if (!next.volume) EndVolumeActivity();
    if (!next.brightness) EndBrightnessActivityAndForgetReading();

    // Un-hide.
    bool publishedUnhide;
    {
        // The old value has to be fetched before the new record replaces it below, as the test for
        // a newly enabled unhideOnHover needs both.
        ReadOnlyHold hold(SettingsMutex);
        publishedUnhide = Global().unhideOnHover;
    }
    const bool hidden = AutoHiddenFlag.load() || ManuallyHiddenFlag.load();
    if (next.autoHideIdleSeconds == 0 || (next.unhideOnHover && !publishedUnhide) || (next.unhideOnHover && hidden)) {
        AutoHiddenFlag = false;
        ManuallyHiddenFlag = false;
        WriteStateInt(L"ManuallyHidden", 0);
        // A positive time-out is used as it is, so 20 keeps the island up for 20 seconds; 0 and -1
        // give 6 seconds.
        VisibleUntil = SecondsSinceStart() + (next.autoHideIdleSeconds > 0 ? next.autoHideIdleSeconds : 6);
        if (HWND window = IslandWindow.load()) {
            ShowWindowAsync(window, SW_SHOWNOACTIVATE);  // never waits on the UI thread
            PostMessageW(window, WM_ISLAND_SHOW, 0, 0);
        }
    }

    // Every load unpins the expanded view.
    PinnedExpandedFlag = false;
    WriteStateInt(L"PinnedExpanded", 0);

    SettingsChanges changes;
    {
        // A plain lock_guard on purpose: its release is counted, and that is what makes
        // RefreshSettingsSnapshot copy again. The comparison comes before the move, which
        // overwrites the old record and leaves `next` unusable.
        std::lock_guard guard(SettingsMutex);
        changes = CompareSettings(Global(), next);
        Global() = std::move(next);
    }
    RepaintFlag = true;

    if (changes.weatherCity && WeatherWakeEvent) SetEvent(WeatherWakeEvent);
    if (changes.capsLock) {
        // An empty message is enough to bring a thread waiting in its message loop back to life.
        // It is posted after publication, so the thread finds the new record.
        if (DWORD id = KeyboardHookThreadId.load()) PostThreadMessageW(id, WM_NULL, 0, 0);
    }
    HWND window = IslandWindow.load();
    if (changes.hotkeys && window) PostMessageW(window, WM_ISLAND_HOTKEYS, 0, 0);
    if (changes.backdrop && window) PostMessageW(window, WM_ISLAND_BACKDROP, 0, 0);
}
