// Opening quick lookup: the island takes the keyboard focus from whichever window had it, and
// remembers that window so ending the entry can hand the focus back.
#include <windows.h>

#include "state/island_shared.h"
#include "state/lookup_input.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "input/island_wndproc.h"
#include "loop/island_foreground.h"
#include "lookup/quick_lookup.h"

void OpenQuickLookup(HWND window) {
    bool enabled = false;
    {
        std::lock_guard guard(SettingsMutex);
        enabled = PublishedSettings().quickLookup;
    }
    if (!enabled || ManuallyHidden) return;
    if (TextEntryActive) {
        EndTextEntry(window);  // the hotkey toggles
        return;
    }
    std::wstring clip = CleanLookupText(GetClipboardText(window));
    if (clip.size() > kLookupInputLimit) clip.clear();
    const double now = SecondsSinceStart();
    LookupInputRecord& in = LookupInput;
    in = LookupInputRecord{};
    in.clipboardSuggestion = clip;
    in.caretBlinkStart = now;
    TextEntryActive = true;
    {
        std::lock_guard guard(LiveStateMutex);
        LookupState& l = SharedLiveState().lookup;
        l = LookupState{};
        l.active = true;
        l.phase = LookupInputPhase;
        l.endTime = now + kLookupLifetime;
        ++LookupGeneration;
    }
    RepaintFlag = true;
    SurfaceIsland();
    HWND foreground = GetForegroundWindow();
    in.previousForeground = foreground == window ? nullptr : foreground;
    if (!window) return;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (style & WS_EX_NOACTIVATE) SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~LONG_PTR(WS_EX_NOACTIVATE));
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNOACTIVATE);
    // An input event of our own lets Windows hand this process the foreground.
    INPUT nothing{};
    nothing.type = INPUT_MOUSE;
    SendInput(1, &nothing, sizeof nothing);
    TakeForeground(window);
    BringWindowToTop(window);
    RestackBackdropWindows(window);
    SetFocus(window);
}
