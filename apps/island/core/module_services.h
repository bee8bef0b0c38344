#pragma once
// What the core calls of the island's modules. The modules library defines these; tests link
// the core with recording fakes in their place.
#include <windows.h>
#include <unknwn.h>
#include <pdh.h>

#include <cstdint>
#include <string>
#include <vector>

#include "state/lookup_input.h"

struct IslandLiveState;
struct TrayItem;

// Notifications relayed by the dock (WM_COPYDATA after the sender check); TRUE when taken.
BOOL HandleNotificationCopyData(const COPYDATASTRUCT* data);
void HandleClipboardUpdate(HWND islandWindow);
std::wstring GetClipboardText(HWND islandWindow);
bool SetClipboardText(HWND islandWindow, const std::wstring& text);
// The island window's drop target with one reference, or null when the file tray has none.
IUnknown* CreateTrayDropTarget();
// Tells the dock the banner of this notification was clicked; false without a dock window.
bool PostNotificationOpen(std::uint32_t notificationId);

// Quick lookup.
void OpenQuickLookup(HWND islandWindow);
void StartLookup(const std::wstring& query);
void InsertLookupText(const std::wstring& text);
void OnLookupTextChanged();
void ExtendLookupActivity();
int LookupPrevWordBoundary(int caret);
int LookupPrevCaretPos(int caret);
int LookupNextWordBoundary(int caret);
int LookupNextCaretPos(int caret);
std::wstring CollapseWhitespace(const std::wstring& text, size_t limit);
bool HandleLookupClick(int windowX, int windowY);

// Media.
void MediaTransportAsync(int command);  // 0 previous, 1 play/pause, 2 next
void SeekMediaAsync(std::int64_t position);
void SwitchMediaSession(const std::wstring& appId);
void PickMediaSession(const std::wstring& appId);  // wakes the media thread
// The chip switch the expanded page slides to: app id (copied under the pick lock), serial, direction.
struct SessionSwitchRequestView {
    std::wstring appId;
    int serial = 0;
    int direction = 1;
};
SessionSwitchRequestView CurrentSessionSwitchRequest();
void SetPreferredMediaSource(const std::wstring& appId);
std::wstring PreferredMediaSource();
void ActivateMediaSourceApp();

// Song recognition, timer, lyrics, file tray.
void StartSongRecognition(HWND islandWindow);
void OpenSongResultLink();
void StartFocusTimer(int minutes, bool isBreak);
void ToggleFocusTimerPause();
void StopFocusTimer();
void ResetLyricsNudge();
void PasteClipboardToTray(HWND islandWindow);
void DragTrayFileOut(const std::wstring& path);
void SaveFileTray();
// The per-user tray folder and its items file; false when the data folder is unusable.
bool GetFileTrayPaths(std::wstring& folder, std::wstring& file);
// A file item's folder flag, size and icon from the file system; with `byTypeOnly` (or when the
// path is gone) the icon is the shell's one for the name's type and the path is not touched.
void FillTrayFileItem(TrayItem& item, bool byTypeOnly);

// The volume notifications' client with one reference; it answers for
// IAudioEndpointVolumeCallback and IMMNotificationClient.
IUnknown* CreateVolumeNotifyClient();

// System values.
bool QueryCapabilityInUse(const wchar_t* capability, std::wstring& appName);
// Sum of a wildcard-instance counter over all interfaces but the loopback ones; 0 when unreadable.
double SumNetworkCounter(PDH_HCOUNTER counter);
