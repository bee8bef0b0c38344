// The module services the core calls, each doing the least its callers rely on until the
// module that owns it exists: no media session, no song recognition, no file-tray storage.
// What is small and fully known (the focus timer, the preferred source) is done properly here.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <thread>

#include "island_files.h"
#include "island_shared.h"
#include "live_state.h"
#include "module_services.h"
#include "settings_load.h"
#include "translate.h"
#include "clipboard/clipboard.h"
#include "web/text.h"


IUnknown* CreateTrayDropTarget() { return nullptr; }

// Media: no session is ever shown yet, so transport presses the media keys.
void MediaTransportAsync(int command) {
    static constexpr WORD keys[] = {VK_MEDIA_PREV_TRACK, VK_MEDIA_PLAY_PAUSE, VK_MEDIA_NEXT_TRACK};
    if (command < 0 || command > 2) return;
    const WORD vk = keys[command];
    std::thread([vk] {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = vk;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    }).detach();
}
void SeekMediaAsync(std::int64_t) {}
void SwitchMediaSession(const std::wstring&) {}
void ActivateMediaSourceApp() {}

namespace {
std::mutex PreferredSourceMutex;
std::wstring PreferredSource;
}  // namespace

void SetPreferredMediaSource(const std::wstring& appId) {
    {
        std::lock_guard guard(PreferredSourceMutex);
        PreferredSource = appId;
    }
    if (MediaWakeEvent) SetEvent(MediaWakeEvent);
    RepaintFlag = true;
}

std::wstring PreferredMediaSource() {
    std::lock_guard guard(PreferredSourceMutex);
    return PreferredSource;
}

void StartSongRecognition(HWND) {}

void OpenSongResultLink() {
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().songRecognition.active = false;
    }
    RepaintFlag = true;
}

void StartFocusTimer(int minutes, bool isBreak) {
    {
        std::lock_guard guard(LiveStateMutex);
        FocusTimerState& t = SharedLiveState().timer;
        t.active = t.running = true;
        t.isBreak = isBreak;
        t.totalSeconds = minutes * 60;
        t.endTime = SecondsSinceStart() + t.totalSeconds;
        t.remaining = 0;
        t.done = false;
    }
    SurfaceIsland();
}

void ToggleFocusTimerPause() {
    {
        std::lock_guard guard(LiveStateMutex);
        FocusTimerState& t = SharedLiveState().timer;
        if (!t.active) return;
        const double now = SecondsSinceStart();
        if (t.running) {
            t.remaining = std::max(t.endTime - now, 0.0);
            t.running = false;
        } else {
            t.endTime = now + t.remaining;
            t.running = true;
        }
    }
    SurfaceIsland();
}

void StopFocusTimer() {
    {
        std::lock_guard guard(LiveStateMutex);
        FocusTimerState& t = SharedLiveState().timer;
        t.active = t.running = t.done = false;
    }
    SurfaceIsland();
}

void ResetLyricsNudge() {
    WriteStateInt(OutputIsBluetooth ? L"LyricsNudgeBtMs" : L"LyricsNudgeMs", 0);
    const IslandSettings s = GetSettingsSnapshot();
    EffectiveLyricsOffsetMs = std::clamp(s.lyricsOffsetMs + ReadStateInt(L"LyricsNudgeMs", 0), -3000, 3000);
    EffectiveLyricsOffsetBtMs = std::clamp(s.lyricsOffsetBluetoothMs + ReadStateInt(L"LyricsNudgeBtMs", 0), -3000, 3000);
    RepaintFlag = true;
}

// The file tray keeps no storage yet.
void PasteClipboardToTray(HWND) {}
void DragTrayFileOut(const std::wstring&) { TrayHoverRow = -1; TrayHoverControl = -1; }
void SaveFileTray() {}

bool QueryCapabilityInUse(const wchar_t*, std::wstring& appName) {
    appName.clear();
    return false;
}
