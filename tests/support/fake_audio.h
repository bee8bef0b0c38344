/*
 * Imitates the chain from device enumerator to render device to endpoint volume. Code under test
 * registers its callbacks on these objects, and the test then drives them through change() and
 * switch_default(), which call the registered client directly on the calling thread. Public fields
 * set the state and the failures to return. One log can be shared by several objects, so it shows
 * the order of calls across them, and it must outlive their use.
 */
#pragma once
// Core Audio stand-ins where Windows would answer (Wine never calls a volume client back): an
// endpoint volume, a render device with its enumerator name, and a device enumerator. Each keeps
// the client registered with it, as Windows does, and writes every registration to a shared log
// in call order. The test owns them; the count only shows what the code under test still holds.
#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <propsys.h>

#include <atomic>
#include <string>
#include <vector>

namespace vm::test {

using AudioLog = std::vector<std::string>;

// IUnknown for one interface, counted but never freed by its count.
template <class Interface>
class FakeCom : public Interface {
public:
    // Answers only for IUnknown and the one interface given, not for interfaces in between. The
    // reference added here is the caller's to release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    // Reaching zero deletes nothing, which lets these objects live on the stack or as members of
    // one another.
    ULONG STDMETHODCALLTYPE Release() override { return --count_; }
    // References others hold (the test's own is not counted).
    ULONG held() const { return count_ - 1; }

private:
    // Starts at one for the test's own reference, so two AddRef calls and one Release leave held()
    // at 1.
    std::atomic<ULONG> count_{1};
};

class FakeEndpointVolume final : public FakeCom<IAudioEndpointVolume> {
public:
    explicit FakeEndpointVolume(std::string name = "endpoint", AudioLog* log = nullptr)
        : name_(std::move(name)), log_(log) {}
    // Gives back the reference taken at registration when the client never unregistered.
    ~FakeEndpointVolume() { if (client) client->Release(); }

    float level = 0;
    BOOL muted = FALSE;
    int mute_calls = 0;
    // Set one to a failure code to make the matching calls return it. The read failure covers both
    // the level and the mute state.
    HRESULT fail_register = S_OK, fail_read = S_OK, fail_set_level = S_OK;
    // Holds a counted reference while registered.
    IAudioEndpointVolumeCallback* client = nullptr;

    // A change as Windows reports it to the registered client; false when none is registered.
    bool change(float new_level, bool new_muted) {
        // The state changes before the callback, so a client that reads the volume inside OnNotify
        // gets the new values. It also changes when no client is registered.
        level = new_level;
        muted = new_muted;
        if (!client) return false;
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        data.fMasterVolume = new_level;
        data.bMuted = new_muted;
        // One channel agrees with GetChannelCount and fits the single array element that the
        // structure declares.
        data.nChannels = 1;
        data.afChannelVolumes[0] = new_level;
        return SUCCEEDED(client->OnNotify(&data));
    }

    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback* c) override {
        // Logged before the checks, so a refused registration appears in the log as well.
        note("register");
        if (FAILED(fail_register)) return fail_register;
        if (!c) return E_POINTER;
        // The new client is referenced before the old one is released; registering the same client
        // twice therefore cannot drop its last reference in between.
        c->AddRef();
        if (client) client->Release();
        client = c;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* c) override {
        note("unregister");
        // Only the current client can be removed. One that a later registration replaced gets
        // E_INVALIDARG, and its reference is already gone.
        if (!c || c != client) return E_INVALIDARG;
        client->Release();
        client = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* n) override { *n = 1; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float v, LPCGUID) override {
        if (FAILED(fail_set_level)) return fail_set_level;
        // Stored as given, without range check or callback; only change() notifies the client.
        level = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* v) override {
        if (FAILED(fail_read)) return fail_read;
        *v = level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL m, LPCGUID) override {
        muted = m;
        // Counts each call, even one that leaves the mute state as it was.
        ++mute_calls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* m) override {
        if (FAILED(fail_read)) return fail_read;
        *m = muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

private:
    void note(const char* what) {
        // The name tells volumes apart in a shared log: the default one writes "endpoint volume
        // register".
        if (log_) log_->push_back(name_ + " volume " + what);
    }
    std::string name_;
    AudioLog* log_;
};

// A render device whose property store answers only the enumerator name.
class FakeAudioDevice final : public FakeCom<IMMDevice> {
public:
    // The device's name goes to its volume alone, as the prefix of that volume's log entries.
    FakeAudioDevice(std::string name, AudioLog* log, std::wstring enumerator = L"HDAUDIO")
        : volume(name, log), enumerator_name(std::move(enumerator)) {}

    FakeEndpointVolume volume;
    std::wstring enumerator_name;
    HRESULT fail_activate = S_OK;

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override {
        if (FAILED(fail_activate)) return fail_activate;
        if (!IsEqualIID(iid, __uuidof(IAudioEndpointVolume))) return E_NOINTERFACE;
        // The volume is a member, so the pointer is valid only while the device lives. The
        // reference counts on the volume, so volume.held() shows it and the device's own held()
        // does not.
        volume.AddRef();
        *out = static_cast<IAudioEndpointVolume*>(&volume);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** out) override {
        // Counted on the member store, again not on the device.
        properties_.AddRef();
        *out = &properties_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* s) override { *s = DEVICE_STATE_ACTIVE; return S_OK; }

private:
    // Reads the enumerator name from its owner at each query, so a test may change the name after
    // the store has been opened.
    class Properties final : public FakeCom<IPropertyStore> {
    public:
        explicit Properties(FakeAudioDevice& owner) : owner_(owner) {}
        HRESULT STDMETHODCALLTYPE GetCount(DWORD* n) override { *n = 1; return S_OK; }
        HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* v) override {
            // PKEY_Device_EnumeratorName.
            static const GUID kDeviceProperties = {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}};
            PropVariantInit(v);
            // An unknown key succeeds with an empty variant, as a real property store answers for
            // a property it lacks.
            if (!IsEqualGUID(key.fmtid, kDeviceProperties) || key.pid != 24) return S_OK;
            const std::wstring& name = owner_.enumerator_name;
            // The receiver frees the text with PropVariantClear, which needs the COM task
            // allocator. "HDAUDIO" takes eight characters with its NUL, or 16 bytes.
            auto* text = static_cast<wchar_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(wchar_t)));
            if (!text) return E_OUTOFMEMORY;
            wcscpy(text, name.c_str());
            v->vt = VT_LPWSTR;
            v->pwszVal = text;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
        HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

    private:
        FakeAudioDevice& owner_;
    };
    Properties properties_{*this};
};

class FakeDeviceEnumerator final : public FakeCom<IMMDeviceEnumerator> {
public:
    explicit FakeDeviceEnumerator(AudioLog* log = nullptr) : log_(log) {}
    ~FakeDeviceEnumerator() { if (client) client->Release(); }

    // Not owned: the device must outlive its time as the default.
    FakeAudioDevice* default_render = nullptr;  // none: no default output
    IMMNotificationClient* client = nullptr;

    // The default output changes as Windows reports it; false when no client is registered.
    bool switch_default(FakeAudioDevice* device, EDataFlow flow = eRender, ERole role = eConsole) {
        // Replaced before the callback, so a client that asks for the default endpoint from inside
        // it gets the new device. Null leaves no default output. The id passed on is the same for
        // each device.
        default_render = device;
        if (!client) return false;
        return SUCCEEDED(client->OnDefaultDeviceChanged(flow, role, L"{0.0.0.00000000}.{fake}"));
    }

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** out) override {
        note("default endpoint");
        *out = nullptr;
        // Only the render flow has a default; the role makes no difference.
        if (flow != eRender || !default_render) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        // The caller owns this reference, so the device's held() stays above zero until it is
        // released.
        default_render->AddRef();
        *out = default_render;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* c) override {
        note("enumerator register");
        if (!c) return E_POINTER;
        // Same order as for the volume client: reference the new one first, in case it is also the
        // old one.
        c->AddRef();
        if (client) client->Release();
        client = c;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* c) override {
        note("enumerator unregister");
        if (!c || c != client) return E_INVALIDARG;
        client->Release();
        client = nullptr;
        return S_OK;
    }

private:
    void note(const char* what) {
        // Entries carry no object name, so two enumerators sharing a log cannot be told apart.
        if (log_) log_->push_back(what);
    }
    AudioLog* log_;
};

}  // namespace vm::test
