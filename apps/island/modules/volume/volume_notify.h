/*
 * Carries volume and mute changes of the output into the live state, and flags a change of the
 * default device. The client is itself the volume callback and holds the device callback as a
 * member, which hands its COM calls back to the client. Either interface therefore keeps the whole
 * object alive, and the last Release on either one deletes it.
 */
#pragma once
// The Volume activity's producer: the endpoint-volume and device notifications of the default
// output, one COM object with two interfaces and one reference count.
#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <atomic>

// percent = level x 100 rounded half up, 0..100.
int VolumePercent(float level);
// With raise false the level is only recorded and the activity is not shown.
void PublishVolumeLevel(float level, bool muted, bool raise);

class VolumeNotifyClient final : public IAudioEndpointVolumeCallback {
public:
    // With one reference.
    static VolumeNotifyClient* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data) override;

    // Adds no reference: the pointer is valid only while the client lives.
    IMMNotificationClient* DeviceNotifications() { return &device_; }

private:
    VolumeNotifyClient() = default;
    // Private, so that outside code must end the object through Release.
    ~VolumeNotifyClient() = default;

    class DeviceInterface final : public IMMNotificationClient {
    public:
        explicit DeviceInterface(VolumeNotifyClient& owner) : owner_(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner_.QueryInterface(iid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }
        HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override;
        HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

    private:
        VolumeNotifyClient& owner_;
    };

    // Starts at 1 for the reference Create hands out; atomic because references may change on
    // several threads.
    std::atomic<ULONG> count_{1};
    DeviceInterface device_{*this};
};
