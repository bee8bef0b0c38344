#pragma once
// The watch on the default output's volume: the volume client registered for device changes with
// the device enumerator and for volume changes with the default render endpoint, bound again
// whenever AudioDeviceChanged is set. The enumerator comes from an AudioDeviceSource, so tests
// stand in for Windows (whose callbacks never arrive under Wine).
#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

class AudioDeviceSource {
public:
    virtual ~AudioDeviceSource() = default;
    virtual HRESULT CreateEnumerator(IMMDeviceEnumerator** out) = 0;
};

// Windows' multimedia device enumerator.
AudioDeviceSource& SystemAudioDevices();
// The devices the island's render loop watches: Windows', unless a test in this process put
// its own in place before the island started (null puts Windows' back).
AudioDeviceSource& IslandAudioDevices();
void UseIslandAudioDevices(AudioDeviceSource* source);

class AudioEndpointWatch {
public:
    explicit AudioEndpointWatch(AudioDeviceSource& source) : source_(source) {}
    AudioEndpointWatch(const AudioEndpointWatch&) = delete;
    AudioEndpointWatch& operator=(const AudioEndpointWatch&) = delete;
    ~AudioEndpointWatch() { Release(); }

    // Binds the client to the current default output; a failure is retried on the next change.
    void Bind();
    // Unregisters the client from the endpoint volume, then from the enumerator, and lets all go.
    void Release();
    bool HoldsEndpointVolume() const { return volume_ != nullptr; }

private:
    void DropEndpointVolume();

    AudioDeviceSource& source_;
    Microsoft::WRL::ComPtr<IAudioEndpointVolumeCallback> volumeClient_;
    Microsoft::WRL::ComPtr<IMMNotificationClient> deviceClient_;
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator_;
    Microsoft::WRL::ComPtr<IAudioEndpointVolume> volume_;
};
