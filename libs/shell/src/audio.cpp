// Core Audio: the default render endpoint (eRender, eConsole) and the active outputs. With no
// sound device the enumerator has no default endpoint: the queries answer none or an empty list
// and the changes return the system error.
#include "shell/audio.h"

#include <functiondiscoverykeys_devpkey.h>
#include <propvarutil.h>

#include "base/text.h"
#include "base/win.h"
#include "shell/system_rules.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

// {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14
constexpr PROPERTYKEY kDeviceFriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

// COM must already be initialised on the calling thread, since nothing here does it.
Result<ComPtr<IMMDeviceEnumerator>> device_enumerator() {
    ComPtr<IMMDeviceEnumerator> e;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(e.GetAddressOf()));
    if (FAILED(hr)) return hresult_error("CoCreateInstance(MMDeviceEnumerator)", hr);
    return e;
}

// GetId hands over a CoTaskMem string, so the text is converted to UTF-8 before the buffer is
// freed. None means the id could not be read.
std::optional<std::string> device_id(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || !id) return std::nullopt;
    std::string text = wide_to_utf8(id);
    CoTaskMemFree(id);
    return text;
}

}  // namespace

// Looks the default endpoint up afresh on each call, so the volume functions below follow a change
// of default device. The caller owns the returned interface.
Result<ComPtr<IAudioEndpointVolume>> open_endpoint_volume() {
    Result<ComPtr<IMMDeviceEnumerator>> e = device_enumerator();
    if (!e) return e.error();
    ComPtr<IMMDevice> device;
    HRESULT hr = (*e)->GetDefaultAudioEndpoint(eRender, eConsole, device.GetAddressOf());
    if (FAILED(hr)) return hresult_error("GetDefaultAudioEndpoint", hr);
    ComPtr<IAudioEndpointVolume> volume;
    hr = device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                          reinterpret_cast<void**>(volume.GetAddressOf()));
    if (FAILED(hr)) return hresult_error("IMMDevice::Activate(IAudioEndpointVolume)", hr);
    return volume;
}

std::optional<MasterVolume> master_volume_state() {
    auto volume = open_endpoint_volume();
    if (!volume) return std::nullopt;
    MasterVolume state;
    BOOL muted = FALSE;
    // Both reads must succeed: a level without a known mute state is reported as none, not as a
    // half-filled state.
    if (FAILED((*volume)->GetMasterVolumeLevelScalar(&state.level)) || FAILED((*volume)->GetMute(&muted)))
        return std::nullopt;
    state.muted = muted != FALSE;
    return state;
}

Status set_master_mute(bool muted) {
    auto volume = open_endpoint_volume();
    if (!volume) return volume.error();
    // SetMute answers S_FALSE when the state is already the wanted one. FAILED lets that through,
    // so a repeated call still returns Ok.
    HRESULT hr = (*volume)->SetMute(muted ? TRUE : FALSE, nullptr);
    if (FAILED(hr)) return hresult_error("IAudioEndpointVolume::SetMute", hr);
    return Ok{};
}

// Works on an endpoint the caller already holds, while step_master_volume opens the default one
// for each step. The level is the scalar from 0.0 to 1.0, and it is read first so that a failed
// read changes nothing.
Status step_endpoint_volume(IAudioEndpointVolume& endpoint, float step) {
    float level = 0;
    HRESULT hr = endpoint.GetMasterVolumeLevelScalar(&level);
    if (FAILED(hr)) return hresult_error("IAudioEndpointVolume::GetMasterVolumeLevelScalar", hr);
    // Only a step up lifts the mute, so turning the volume up is heard at once. A zero or negative
    // step leaves a muted endpoint muted.
    if (step > 0) {
        BOOL muted = FALSE;
        hr = endpoint.GetMute(&muted);
        if (FAILED(hr)) return hresult_error("IAudioEndpointVolume::GetMute", hr);
        if (muted) {
            hr = endpoint.SetMute(FALSE, nullptr);
            if (FAILED(hr)) return hresult_error("IAudioEndpointVolume::SetMute", hr);
        }
    }
    hr = endpoint.SetMasterVolumeLevelScalar(stepped_volume_level(level, step), nullptr);
    if (FAILED(hr)) return hresult_error("IAudioEndpointVolume::SetMasterVolumeLevelScalar", hr);
    return Ok{};
}

Status step_master_volume(float step) {
    auto volume = open_endpoint_volume();
    if (!volume) return volume.error();
    return step_endpoint_volume(*volume->Get(), step);
}

// Devices that cannot be fetched or have no id are skipped, while one with an unreadable name
// stays in the list with an empty name. Failure of the enumeration itself gives an empty list.
std::vector<AudioOutput> audio_output_devices() {
    std::vector<AudioOutput> out;
    Result<ComPtr<IMMDeviceEnumerator>> e = device_enumerator();
    if (!e) return out;
    std::string default_id;
    ComPtr<IMMDevice> def;
    // The default is remembered by its id string because the collection below hands out its own
    // device objects, whose pointers need not match this one. Failure here is not fatal: the
    // outputs are still listed, with none marked.
    if (SUCCEEDED((*e)->GetDefaultAudioEndpoint(eRender, eConsole, def.GetAddressOf())) && def)
        default_id = device_id(def.Get()).value_or("");
    ComPtr<IMMDeviceCollection> devices;
    UINT count = 0;
    if (FAILED((*e)->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, devices.GetAddressOf())) ||
        FAILED(devices->GetCount(&count)))
        return out;
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        if (FAILED(devices->Item(i, device.GetAddressOf())) || !device) continue;
        std::optional<std::string> id = device_id(device.Get());
        if (!id) continue;
        // An empty default id (no default endpoint) marks nothing.
        bool is_default = !default_id.empty() && *id == default_id;
        out.push_back(AudioOutput{*id, audio_device_name(device.Get()), is_default});
    }
    return out;
}

// An empty string stands for each failure: no device, no property store, or a value that cannot be
// turned into text.
std::string audio_device_name(IMMDevice* device) {
    if (!device) return {};
    ComPtr<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.GetAddressOf()))) return {};
    PROPVARIANT value;
    // Must come before GetValue, because PropVariantClear below runs even when GetValue fails and
    // would otherwise read an uninitialised variant.
    PropVariantInit(&value);
    std::string name;
    if (SUCCEEDED(store->GetValue(kDeviceFriendlyName, &value))) {
        PWSTR text = nullptr;
        // The text is a separate allocation, freed on its own; clearing the variant does not
        // release it.
        if (SUCCEEDED(PropVariantToStringAlloc(value, &text)) && text) {
            name = wide_to_utf8(text);
            CoTaskMemFree(text);
        }
    }
    PropVariantClear(&value);
    return name;
}

}  // namespace vm
