// The hotkeys on the island window.
#include "input/hotkeys.h"

#include "loop/island_files.h"
#include "state/island_shared.h"
#include "module_services.h"
#include "settings/settings_load.h"

namespace {

// Kept for the life of the process because RegisterIslandHotkeys builds a new WindowHotkeys on
// each call, and the next call must know which ids to release.
HotkeyFlags Flags;

class WindowHotkeys final : public HotkeySystem {
public:
    explicit WindowHotkeys(HWND w) : window_(w) {}
    bool Register(int id, std::uint32_t modifiers, std::uint32_t key) override {
        // Windows ties a hotkey to a window of the calling thread, so this must run on the thread
        // that owns window_. It fails when another hotkey already holds the combination.
        return RegisterHotKey(window_, id, UINT(modifiers), UINT(key)) != FALSE;
    }
    void Unregister(int id) override { UnregisterHotKey(window_, id); }

private:
    HWND window_;
};

class WindowHotkeyActions final : public HotkeyActions {
public:
    explicit WindowHotkeyActions(HWND w) : window_(w) {}
    void WriteStateInt(std::wstring_view key, int value) override { ::WriteStateInt(key, value); }
    bool WindowVisible() override { return IsWindowVisible(window_) != FALSE; }
    void ShowWindowNoActivate() override { ShowWindow(window_, SW_SHOWNOACTIVATE); }
    // Posted, not sent, so the window handles the show only after HandleHotkey has returned with
    // its flags set.
    void PostShow() override { PostMessageW(window_, WM_ISLAND_SHOW, 0, 0); }
    void OpenQuickLookup() override { ::OpenQuickLookup(window_); }
    void StartSongRecognition() override { ::StartSongRecognition(window_); }

private:
    HWND window_;
};

}  // namespace

void RegisterIslandHotkeys() {
    HWND w = IslandWindow.load();
    // Returning here leaves Flags as they were.
    if (!w) return;
    WindowHotkeys system(w);
    RegisterHotkeysWith(GetSettingsSnapshot(), system, Flags);
}

void HandleIslandHotkey(HWND window, int id) {
    WindowHotkeyActions actions(window);
    HandleHotkey(id, GetSettingsSnapshot(), SecondsSinceStart(), actions);
}
