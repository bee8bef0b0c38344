// The activity operations other parts of the island call.
#include "state/activity_choice.h"
#include "loop/island_files.h"
#include "state/island_shared.h"
#include "state/lookup_input.h"
#include "settings/settings_load.h"

std::atomic<bool> TextEntryActive{false};

void DismissActivities() {
    std::lock_guard guard(LiveStateMutex);
    DismissTransients(SharedLiveState());
    // Written under the lock, so the progress poll cannot raise it again in between.
    WriteStateInt(L"ProgressPercent", -1);
}

void EndTextEntry(HWND islandWindow) {
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().lookup.active = false;
        ++LookupGeneration;
    }
    RepaintFlag = true;
    if (!TextEntryActive.exchange(false)) return;
    HWND previous = LookupInput.previousForeground;
    LookupInput = LookupInputRecord{};
    if (!islandWindow) return;
    SetWindowLongPtrW(islandWindow, GWL_EXSTYLE, GetWindowLongPtrW(islandWindow, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    // The focus goes back to where it came from, unless the user has moved on already.
    if (GetForegroundWindow() == islandWindow && previous && IsWindow(previous) && IsWindowVisible(previous)) {
        SetForegroundWindow(previous);
    }
}

int CurrentPageIndex(const IslandSettings& settings) {
    return NormalisePage(CurrentPage.load(), PageCount(settings, LyricsPageAvailable));
}

void SwitchPage(int delta) {
    IslandSettings s = GetSettingsSnapshot();
    const int n = PageCount(s, LyricsPageAvailable);
    const long long p = (long long)CurrentPageIndex(s) + delta;
    if (p >= 0 && p < n) {
        CurrentPage = int(p);
        RepaintFlag = true;
    }
}
