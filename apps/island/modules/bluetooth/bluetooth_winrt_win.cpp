// The Bluetooth module's Windows side: device watchers, device lookups and the Low Energy
// battery read over the Windows Runtime (interfaces declared here), the kept battery
// property over SetupAPI. bluetoothapis.dll is never called.
#include <windows.h>
#include <objbase.h>
#include <setupapi.h>
#include <devpropdef.h>
#include <wrl/client.h>

#include "bluetooth/bluetooth_devices.h"
#include "bluetooth/bluetooth_platform.h"
#include "state/island_shared.h"
#include "shell/winrt_abi.h"
#include "shell/winrt_devices.h"

namespace {

using Microsoft::WRL::ComPtr;
using vm::winrt::AgileCallback;
using vm::winrt::EventToken;
using vm::winrt::IAsyncOperation;
using namespace vm::winrt;

// Windows.Devices.Enumeration
// TypedEventHandler<DeviceWatcher, DeviceInformation | DeviceInformationUpdate | Object>
constexpr GUID IID_WatcherInfoHandler = {0x03C5A07B, 0x990C, 0x5D09, {0xB0, 0xB8, 0x57, 0x34, 0xEA, 0xA3, 0x82, 0x22}};
// The runtime asks a handler for the IID of its exact delegate type, so each event needs its own,
// and swapping two makes the registration fail.
constexpr GUID IID_WatcherUpdateHandler = {0x906F1254, 0x79AD, 0x54FC, {0x93, 0xC4, 0xCD, 0xB9, 0x9B, 0x43, 0x78, 0x99}};
constexpr GUID IID_WatcherObjectHandler = {0x9234630F, 0x1FF4, 0x54F6, {0x9E, 0x3F, 0xAC, 0x20, 0x36, 0x9B, 0x77, 0x25}};
// Windows.Devices.Bluetooth
constexpr GUID IID_IBluetoothLEDevice3 = {0xAEE9E493, 0x44AC, 0x40DC, {0xAF, 0x33, 0xB2, 0xC1, 0x3C, 0x01, 0xCA, 0x46}};
constexpr GUID IID_IGattCharacteristic = {0x59CB50C1, 0x5934, 0x4F68, {0xA1, 0x98, 0xEB, 0x86, 0x4F, 0xA4, 0x4E, 0x6B}};
// Query casts to the interface struct without any check, so each IID must stay paired with the
// struct whose layout it names.
constexpr GUID IID_IGattDeviceService3 = {0xB293A950, 0x0C53, 0x437C, {0xA9, 0xB3, 0x5C, 0x32, 0x10, 0xC6, 0xE5, 0x69}};
// AsyncOperationCompletedHandler<...> of the operations waited for
constexpr GUID IID_BluetoothDeviceDone = {0xB2E8CDD1, 0x66AA, 0x5892, {0x85, 0xA3, 0x8F, 0x0B, 0x16, 0x5E, 0x43, 0xFC}};
constexpr GUID IID_BluetoothLEDeviceDone = {0x9156B79F, 0xC54A, 0x5277, {0x8F, 0x8B, 0xD2, 0xCC, 0x43, 0xC7, 0xE0, 0x04}};
constexpr GUID IID_GattServicesDone = {0x74AB0892, 0xA631, 0x5D6C, {0xB1, 0xB4, 0xBD, 0x2E, 0x1A, 0x74, 0x1A, 0x9B}};
constexpr GUID IID_GattCharacteristicsDone = {0xD6A15475, 0x1E72, 0x5C56, {0x98, 0xE8, 0x88, 0xF4, 0xBC, 0x3E, 0x03, 0x13}};
constexpr GUID IID_GattReadDone = {0xD8992AA0, 0xEAC2, 0x55B7, {0x92, 0xC5, 0x89, 0x48, 0x86, 0xBE, 0xB0, 0xCA}};
// Battery Service and Battery Level in the Bluetooth base UUID.
constexpr GUID kBatteryService = {0x0000180F, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
constexpr GUID kBatteryLevel = {0x00002A19, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
constexpr GUID kDevClassBluetooth = {0xe0cbf06c, 0xcd8b, 0x4647, {0xbb, 0x8a, 0x26, 0x3b, 0x43, 0xf0, 0xf9, 0x74}};
constexpr DEVPROPKEY kBatteryProperty = {{0x104EA319, 0x6EE2, 0x4701, {0xBD, 0x47, 0x8D, 0xDB, 0xF4, 0x25, 0xBB, 0xE5}}, 2};
constexpr int kConnected = 1;    // BluetoothConnectionStatus.Connected
// Uncached makes the GATT calls ask the device itself, so a battery read may wait on the radio but
// does not return an old level.
constexpr int kUncached = 1;     // BluetoothCacheMode.Uncached
constexpr int kGattSuccess = 0;  // GattCommunicationStatus.Success

// One shape serves all three watcher events, since their delegates differ in IID and argument type
// but not in layout. The lambdas in CreateWatcher query args for the real type.
struct ITypedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IInspectable* args) = 0;
};
// Calls go through the vtable by position, so the methods must keep this order and count. Those
// not called here hold the slots before GetGattServicesForUuidWithCacheModeAsync in place.
struct IBluetoothLEDevice3 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DeviceAccessInformation(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestAccessAsync(IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGattServicesAsync(IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGattServicesWithCacheModeAsync(int mode, IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGattServicesForUuidAsync(GUID uuid, IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGattServicesForUuidWithCacheModeAsync(GUID uuid, int mode, IAsyncOperation** op) = 0;
};
// Serves as the view for both services and characteristics. Items come out as plain IInspectable
// and must be queried for their own interface before use.
struct IVectorView : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IInspectable** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};
// GattDeviceServicesResult and GattCharacteristicsResult share this shape.
struct IGattListResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Status(int* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProtocolError(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Items(IVectorView** items) = 0;
};
struct IGattDeviceService3 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DeviceAccessInformation(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Session(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SharingMode(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestAccessAsync(IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenAsync(int mode, IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCharacteristicsAsync(IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCharacteristicsWithCacheModeAsync(int mode, IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCharacteristicsForUuidAsync(GUID uuid, IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCharacteristicsForUuidWithCacheModeAsync(GUID uuid, int mode, IAsyncOperation** op) = 0;
};
// Only ReadValueWithCacheModeAsync is called. The nine methods before it are there to put it in
// the right slot.
struct IGattCharacteristic : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetDescriptors(GUID uuid, IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CharacteristicProperties(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProtectionLevel(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ProtectionLevel(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserDescription(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Uuid(GUID* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AttributeHandle(UINT16* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PresentationFormats(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadValueAsync(IAsyncOperation** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadValueWithCacheModeAsync(int mode, IAsyncOperation** op) = 0;
};
struct IGattReadResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Status(int* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(IBuffer** value) = 0;
};

// An owned HSTRING.
struct HString {
    // Null is a valid HSTRING and means the empty string, so an unset value can still be read by
    // Text.
    HSTRING value = nullptr;
    ~HString() {
        if (value) WindowsDeleteString(value);
    }
    std::wstring Text() const {
        UINT32 n = 0;
        // The length comes from the string itself and not from a terminator, so embedded nulls
        // survive the copy.
        const wchar_t* p = WindowsGetStringRawBuffer(value, &n);
        return p ? std::wstring(p, n) : std::wstring();
    }
};

// A reference to `text` for the length of one call.
struct HStringRef {
    // The string lives in this header and points at the caller's characters, so both the header
    // and `text` must outlive each use of `value`, and `text` must not change meanwhile.
    HSTRING_HEADER header{};
    HSTRING value = nullptr;
    explicit HStringRef(const std::wstring& text) {
        // Callers test `value` for null. An empty text gives null as well, so they treat it like a
        // failure.
        if (FAILED(WindowsCreateStringReference(text.c_str(), UINT32(text.size()), &header, &value))) value = nullptr;
    }
};

// The cast to void** hides the type, so T must be the interface that `iid` names. Whatever `out`
// held before is released first.
template <class T>
bool Factory(const wchar_t* className, const GUID& iid, ComPtr<T>& out) {
    return SUCCEEDED(vm::winrt::activation_factory(className, iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf())));
}

template <class T>
bool Query(IUnknown* from, const GUID& iid, ComPtr<T>& out) {
    // A null `from` gives false, which covers an event that arrives without arguments.
    return from && SUCCEEDED(from->QueryInterface(iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf())));
}

// Waits for `op` and takes its interface result; false when a call fails.
template <class T>
bool Await(HRESULT started, IAsyncOperation* op, const GUID& handler, ComPtr<T>& out) {
    ComPtr<IAsyncOperation> hold;
    // Attach takes over the caller's reference without adding one, so the operation is released on
    // each way out, the early return included.
    hold.Attach(op);
    if (FAILED(started) || !op) return false;
    // Blocks the calling thread until the operation ends. True does not promise an object: `out`
    // may still be null, as ClassicDevice expects for a device that is not found.
    return static_cast<bool>(vm::winrt::wait_for_async(op, handler, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf())));
}

// Turns a std::function into a runtime event delegate. The IID is given at construction, so this
// one class serves all three watcher events.
class Handler : public AgileCallback<ITypedEventHandler> {
public:
    Handler(const GUID& iid, std::function<HRESULT(IInspectable*)> call) : AgileCallback(iid), call_(std::move(call)) {}
    HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, IInspectable* args) noexcept override {
        // Invoke is noexcept and is called by the runtime, so an exception from a string copy or
        // from the module's handler would end the process. Here it becomes E_FAIL.
        try {
            return call_(args);
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    std::function<HRESULT(IInspectable*)> call_;
};

// Wraps a watcher whose handlers CreateWatcher has already attached, so no event raised after
// Start goes unheard. The result of Start or Stop tells whether the call was accepted, not whether
// enumeration has finished.
class RuntimeWatcher : public BluetoothWatcher {
public:
    explicit RuntimeWatcher(ComPtr<IDeviceWatcher> w) : watcher_(std::move(w)) {}
    bool Start() override { return SUCCEEDED(watcher_->Start()); }
    bool Stop() override { return SUCCEEDED(watcher_->Stop()); }

private:
    ComPtr<IDeviceWatcher> watcher_;
};

// Owns the device set and a list of its entries taken once at construction. Devices that come or
// go later do not change Count, so an index stays valid for the life of the object.
class SetupList : public BluetoothSetupList {
public:
    explicit SetupList(HDEVINFO set) : set_(set) {
        for (DWORD i = 0;; ++i) {
            SP_DEVINFO_DATA d{};
            // SetupAPI rejects the structure unless its size is filled in before the call.
            d.cbSize = sizeof(d);
            // The call fails past the last entry, which is the normal end of the loop; any other
            // failure ends it too and keeps the entries found so far.
            if (!SetupDiEnumDeviceInfo(set_, i, &d)) break;
            devices_.push_back(d);
        }
    }
    // The entries in devices_ have meaning only together with this set, so it is kept open until
    // the list itself goes.
    ~SetupList() override { SetupDiDestroyDeviceInfoList(set_); }
    size_t Count() const override { return devices_.size(); }
    // The index is not checked here or in BatteryProperty, so it must be below Count().
    bool InstanceId(size_t i, std::wstring& id) override {
        wchar_t buf[512] = {};
        // An id that does not fit in 512 characters, terminator included, makes the call fail, and
        // `id` is then left as it was.
        if (!SetupDiGetDeviceInstanceIdW(set_, &devices_[i], buf, 512, nullptr)) return false;
        id = buf;
        return true;
    }
    bool BatteryProperty(size_t i, DWORD& type, BYTE& value) override {
        DEVPROPTYPE t = 0;
        // The buffer has room for one byte, so a property with more data makes the call fail
        // instead of being cut. The caller must still look at `type` before reading `value` as a
        // level.
        if (!SetupDiGetDevicePropertyW(set_, &devices_[i], &kBatteryProperty, &t, &value, 1, nullptr, 0)) return false;
        type = t;
        return true;
    }

private:
    HDEVINFO set_;
    std::vector<SP_DEVINFO_DATA> devices_;
};

// Holds no state: each call gets its activation factory anew and keeps its objects in locals.
// Lookups and reads block until the runtime answers, so they belong on a worker thread with COM
// initialised, such as the one BluetoothThreadProc sets up.
class RuntimeBluetooth : public BluetoothPlatform {
public:
    std::optional<std::wstring> ClassicSelector() override {
        return Selector(L"Windows.Devices.Bluetooth.BluetoothDevice", IID_IBluetoothDeviceStatics2);
    }
    std::optional<std::wstring> LowEnergySelector() override {
        return Selector(L"Windows.Devices.Bluetooth.BluetoothLEDevice", IID_IBluetoothLEDeviceStatics2);
    }

    // Builds the watcher, then registers the three handlers, and returns it unstarted. A failure
    // at any step gives null and releases what was made so far.
    std::unique_ptr<BluetoothWatcher> CreateWatcher(const std::wstring& selector, BluetoothWatcherHandlers h) override {
        ComPtr<IDeviceInformationStatics> statics;
        if (!Factory(L"Windows.Devices.Enumeration.DeviceInformation", IID_IDeviceInformationStatics, statics)) return nullptr;
        HStringRef aqs(selector);
        ComPtr<IDeviceWatcher> watcher;
        if (!aqs.value || FAILED(statics->CreateWatcherAqsFilter(aqs.value, watcher.GetAddressOf())) || !watcher) return nullptr;
        // Nothing here removes a handler by its token, so the three registrations can write to the
        // same variable.
        EventToken token{};
        auto completed = [done = h.enumerationCompleted](IInspectable*) -> HRESULT {
            // Only this handler may be left empty. An empty `added` or `removed` would throw when
            // called, and Handler would turn that into E_FAIL.
            if (done) done();
            return S_OK;
        };
        auto added = [call = h.added](IInspectable* args) -> HRESULT {
            ComPtr<IDeviceInformation> info;
            if (!Query(args, IID_IDeviceInformation, info)) return E_NOINTERFACE;
            // Both strings are owned by these locals, so they are freed on the failing returns as
            // well.
            HString id, name;
            HRESULT hr = info->get_Id(&id.value);
            if (SUCCEEDED(hr)) hr = info->get_Name(&name.value);
            if (FAILED(hr)) return hr;
            // The module's own result goes back to the runtime as the result of the event.
            return call({id.Text(), name.Text()});
        };
        auto removed = [call = h.removed](IInspectable* args) -> HRESULT {
            ComPtr<IDeviceInformationUpdate> update;
            if (!Query(args, IID_IDeviceInformationUpdate, update)) return E_NOINTERFACE;
            HString id;
            const HRESULT hr = update->get_Id(&id.value);
            return FAILED(hr) ? hr : call(id.Text());
        };
        ComPtr<Handler> onCompleted, onAdded, onRemoved;
        // Attach adds no reference, so it counts on a new Handler starting with one. The watcher
        // takes its own reference on registration, and these pointers can then go out of scope.
        onCompleted.Attach(new Handler(IID_WatcherObjectHandler, completed));
        onAdded.Attach(new Handler(IID_WatcherInfoHandler, added));
        onRemoved.Attach(new Handler(IID_WatcherUpdateHandler, removed));
        if (FAILED(watcher->add_EnumerationCompleted(onCompleted.Get(), &token)) ||
            FAILED(watcher->add_Added(onAdded.Get(), &token)) || FAILED(watcher->add_Removed(onRemoved.Get(), &token))) {
            return nullptr;
        }
        return std::make_unique<RuntimeWatcher>(std::move(watcher));
    }

    // Has three outcomes: false for a failed call, true with `exists` unset when the lookup worked
    // but gave no device, and true with the address filled in. The class is optional and never
    // causes a false.
    bool ClassicDevice(const std::wstring& id, ClassicDeviceInfo& info) override {
        info = {};
        ComPtr<IBluetoothDeviceStatics> statics;
        if (!Factory(L"Windows.Devices.Bluetooth.BluetoothDevice", IID_IBluetoothDeviceStatics, statics)) return false;
        HStringRef ref(id);
        IAsyncOperation* op = nullptr;
        ComPtr<IBluetoothDevice> device;
        if (!ref.value || !Await(statics->FromIdAsync(ref.value, &op), op, IID_BluetoothDeviceDone, device)) return false;
        if (!device) return true;
        info.exists = true;
        // `exists` is already set when the address fails, so callers must check the return value
        // before they read `info`.
        if (FAILED(device->get_BluetoothAddress(&info.address))) return false;
        // The battery read needs only the address; the kind falls back to Other without the class.
        ComPtr<IBluetoothClassOfDevice> cls;
        info.classKnown = SUCCEEDED(device->get_ClassOfDevice(cls.GetAddressOf())) && cls &&
                          SUCCEEDED(cls->get_MajorClass(&info.majorClass));
        return true;
    }

    std::unique_ptr<BluetoothSetupList> PresentBluetoothDevices() override {
        // Without a class GUID, DIGCF_ALLCLASSES is required; the enumerator name then narrows the
        // set to Bluetooth devices.
        HDEVINFO set = SetupDiGetClassDevsExW(nullptr, L"BTHENUM", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES, nullptr, nullptr, nullptr);
        // The class list is tried only when the first call fails. A valid but empty "BTHENUM" set
        // is returned as it is.
        if (set == INVALID_HANDLE_VALUE) set = SetupDiGetClassDevsW(&kDevClassBluetooth, nullptr, nullptr, DIGCF_PRESENT);
        if (set == INVALID_HANDLE_VALUE) return nullptr;
        // The list takes over the handle and destroys it, so it must not be closed here.
        return std::make_unique<SetupList>(set);
    }

    // Walks from the device to its Battery Service, then to the Battery Level characteristic, then
    // to its value, with one blocking wait per step. Any failure or missing piece ends the walk
    // with -1.
    int ReadLowEnergyBatteryByte(const std::wstring& id) override {
        ComPtr<IBluetoothLEDeviceStatics> statics;
        if (!Factory(L"Windows.Devices.Bluetooth.BluetoothLEDevice", IID_IBluetoothLEDeviceStatics, statics)) return -1;
        HStringRef ref(id);
        IAsyncOperation* op = nullptr;
        ComPtr<IInspectable> device;
        if (!ref.value || !Await(statics->FromIdAsync(ref.value, &op), op, IID_BluetoothLEDeviceDone, device) || !device) return -1;
        ComPtr<IBluetoothLEDevice3> le;
        if (!Query(device.Get(), IID_IBluetoothLEDevice3, le)) return -1;
        ComPtr<IGattListResult> services;
        op = nullptr;
        if (!Await(le->GetGattServicesForUuidWithCacheModeAsync(kBatteryService, kUncached, &op), op, IID_GattServicesDone, services)) return -1;
        ComPtr<IInspectable> first;
        // FirstItem also turns away a null result and a failed GATT status, so Await's success
        // alone is not relied on.
        if (!FirstItem(services.Get(), first)) return -1;
        ComPtr<IGattDeviceService3> service;
        if (!Query(first.Get(), IID_IGattDeviceService3, service)) return -1;
        ComPtr<IGattListResult> characteristics;
        op = nullptr;
        if (!Await(service->GetCharacteristicsForUuidWithCacheModeAsync(kBatteryLevel, kUncached, &op), op,
                   IID_GattCharacteristicsDone, characteristics)) {
            return -1;
        }
        ComPtr<IInspectable> item;
        if (!FirstItem(characteristics.Get(), item)) return -1;
        ComPtr<IGattCharacteristic> characteristic;
        ComPtr<IGattReadResult> read;
        op = nullptr;
        if (!Query(item.Get(), IID_IGattCharacteristic, characteristic)) return -1;
        if (!Await(characteristic->ReadValueWithCacheModeAsync(kUncached, &op), op, IID_GattReadDone, read) || !read) return -1;
        // Starts at a value other than kGattSuccess, so a status that was never written cannot
        // pass for success.
        int status = -1;
        ComPtr<IBuffer> value;
        UINT32 length = 0;
        // The runtime call and the GATT exchange fail separately, so both are checked. The length
        // test keeps ReadByte from running on an empty buffer.
        if (FAILED(read->get_Status(&status)) || status != kGattSuccess || FAILED(read->get_Value(value.GetAddressOf())) ||
            !value || FAILED(value->get_Length(&length)) || length == 0) {
            return -1;
        }
        ComPtr<IDataReaderStatics> readers;
        ComPtr<IDataReader> reader;
        BYTE byte = 0;
        if (!Factory(L"Windows.Storage.Streams.DataReader", IID_IDataReaderStatics, readers) ||
            FAILED(readers->FromBuffer(value.Get(), reader.GetAddressOf())) || !reader || FAILED(reader->ReadByte(&byte))) {
            return -1;
        }
        // The byte widens to 0..255 and so cannot be confused with -1. It is not limited to 100
        // here.
        return byte;
    }

private:
    static std::optional<std::wstring> Selector(const wchar_t* className, const GUID& iid) {
        // Both device classes are called through this one interface, each queried by its own IID.
        // That relies on the selector method having the same slot and signature in both.
        ComPtr<IBluetoothDeviceStatics2> statics;
        if (!Factory(className, iid, statics)) return std::nullopt;
        HString selector;
        if (FAILED(statics->GetDeviceSelectorFromConnectionStatus(kConnected, &selector.value))) return std::nullopt;
        return selector.Text();
    }
    // The first item of a successful, non-empty GATT list.
    static bool FirstItem(IGattListResult* result, ComPtr<IInspectable>& item) {
        int status = -1;
        ComPtr<IVectorView> items;
        UINT32 size = 0;
        // The order matters: the items are asked for only after a good status, and the size only
        // once the view is known to exist. Items after the first are ignored.
        if (!result || FAILED(result->get_Status(&status)) || status != kGattSuccess ||
            FAILED(result->get_Items(items.GetAddressOf())) || !items || FAILED(items->get_Size(&size)) || size == 0) {
            return false;
        }
        return SUCCEEDED(items->GetAt(0, item.GetAddressOf())) && item;
    }
};

}  // namespace

DWORD WINAPI BluetoothThreadProc(void*) {
    // In the multithreaded apartment this thread can block in Await without pumping messages, and
    // the watcher events arrive on other threads.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(com)) {
        // Without COM nothing can be watched, but the thread still stays until StopEvent is set.
        // CoUninitialize is skipped, since it must pair with a successful initialisation.
        WaitForSingleObject(StopEvent, INFINITE);
        return 0;
    }
    // The context is a temporary and is gone when the statement ends, before CoUninitialize. Held
    // in a local, it could release runtime objects after COM had shut down.
    RunBluetoothWatchers(DefaultBluetoothContext(std::make_shared<RuntimeBluetooth>()), StopEvent);
    CoUninitialize();
    return 0;
}
