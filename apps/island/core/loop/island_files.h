#pragma once
// island.ini and island-state.ini on disk, the target monitor and its DPI.
#include <windows.h>

#include <string>
#include <string_view>

#include "settings/island_settings.h"
#include "settings/settings_keys.h"

// %APPDATA%\Velmoran, created on every call (errors ignored).
std::wstring GetAppDataDir();

// One reading of island.ini's [Settings] (missing or unreadable file: no keys).
SettingsReader ReadSettingsFile();
// Single keys read anew from the file.
std::wstring ReadSettingString(std::wstring_view key);
int ReadSettingInt(std::wstring_view key);
std::wstring ReadSettingWithAliases(std::wstring_view key, std::wstring_view older1, std::wstring_view older2 = {});

// The theme colours of preset `index` (0..7) with the colour keys read anew from island.ini.
void ApplyThemePreset(IslandSettings& settings, int index);

// island-state.ini through the system's profile functions.
int ReadStateInt(std::wstring_view key, int fallback);
void WriteStateInt(std::wstring_view key, int value);
// Last write time and size of the state file (0 while it is missing): a pass reads the file
// again only when this changes.
unsigned long long StateFileStamp();

class FileStateStore final : public IslandStateStore {
public:
    int ReadStateInt(std::wstring_view key, int fallback) override { return ::ReadStateInt(key, fallback); }
    void WriteStateInt(std::wstring_view key, int value) override { ::WriteStateInt(key, value); }
};

// Signed decimal at the start of a state value: 0 when it does not begin with a number.
int ParseStateInt(std::wstring_view text);

// -1 the monitor under the pointer, n >= 1 the n-th monitor, else (and on failure) the primary.
// Answered from a kept list of the monitors (read again after a display change, or after 5 s).
HMONITOR MonitorFromIndex(int index);
struct IslandMonitor {
    HMONITOR handle = nullptr;
    RECT work{};
    double dpiFactor = 1.0;
};
// The same for a pointer position already known; false when no monitor is known.
bool MonitorFromIndexAt(int index, POINT cursor, IslandMonitor& out);
// The window procedure calls this on display, work-area and DPI changes.
void NoteDisplayChanged();
// Effective horizontal DPI / 96 of a monitor; 1 when the system cannot tell.
double MonitorDpiFactor(HMONITOR monitor);
std::wstring UserLocaleName();
