/*
 * Keeps one notification client attached to the default render device and publishes that device's
 * volume, mute state and Bluetooth flag. Bind builds what is missing in order: client, enumerator,
 * then endpoint volume, and keeps the first two for later calls. Each step may fail and return
 * early, leaving what was built for the next Bind. Volume and mute go into the live state under
 * LiveStateMutex, whereas the Bluetooth flag and the repaint request are set outside it.
 */
#include "loop/audio_endpoint_watch.h"

#include <propsys.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "module_services.h"
#include "state/island_shared.h"
#include "state/live_state.h"

namespace {

// PKEY_Device_EnumeratorName.
constexpr PROPERTYKEY kEnumeratorName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 24};

class WindowsAudioDevices final : public AudioDeviceSource {
public:
    HRESULT CreateEnumerator(IMMDeviceEnumerator** out) override {
        return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(out));
    }
};

// Compares the first three letters of the device's enumerator name, ignoring case, so "BTHENUM"
// counts as Bluetooth. A property that cannot be read counts as not Bluetooth.
bool IsBluetoothOutput(IMMDevice* device) {
    Microsoft::WRL::ComPtr<IPropertyStore> props;
    if (FAILED(device->OpenPropertyStore(STGM_READ, props.GetAddressOf())) || !props) return false;
    PROPVARIANT v;
    PropVariantInit(&v);
    bool bt = false;
    if (SUCCEEDED(props->GetValue(kEnumeratorName, &v)) && v.vt == VT_LPWSTR && v.pwszVal) {
        bt = _wcsnicmp(v.pwszVal, L"BTH", 3) == 0;
    }
    // Frees the string the value holds, so the comparison has to come first.
    PropVariantClear(&v);
    return bt;
}

}  // namespace

AudioDeviceSource& SystemAudioDevices() {
    static WindowsAudioDevices devices;
    return devices;
}

namespace {
std::atomic<AudioDeviceSource*> IslandDevices{nullptr};
}  // namespace

AudioDeviceSource& IslandAudioDevices() {
    AudioDeviceSource* source = IslandDevices.load();
    return source ? *source : SystemAudioDevices();
}

// The pointer is not owned: the source must outlive each watch built on it. A watch keeps the
// reference it was constructed with, so a later call does not redirect it.
void UseIslandAudioDevices(AudioDeviceSource* source) { IslandDevices = source; }

void AudioEndpointWatch::Bind() {
    if (!volumeClient_) {
        Microsoft::WRL::ComPtr<IUnknown> client;
        // Attach takes over the returned reference without adding another.
        client.Attach(CreateVolumeNotifyClient());
        // Both interfaces are kept or neither, because the test above looks at volumeClient_
        // alone.
        if (!client || FAILED(client.As(&volumeClient_)) || FAILED(client.As(&deviceClient_))) {
            volumeClient_.Reset();
            deviceClient_.Reset();
            return;
        }
    }
    if (!enumerator_) {
        Microsoft::WRL::ComPtr<IMMDeviceEnumerator> made;
        if (FAILED(source_.CreateEnumerator(made.GetAddressOf())) || !made) return;
        enumerator_ = made;
        // Registered only when the enumerator is made, so repeated binds do not register the
        // client again.
        enumerator_->RegisterEndpointNotificationCallback(deviceClient_.Get());
    }
    // The old endpoint goes first; if a later step fails, HoldsEndpointVolume reports false
    // instead of a stale device.
    DropEndpointVolume();
    const bool wasBt = OutputIsBluetooth;
    Microsoft::WRL::ComPtr<IMMDevice> device;
    if (FAILED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, device.GetAddressOf())) || !device) {
        OutputIsBluetooth = false;
        if (wasBt) RepaintFlag = true;
        return;
    }
    const bool bt = IsBluetoothOutput(device.Get());
    OutputIsBluetooth = bt;
    if (bt != wasBt) RepaintFlag = true;
    Microsoft::WRL::ComPtr<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(volume.GetAddressOf()))) ||
        !volume) {
        return;
    }
    // Registering before the first reading means that a change made in between still reaches the
    // client.
    if (FAILED(volume->RegisterControlChangeNotify(volumeClient_.Get()))) return;
    float scalar = 0;
    BOOL muted = FALSE;
    if (FAILED(volume->GetMasterVolumeLevelScalar(&scalar)) || FAILED(volume->GetMute(&muted))) {
        // volume_ is not set yet, so DropEndpointVolume could not undo this registration later.
        volume->UnregisterControlChangeNotify(volumeClient_.Get());
        return;
    }
    // The baseline the client's notifications compare with.
    {
        std::lock_guard guard(LiveStateMutex);
        // Adding 0.5 before the cut rounds to the nearest percent: 0.426 becomes 43.1 and then 43.
        SharedLiveState().system.volumeLevel = std::clamp(int(scalar * 100 + 0.5f), 0, 100);
        SharedLiveState().system.volumeMuted = muted != FALSE;
    }
    volume_ = volume;
}

void AudioEndpointWatch::DropEndpointVolume() {
    if (!volume_) return;
    volume_->UnregisterControlChangeNotify(volumeClient_.Get());
    volume_.Reset();
}

// The clients are released last, since both unregister calls need their pointers.
void AudioEndpointWatch::Release() {
    DropEndpointVolume();
    if (enumerator_) {
        enumerator_->UnregisterEndpointNotificationCallback(deviceClient_.Get());
        enumerator_.Reset();
    }
    deviceClient_.Reset();
    volumeClient_.Reset();
}
