#pragma once
// The island's three global hotkeys: which are registered from the settings, and what a press
// does to the hide state (pure over the process-wide flags; the system calls are handed in).
#include <cstdint>
#include <string_view>

#include "settings/island_settings.h"

inline constexpr int HOTKEY_HIDE_SHOW = 1;
inline constexpr int HOTKEY_LOOKUP = 2;
inline constexpr int HOTKEY_SONG_ID = 3;

class HotkeySystem {
public:
    virtual ~HotkeySystem() = default;
    virtual bool Register(int id, std::uint32_t modifiers, std::uint32_t key) = 0;
    virtual void Unregister(int id) = 0;
};

// Registered flags by id (index 0 unused); ids are (re)registered in the order 2, 3, 1.
struct HotkeyFlags {
    bool registered[4] = {};
};
void RegisterHotkeysWith(const IslandSettings& settings, HotkeySystem& system, HotkeyFlags& flags);

class HotkeyActions {
public:
    virtual ~HotkeyActions() = default;
    virtual void WriteStateInt(std::wstring_view key, int value) = 0;
    virtual bool WindowVisible() = 0;
    virtual void ShowWindowNoActivate() = 0;
    virtual void PostShow() = 0;  // WM_ISLAND_SHOW
    virtual void OpenQuickLookup() = 0;
    virtual void StartSongRecognition() = 0;
};
void HandleHotkey(int id, const IslandSettings& settings, double now, HotkeyActions& actions);

// Registers from a fresh settings snapshot on IslandWindow; nothing without a window.
void RegisterIslandHotkeys();
// WM_HOTKEY on the island window.
#include <windows.h>
void HandleIslandHotkey(HWND window, int id);
