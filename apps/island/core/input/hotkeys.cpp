/*
 * Applies the hotkey settings to a HotkeySystem and turns a press into an action or a change of
 * the island's hide state. RegisterHotkeysWith can run again after a settings change, since
 * HotkeyFlags remembers which ids are held. HandleHotkey hands lookup and song recognition
 * straight to HotkeyActions, while hide/show works on the process-wide flags and saves the manual
 * one.
 */
#include "input/hotkeys.h"

#include "state/island_shared.h"

void RegisterHotkeysWith(const IslandSettings& s, HotkeySystem& system, HotkeyFlags& flags) {
    struct Plan { int id; bool on; std::uint32_t modifiers, key; };
    const Plan plans[] = {{HOTKEY_LOOKUP, s.quickLookup, s.lookupModifiers, s.lookupKey},
                          {HOTKEY_SONG_ID, s.songRecognition, s.songIdModifiers, s.songIdKey},
                          {HOTKEY_HIDE_SHOW, s.hideShowHotkeyEnabled, s.hideShowModifiers, s.hideShowKey}};
    for (const Plan& p : plans) {
        if (flags.registered[p.id]) {
            system.Unregister(p.id);
            flags.registered[p.id] = false;
        }
        // A refused registration leaves the flag false, so the next run does not release an id
        // that was never taken.
        if (p.on) flags.registered[p.id] = system.Register(p.id, p.modifiers, p.key);
    }
}

void HandleHotkey(int id, const IslandSettings& s, double now, HotkeyActions& a) {
    // An idle time of 0 or less falls back to 6 seconds: a show at now = 100 sets VisibleUntil to
    // 106.
    const double idle = s.autoHideIdleSeconds > 0 ? double(s.autoHideIdleSeconds) : 6.0;
    switch (id) {
        case HOTKEY_SONG_ID: a.StartSongRecognition(); return;
        case HOTKEY_LOOKUP: a.OpenQuickLookup(); return;
        case HOTKEY_HIDE_SHOW: break;
        default: return;
    }
    if (FullscreenSuppressed) {
        const bool over = !ShownOverFullscreen.load();
        ShownOverFullscreen = over;
        AutoHiddenFlag = false;
        RepaintFlag = true;
        // Going back under the fullscreen window leaves the saved manual hide as it was.
        if (!over) return;
        ManuallyHiddenFlag = false;
        a.WriteStateInt(L"ManuallyHidden", 0);
        VisibleUntil = now + idle;
        a.ShowWindowNoActivate();
        a.PostShow();
        return;
    }
    // Any one reason to be hidden makes the press a show, which then has to clear both flags.
    const bool hidden = ManuallyHiddenFlag || AutoHiddenFlag || !a.WindowVisible();
    if (!hidden) {
        ManuallyHiddenFlag = true;
        a.WriteStateInt(L"ManuallyHidden", 1);
        VisibleUntil = 0.0;
        ShownOverFullscreen = false;
        RepaintFlag = true;
        a.PostShow();
        return;
    }
    ManuallyHiddenFlag = false;
    a.WriteStateInt(L"ManuallyHidden", 0);
    AutoHiddenFlag = false;
    ShownOverFullscreen = true;
    VisibleUntil = now + idle;
    RepaintFlag = true;
    a.ShowWindowNoActivate();
    a.PostShow();
}
