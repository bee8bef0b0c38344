// Volume notifications run on the system's threads: they take SettingsMutex and LiveStateMutex
// one after the other, never both.
#include "volume/volume_notify.h"

#include "module_services.h"

#include <cmath>
#include <mutex>

#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "settings/settings_load.h"

// Adding 0.5 before the cut does the rounding: 0.456 gives 46.1 and so 46. The negated comparison
// also sends NaN to 0, where converting it to int would be undefined.
int VolumePercent(float level) {
    const float scaled = level * 100.0f + 0.5f;
    if (!(scaled >= 1.0f)) return 0;
    if (scaled > 100.0f) return 100;
    return int(scaled);
}

void PublishVolumeLevel(float level, bool muted, bool raise) {
    const int percent = VolumePercent(level);
    // Read before LiveStateMutex is taken, which keeps the two locks apart.
    const bool shown = GetSettingsSnapshot().volume;
    bool wasActive = false;
    {
        std::lock_guard guard(LiveStateMutex);
        IslandLiveState& live = SharedLiveState();
        // Compared in whole percent and before the fields are overwritten, so a step that rounds
        // to the same percent does not raise the activity.
        const bool changed = percent != live.system.volumeLevel || muted != live.system.volumeMuted;
        live.system.volumeLevel = percent;
        live.system.volumeMuted = muted;
        // The stored level is already current here, even when nothing is to be shown.
        if (!raise || !changed || !shown) return;
        wasActive = live.volume.active;
        live.volume.active = true;
        live.volume.level = percent;
        live.volume.muted = muted;
        live.volume.label = L"System audio";
        // Each further change moves the end, so the activity stays until 1.8 s after the last one.
        live.volume.endTime = SecondsSinceStart() + 1.8;
    }
    RepaintFlag = true;
    // Called outside the lock, and only when the activity was not already active.
    if (!wasActive) SurfaceIsland();
}

VolumeNotifyClient* VolumeNotifyClient::Create() { return new VolumeNotifyClient; }

IUnknown* CreateVolumeNotifyClient() { return static_cast<IAudioEndpointVolumeCallback*>(VolumeNotifyClient::Create()); }

HRESULT VolumeNotifyClient::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // IUnknown gives the same pointer whichever interface is asked, as COM identity requires.
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IAudioEndpointVolumeCallback))) {
        *out = static_cast<IAudioEndpointVolumeCallback*>(this);
    } else if (IsEqualIID(iid, __uuidof(IMMNotificationClient))) {
        *out = static_cast<IMMNotificationClient*>(&device_);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG VolumeNotifyClient::AddRef() { return ++count_; }

ULONG VolumeNotifyClient::Release() {
    // Kept in a local because the object's fields are gone after the delete.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
}

HRESULT VolumeNotifyClient::OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data) {
    if (data) PublishVolumeLevel(data->fMasterVolume, data->bMuted != FALSE, true);
    return S_OK;
}

HRESULT VolumeNotifyClient::DeviceInterface::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) {
    // Windows reports the default device per flow and role; this takes one combination, so a
    // single switch is not handled several times.
    if (flow != eRender || role != eConsole) return S_OK;
    // Set before the message is posted, so that the woken window thread finds it.
    AudioDeviceChangedFlag = true;
    if (HWND w = IslandWindow.load()) PostMessageW(w, WM_NULL, 0, 0);
    return S_OK;
}
