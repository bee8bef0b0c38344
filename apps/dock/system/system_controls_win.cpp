// The system controls on Windows: radios and paired Bluetooth devices through the Windows
// Runtime, Native Wi-Fi, WMI and DDC/CI brightness, the night-light value of the cloud store,
// the power status, Focus sessions, the audio policy object for the default output and the
// kernel-streaming filters of Bluetooth audio. Whatever is missing (as under Wine: no runtime
// classes, no WLAN interface, no WMI rows, no DDC/CI) reads as its unknown value; nothing here
// touches bluetoothapis.dll, whose calls abort the process under Wine.
#include "system/system_controls.h"

#include <windows.h>
#include <devicetopology.h>
#include <highlevelmonitorconfigurationapi.h>
#include <mmdeviceapi.h>
#include <oleauto.h>
#include <physicalmonitorenumerationapi.h>
#include <wbemcli.h>
#include <wlanapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/text.h"
#include "notifications/focus_session.h"
#include "system/runtime_classes.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kNightLightKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CloudStore\\Store\\DefaultAccount\\Current\\"
    L"default$windows.data.bluelightreduction.bluelightreductionstate\\"
    L"windows.data.bluelightreduction.bluelightreductionstate";

// {870AF99C-171D-4F9E-AF0D-E63DF40C2BC9}, {F8679F50-850A-41CF-9C72-430F290290C8}: the
// system's audio policy object; its default-endpoint method is slot 13 of the table.
constexpr GUID kPolicyConfigClass = {0x870AF99C, 0x171D, 0x4F9E, {0xAF, 0x0D, 0xE6, 0x3D, 0xF4, 0x0C, 0x2B, 0xC9}};
constexpr GUID kPolicyConfigIid = {0xF8679F50, 0x850A, 0x41CF, {0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8}};
// Slots count from zero and include QueryInterface, AddRef and Release at 0 to 2. The number holds
// only for the interface named by kPolicyConfigIid; changing one without the other would call a
// different function.
constexpr int kSetDefaultEndpointSlot = 13;

// {7FA06C40-B8F6-4C7E-8556-E8C33A12E54D}: one-shot reconnect (0) and disconnect (1).
constexpr GUID kBtAudioPropertySet = {0x7FA06C40, 0xB8F6, 0x4C7E, {0x85, 0x56, 0xE8, 0xC3, 0x3A, 0x12, 0xE5, 0x4D}};

// Owns one BSTR for the WMI calls. They expect the length prefix that SysAllocString writes ahead
// of the text, so a plain wide string pointer must not be passed in its place.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // Lends the string for a call. It is valid only while this object lives, and the callee must
    // not free it.
    operator BSTR() const { return b_; }

private:
    BSTR b_;
};

// Owns a VARIANT that a call fills in. VariantClear frees whatever arrived, such as a BSTR, so
// early returns need no cleanup of their own.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    // For use as an output argument. Filling the same object a second time without clearing it
    // would lose a string it already holds.
    VARIANT* get() { return &v_; }

private:
    VARIANT v_;
};

// --- Native Wi-Fi ---

class WlanSession {
public:
    // Opens a client handle and remembers the first wireless interface. A failure leaves the
    // object unusable rather than throwing, so callers must ask usable() before using handle() or
    // first().
    WlanSession() {
        DWORD negotiated = 0;
        if (WlanOpenHandle(2, nullptr, &negotiated, &handle_) != ERROR_SUCCESS) {
            // Keeps the destructor from closing a handle that was never opened.
            handle_ = nullptr;
            return;
        }
        WLAN_INTERFACE_INFO_LIST* list = nullptr;
        if (WlanEnumInterfaces(handle_, nullptr, &list) == ERROR_SUCCESS && list) {
            // The GUID is copied out because the list is freed just below.
            if (list->dwNumberOfItems > 0) first_ = list->InterfaceInfo[0].InterfaceGuid;
            has_interface_ = list->dwNumberOfItems > 0;
            WlanFreeMemory(list);
        }
    }
    ~WlanSession() {
        if (handle_) WlanCloseHandle(handle_, nullptr);
    }
    // A copy would close the same handle twice.
    WlanSession(const WlanSession&) = delete;
    WlanSession& operator=(const WlanSession&) = delete;
    // An open handle is not enough: on a machine without a wireless adapter the service can answer
    // with an empty interface list.
    bool usable() const { return handle_ && has_interface_; }
    HANDLE handle() const { return handle_; }
    const GUID* first() const { return &first_; }

private:
    HANDLE handle_ = nullptr;
    GUID first_{};
    bool has_interface_ = false;
};

// An SSID is up to 32 raw bytes with a separate length and no terminator, and it may contain
// zeros. The reported length is capped so that the copy stays inside the array.
std::string ssid_bytes(const DOT11_SSID& ssid) {
    ULONG length = std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH);
    return std::string(reinterpret_cast<const char*>(ssid.ucSSID), length);
}

// --- WMI ---

ComPtr<IWbemServices> open_wmi_services() {
    // Needs COM on the calling thread, which run_worker provides. Null is returned on any failure,
    // and the callers take that as WMI being absent.
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(locator.GetAddressOf()))))
        return nullptr;
    ComPtr<IWbemServices> services;
    // The monitor brightness classes live in this namespace, not in the usual ROOT\CIMV2.
    Bstr root(L"ROOT\\WMI");
    if (FAILED(locator->ConnectServer(root, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.GetAddressOf())))
        return nullptr;
    return services;
}

// Gives the first row of a query, or null when it fails or has no rows.
ComPtr<IWbemClassObject> wmi_query_first(IWbemServices* services, const wchar_t* query) {
    Bstr language(L"WQL");
    Bstr text(query);
    ComPtr<IEnumWbemClassObject> results;
    // With these flags the call returns before the query has run, so an error in the query may
    // surface only at Next. Forward-only lets WMI drop rows already delivered.
    if (FAILED(services->ExecQuery(language, text, WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY, nullptr,
                                   results.GetAddressOf())))
        return nullptr;
    ComPtr<IWbemClassObject> first;
    ULONG returned = 0;
    // Next answers a success code even when it ran out of rows, so the count has to be checked
    // too. It waits without a time limit.
    if (FAILED(results->Next(WBEM_INFINITE, 1, first.GetAddressOf(), &returned)) || returned == 0) return nullptr;
    return first;
}

// --- DDC/CI ---

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    // The list parameter carries the address of the caller's vector. EnumDisplayMonitors calls
    // back before it returns, so that local vector is still alive.
    reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
    return TRUE;
}

// Calls visit(physical monitor, min, current, max) for every physical monitor that answers
// with min < max, until visit answers false.
template <class F>
void for_each_ddc_monitor(F&& visit) {
    std::vector<HMONITOR> monitors;
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors));
    for (HMONITOR monitor : monitors) {
        DWORD count = 0;
        // One display handle can stand for several physical monitors, for example when screens are
        // mirrored, so the count is asked first to size the array.
        if (!GetNumberOfPhysicalMonitorsFromHMONITOR(monitor, &count) || count == 0) continue;
        std::vector<PHYSICAL_MONITOR> physical(count);
        if (!GetPhysicalMonitorsFromHMONITOR(monitor, count, physical.data())) continue;
        bool go_on = true;
        for (auto& p : physical) {
            DWORD minimum = 0, current = 0, maximum = 0;
            // After visit has answered false the loop only runs out instead of returning, so that
            // DestroyPhysicalMonitors below is still reached. Monitors without a real range are
            // skipped because a level could not be scaled on them.
            if (!go_on || !GetMonitorBrightness(p.hPhysicalMonitor, &minimum, &current, &maximum) || minimum >= maximum)
                continue;
            go_on = visit(p.hPhysicalMonitor, minimum, current, maximum);
        }
        // Releases the whole array at once, including monitors that did not answer. A handle given
        // to visit must therefore not be kept beyond the call.
        DestroyPhysicalMonitors(count, physical.data());
        if (!go_on) return;
    }
}

// --- Windows Runtime ---

template <class T>
ComPtr<T> statics(const wchar_t* class_name, const GUID& iid) {
    // Fetches the activation factory of a runtime class as the wanted interface. Null covers both
    // a class that is missing and one without that interface.
    ComPtr<T> out;
    if (FAILED(winrt::activation_factory(class_name, iid, reinterpret_cast<void**>(out.GetAddressOf())))) return nullptr;
    return out;
}

// Waits for an operation that yields an interface; none on any failure.
template <class T>
ComPtr<T> await_object(winrt::IAsyncOperation* operation, std::string_view handler_signature) {
    ComPtr<winrt::IAsyncOperation> owned;
    // Takes over the caller's reference without adding one, so callers must not release the
    // operation after passing it in. A null operation is accepted and gives a null result.
    owned.Attach(operation);
    ComPtr<T> result;
    if (!operation) return result;
    if (!winrt::wait_for_async(operation, winrt::parameterized_iid(handler_signature),
                               reinterpret_cast<void*>(result.GetAddressOf()))
             .ok())
        return nullptr;
    return result;
}

// Asks for radio access, waits for the answer, then fetches the radios. If the request, a wait or
// the listing fails, the result is empty.
std::vector<ComPtr<winrt::IRadio>> list_radio_objects() {
    std::vector<ComPtr<winrt::IRadio>> out;
    auto radios = statics<winrt::IRadioStatics>(L"Windows.Devices.Radios.Radio", winrt::IID_IRadioStatics);
    if (!radios) return out;
    winrt::IAsyncOperation* access = nullptr;
    if (FAILED(radios->RequestAccessAsync(&access)) || !access) return out;
    int status = 0;
    if (!winrt::wait_for_async(access, winrt::parameterized_iid(winrt::kRadioAccessCompleted), &status).ok()) {
        // This operation yields a number rather than an interface, so it does not go through
        // await_object and has to be released by hand on both paths.
        access->Release();
        return out;
    }
    access->Release();
    winrt::IAsyncOperation* listing = nullptr;
    if (FAILED(radios->GetRadiosAsync(&listing))) return out;
    auto list = await_object<winrt::IVectorView>(listing, winrt::kRadioListCompleted);
    UINT32 size = 0;
    if (!list || FAILED(list->get_Size(&size))) return out;
    for (UINT32 i = 0; i < size; ++i) {
        ComPtr<winrt::IRadio> radio;
        // One unreadable radio empties the whole result, so callers do not draw conclusions from
        // part of the radios. find_device_ids, in contrast, skips a bad entry and keeps the rest.
        if (FAILED(list->GetAt(i, reinterpret_cast<void*>(radio.GetAddressOf()))) || !radio) return {};
        out.push_back(radio);
    }
    return out;
}

// Runs a device query and returns the ids found. A missing selector, as paired_selector gives when
// the Bluetooth class is unavailable, ends in an empty list without touching the runtime.
std::vector<std::wstring> find_device_ids(const std::optional<std::wstring>& selector) {
    std::vector<std::wstring> ids;
    if (!selector) return ids;
    auto devices = statics<winrt::IDeviceInformationStatics>(L"Windows.Devices.Enumeration.DeviceInformation",
                                                             winrt::IID_IDeviceInformationStatics);
    if (!devices) return ids;
    winrt::HString filter(*selector);
    winrt::IAsyncOperation* finding = nullptr;
    if (FAILED(devices->FindAllAsyncAqsFilter(filter.get(), &finding))) return ids;
    auto list = await_object<winrt::IVectorView>(finding, winrt::kDeviceCollectionCompleted);
    UINT32 size = 0;
    if (!list || FAILED(list->get_Size(&size))) return ids;
    for (UINT32 i = 0; i < size; ++i) {
        ComPtr<winrt::IDeviceInformation> info;
        if (FAILED(list->GetAt(i, reinterpret_cast<void*>(info.GetAddressOf()))) || !info) continue;
        winrt::HString id;
        if (SUCCEEDED(info->get_Id(id.put()))) ids.push_back(id.text());
    }
    return ids;
}

// Classic and Low Energy classes each have their own interface id here but are called through the
// same declared method. The argument true asks for paired devices only.
std::optional<std::wstring> paired_selector(const wchar_t* class_name, const GUID& statics2) {
    auto s = statics<winrt::IBluetoothDeviceStatics2>(class_name, statics2);
    if (!s) return std::nullopt;
    winrt::HString selector;
    if (FAILED(s->GetDeviceSelectorFromPairingState(true, selector.put()))) return std::nullopt;
    return selector.text();
}

// Closing lets go of the device at once instead of when the last reference is dropped. Objects
// without IClosable are left to their normal release.
void close_object(IUnknown* object) {
    ComPtr<winrt::IClosable> closable;
    if (SUCCEEDED(object->QueryInterface(winrt::IID_IClosable, reinterpret_cast<void**>(closable.GetAddressOf()))))
        closable->Close();
}

// A template because the classic and Low Energy interfaces are separate types that offer the same
// getters. A name or address that cannot be read keeps its default in the reading.
template <class Device>
void read_common(Device* device, BluetoothReading& r) {
    winrt::HString name;
    if (SUCCEEDED(device->get_Name(name.put()))) r.name = wide_to_utf8(name.text());
    UINT64 address = 0;
    if (SUCCEEDED(device->get_BluetoothAddress(&address))) r.address = address;
    int status = 0;
    // Status 1 is connected in the runtime's enumeration. A failed call also reads as not
    // connected.
    r.connected = SUCCEEDED(device->get_ConnectionStatus(&status)) && status == 1;
}

ComPtr<IMMDeviceEnumerator> device_enumerator() {
    ComPtr<IMMDeviceEnumerator> e;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(e.GetAddressOf()))))
        return nullptr;
    return e;
}

// The id of the kernel-streaming filter an endpoint belongs to, through its topology.
std::optional<std::wstring> filter_of_endpoint(IMMDevice* endpoint) {
    // Walks from the endpoint's own topology over connector 0 to the connector on the adapter's
    // side, then asks the topology that part belongs to for its device id. Any missing link gives
    // none.
    ComPtr<IDeviceTopology> topology;
    if (FAILED(endpoint->Activate(__uuidof(IDeviceTopology), CLSCTX_ALL, nullptr,
                                  reinterpret_cast<void**>(topology.GetAddressOf()))))
        return std::nullopt;
    ComPtr<IConnector> connector, other;
    if (FAILED(topology->GetConnector(0, connector.GetAddressOf())) || FAILED(connector->GetConnectedTo(other.GetAddressOf())))
        return std::nullopt;
    ComPtr<IPart> part;
    // GetConnectedTo hands back an IConnector, but only the IPart interface of the same object
    // leads to its topology.
    if (FAILED(other.As(&part))) return std::nullopt;
    ComPtr<IDeviceTopology> filter;
    if (FAILED(part->GetTopologyObjects(filter.GetAddressOf()))) return std::nullopt;
    LPWSTR id = nullptr;
    if (FAILED(filter->GetDeviceId(&id)) || !id) return std::nullopt;
    // Copied first, since the returned text belongs to this function and is freed on the next
    // line.
    std::wstring out(id);
    CoTaskMemFree(id);
    return out;
}

// Holds no data: each call opens what it needs and drops it before returning. One instance can
// thus be shared by several workers without a lock, and no COM pointer is carried from one thread
// to another.
class WindowsSystemControls final : public SystemControls {
public:
    std::vector<RadioReading> list_radios() override {
        std::vector<RadioReading> out;
        for (const auto& radio : list_radio_objects()) {
            RadioReading r;
            int value = 0;
            // The shared local is copied only after a successful call, so a failed getter leaves
            // the field at its default instead of repeating the previous value.
            if (SUCCEEDED(radio->get_State(&value))) r.state = value;
            if (SUCCEEDED(radio->get_Kind(&value))) r.kind = value;
            out.push_back(r);
        }
        return out;
    }

    // Switches the radios one after another, waiting for each, so the call lasts as long as all
    // changes together. A radio that fails is noted and the others are still tried.
    std::vector<RadioAnswer> set_radios(bool only_kind, int kind, bool on) override {
        std::vector<RadioAnswer> answers;
        const int target = on ? kRadioStateOn : kRadioStateOff;
        for (const auto& radio : list_radio_objects()) {
            if (only_kind) {
                int k = 0;
                // A radio whose kind cannot be read is left alone, since it might be one the
                // caller did not mean to switch.
                if (FAILED(radio->get_Kind(&k)) || k != kind) continue;
            }
            winrt::IAsyncOperation* change = nullptr;
            if (FAILED(radio->SetStateAsync(target, &change)) || !change) {
                answers.push_back(RadioAnswer::Failed);
                continue;
            }
            int status = 0;
            // The same completion type as for the access request, because both operations yield an
            // access status.
            bool waited = winrt::wait_for_async(change, winrt::parameterized_iid(winrt::kRadioAccessCompleted), &status).ok();
            change->Release();
            // A wait that failed says nothing about permission and counts as Failed. After a
            // finished wait, every status other than allowed counts as Refused.
            if (!waited) answers.push_back(RadioAnswer::Failed);
            else answers.push_back(status == winrt::kRadioAccessAllowed ? RadioAnswer::Allowed : RadioAnswer::Refused);
        }
        return answers;
    }

    std::optional<WlanReading> read_wlan() override {
        WlanSession wlan;
        if (!wlan.usable()) return std::nullopt;
        WlanReading reading;
        DWORD size = 0;
        void* data = nullptr;
        // This query fails when the interface is not connected. That is no reason to stop: the
        // current SSID keeps its default and the networks are still listed.
        if (WlanQueryInterface(wlan.handle(), wlan.first(), wlan_intf_opcode_current_connection, nullptr, &size, &data,
                               nullptr) == ERROR_SUCCESS &&
            data) {
            auto* attributes = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
            if (attributes->isState == wlan_interface_state_connected)
                reading.current_ssid = ssid_bytes(attributes->wlanAssociationAttributes.dot11Ssid);
            WlanFreeMemory(data);
        }
        WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
        if (WlanGetAvailableNetworkList(wlan.handle(), wlan.first(), 0, nullptr, &list) != ERROR_SUCCESS || !list) {
            // Tells a failed listing from an empty one, while the SSID read above is kept. None
            // for the whole reading is reserved for having no service or interface.
            reading.list_read = false;
            return reading;
        }
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            const WLAN_AVAILABLE_NETWORK& n = list->Network[i];
            WlanEntry e;
            e.ssid = ssid_bytes(n.dot11Ssid);
            // The name sits in a fixed array, so the search for its end is bounded by the array
            // size. It is empty for a network without a saved profile.
            e.profile.assign(n.strProfileName, wcsnlen(n.strProfileName, WLAN_MAX_NAME_LENGTH));
            e.signal = n.wlanSignalQuality;
            e.secure = n.bSecurityEnabled != FALSE;
            reading.entries.push_back(std::move(e));
        }
        WlanFreeMemory(list);
        return reading;
    }

    // WlanScan returns before the scan is done, which is why network_status_worker waits before it
    // reads the list again.
    void wlan_scan() override {
        WlanSession wlan;
        if (wlan.usable()) WlanScan(wlan.handle(), wlan.first(), nullptr, nullptr, nullptr);
    }

    void wlan_connect(const std::wstring& profile) override {
        WlanSession wlan;
        if (!wlan.usable()) return;
        WLAN_CONNECTION_PARAMETERS p{};
        // Connects by the name of a saved profile, which already holds the network's settings and
        // key, so no SSID or password is passed here.
        p.wlanConnectionMode = wlan_connection_mode_profile;
        p.strProfile = profile.c_str();
        p.dot11BssType = dot11_BSS_type_any;
        // Returns once the attempt is accepted, not when the connection stands.
        // wifi_connect_worker finds out by waiting and reading the status again.
        WlanConnect(wlan.handle(), wlan.first(), &p, nullptr);
    }

    // The vm:: prefix is needed: inside the class the plain name means this method, which would
    // then call itself without end.
    NetworkState network_connection_state() override { return vm::network_connection_state(); }

    std::optional<std::uint32_t> wmi_brightness() override {
        auto services = open_wmi_services();
        if (!services) return std::nullopt;
        auto object = wmi_query_first(services.Get(), L"SELECT CurrentBrightness FROM WmiMonitorBrightness WHERE Active=TRUE");
        if (!object) return std::nullopt;
        Variant value;
        if (FAILED(object->Get(L"CurrentBrightness", 0, value.get(), nullptr, nullptr))) return std::nullopt;
        // WMI delivers the percentage in a smaller integer type, so it is converted in place
        // before ulVal is read.
        if (FAILED(VariantChangeType(value.get(), value.get(), 0, VT_UI4))) return std::nullopt;
        return value.get()->ulVal;
    }

    // The visitor answers false after its first monitor, which ends the search. The result stays
    // none when no monitor answers.
    std::optional<DdcReading> ddc_brightness() override {
        std::optional<DdcReading> first;
        for_each_ddc_monitor([&](HANDLE, DWORD minimum, DWORD current, DWORD maximum) {
            first = DdcReading{minimum, current, maximum};
            return false;
        });
        return first;
    }

    // Finds the active monitor's instance, builds the input object of its WmiSetBrightness method,
    // fills in both arguments and runs it. False from any step lets brightness_worker fall back to
    // DDC/CI when no backend is known.
    bool set_brightness_wmi(float level) override {
        auto services = open_wmi_services();
        if (!services) return false;
        auto object = wmi_query_first(services.Get(), L"SELECT * FROM WmiMonitorBrightnessMethods WHERE Active=TRUE");
        if (!object) return false;
        Variant path;
        std::wstring path_text;
        // The path names the instance the method will run on. The type is checked first because
        // bstrVal means something only in a VARIANT that holds a string.
        if (SUCCEEDED(object->Get(L"__PATH", 0, path.get(), nullptr, nullptr)) && path.get()->vt == VT_BSTR &&
            path.get()->bstrVal)
            path_text = path.get()->bstrVal;
        ComPtr<IWbemClassObject> cls, in_class, in;
        Bstr class_name(L"WmiMonitorBrightnessMethods");
        if (FAILED(services->GetObject(class_name, 0, nullptr, cls.GetAddressOf(), nullptr))) return false;
        // The class definition supplies the input signature, and the instance spawned from it
        // carries the argument values.
        if (FAILED(cls->GetMethod(L"WmiSetBrightness", 0, in_class.GetAddressOf(), nullptr)) || !in_class) return false;
        if (FAILED(in_class->SpawnInstance(0, in.GetAddressOf()))) return false;
        // Plain VARIANTs are enough for these two arguments, since they hold numbers and leave
        // nothing to free.
        VARIANT timeout;
        VariantInit(&timeout);
        timeout.vt = VT_I4;
        timeout.lVal = 1;
        VARIANT brightness;
        VariantInit(&brightness);
        brightness.vt = VT_UI1;
        // The level is limited first, then turned into a whole percentage: 0.456 gives 45.6 and
        // rounds to 46, while 1.2 is cut to 1.0 and gives 100. The limit also keeps the value
        // within a byte.
        brightness.bVal = BYTE(std::lround(std::clamp(level, 0.0f, 1.0f) * 100.0f));
        if (FAILED(in->Put(L"Timeout", 0, &timeout, 0)) || FAILED(in->Put(L"Brightness", 0, &brightness, 0))) return false;
        Bstr object_path(path_text.c_str());
        Bstr method(L"WmiSetBrightness");
        // Success means that WMI ran the method. No output object is requested, so the method's
        // own return value is not seen.
        return SUCCEEDED(services->ExecMethod(object_path, method, 0, nullptr, in.Get(), nullptr, nullptr));
    }

    void set_monitor_brightness_ddc(float level) override {
        for_each_ddc_monitor([level](HANDLE monitor, DWORD minimum, DWORD, DWORD maximum) {
            SetMonitorBrightness(monitor, ddc_value(minimum, maximum, level));
            // Answering true keeps the loop going, so the level is applied to each monitor that
            // answers, scaled to that monitor's own range.
            return true;
        });
    }

    std::optional<std::vector<std::uint8_t>> night_light_value() override {
        DWORD size = 0;
        // The first call passes no buffer and only asks for the size; the second fetches the
        // bytes.
        if (RegGetValueW(HKEY_CURRENT_USER, kNightLightKey, L"Data", RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        std::vector<std::uint8_t> data(size);
        if (size < 24) return data;  // too short to say anything
        // If the value has grown since the size was asked, this call fails and the answer is none.
        // If it has shrunk, size now holds the smaller count and the resize below cuts off the
        // unused tail.
        if (RegGetValueW(HKEY_CURRENT_USER, kNightLightKey, L"Data", RRF_RT_REG_BINARY, nullptr, data.data(), &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        data.resize(size);
        return data;
    }

    std::optional<PowerReading> power_status() override {
        SYSTEM_POWER_STATUS s{};
        if (!GetSystemPowerStatus(&s)) return std::nullopt;
        // The bytes are passed on raw for power_from_reading to interpret. Reserved1 is the older
        // header name of SystemStatusFlag, which reports battery saver.
        return PowerReading{s.ACLineStatus, s.BatteryFlag, s.BatteryLifePercent, s.Reserved1};
    }

    TriState focus_session_active() override {
        auto s = statics<winrt::IFocusSessionManagerStatics>(L"Windows.UI.Shell.FocusSessionManager",
                                                             winrt::IID_IFocusSessionManagerStatics);
        boolean supported = false;
        // Short-circuiting matters here: get_IsSupported is called only when the class was found.
        // Unknown is kept apart from off, so the panel can tell a missing feature from an idle
        // one.
        if (!s || FAILED(s->get_IsSupported(&supported)) || !supported) return kTriUnknown;
        ComPtr<winrt::IFocusSessionManager> manager;
        if (FAILED(s->GetDefault(manager.GetAddressOf())) || !manager) return kTriUnknown;
        // Whether one is active is the notification centre's reading, so both agree.
        return vm::focus_session_active() ? kTriOn : kTriOff;
    }

    bool toggle_focus(bool end_session) override {
        auto s = statics<winrt::IFocusSessionManagerStatics>(L"Windows.UI.Shell.FocusSessionManager",
                                                             winrt::IID_IFocusSessionManagerStatics);
        ComPtr<winrt::IFocusSessionManager> manager;
        if (!s || FAILED(s->GetDefault(manager.GetAddressOf())) || !manager) return false;
        if (end_session) return SUCCEEDED(manager->DeactivateFocus());
        ComPtr<IInspectable> session;
        // The call can succeed without handing back a session, and that counts as not started.
        return SUCCEEDED(manager->TryStartFocusSession(session.GetAddressOf())) && session;
    }

    std::vector<AudioOutput> audio_output_devices() override { return vm::audio_output_devices(); }
    std::optional<MasterVolume> master_volume_state() override { return vm::master_volume_state(); }

    // Makes the endpoint the default for all three roles. The interface is called through its
    // method table, as no declaration of it is used here, and nothing is reported back;
    // audio_output_worker reads the devices again instead.
    void set_default_output(const std::wstring& endpoint_id) override {
        ComPtr<IUnknown> policy;
        if (FAILED(CoCreateInstance(kPolicyConfigClass, nullptr, CLSCTX_ALL, kPolicyConfigIid,
                                    reinterpret_cast<void**>(policy.GetAddressOf()))) ||
            !policy)
            return;
        using SetDefault = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, PCWSTR, ERole);
        // A COM object begins with the pointer to its method table. Calling through a raw slot
        // means passing the object itself as the first argument.
        auto table = *reinterpret_cast<void***>(policy.Get());
        auto set_default = reinterpret_cast<SetDefault>(table[kSetDefaultEndpointSlot]);
        // Stops at the first role that fails; roles set before it keep the new device.
        for (ERole role : {eConsole, eMultimedia, eCommunications})
            if (FAILED(set_default(policy.Get(), endpoint_id.c_str(), role))) return;
    }

    // Opens each paired device by its id and copies what is needed into a plain reading. A device
    // that cannot be opened is skipped, while one with unreadable details is still listed.
    std::vector<BluetoothReading> classic_bluetooth_devices() override {
        std::vector<BluetoothReading> out;
        auto ids = find_device_ids(paired_selector(L"Windows.Devices.Bluetooth.BluetoothDevice",
                                                   winrt::IID_IBluetoothDeviceStatics2));
        if (ids.empty()) return out;
        auto s = statics<winrt::IBluetoothDeviceStatics>(L"Windows.Devices.Bluetooth.BluetoothDevice",
                                                         winrt::IID_IBluetoothDeviceStatics);
        if (!s) return out;
        for (const auto& id : ids) {
            winrt::HString hid(id);
            winrt::IAsyncOperation* opening = nullptr;
            if (FAILED(s->FromIdAsync(hid.get(), &opening))) continue;
            auto device = await_object<winrt::IBluetoothDevice>(opening, winrt::kBluetoothDeviceCompleted);
            if (!device) continue;
            BluetoothReading r;
            read_common(device.Get(), r);
            ComPtr<winrt::IBluetoothClassOfDevice> cls;
            int major = 0;
            // The major class tells kinds of device apart, such as audio from phone. It keeps its
            // default when any of the three steps fails.
            if (SUCCEEDED(device->get_ClassOfDevice(cls.GetAddressOf())) && cls && SUCCEEDED(cls->get_MajorClass(&major)))
                r.major_class = std::uint32_t(major);
            // After the last getter, since a closed device object can no longer be asked.
            close_object(device.Get());
            out.push_back(std::move(r));
        }
        return out;
    }

    // The same walk as for classic devices, through the Low Energy classes. These have no class of
    // device, so major_class keeps its default.
    std::vector<BluetoothReading> low_energy_bluetooth_devices() override {
        std::vector<BluetoothReading> out;
        auto ids = find_device_ids(paired_selector(L"Windows.Devices.Bluetooth.BluetoothLEDevice",
                                                   winrt::IID_IBluetoothLEDeviceStatics2));
        if (ids.empty()) return out;
        auto s = statics<winrt::IBluetoothLEDeviceStatics>(L"Windows.Devices.Bluetooth.BluetoothLEDevice",
                                                           winrt::IID_IBluetoothLEDeviceStatics);
        if (!s) return out;
        for (const auto& id : ids) {
            winrt::HString hid(id);
            winrt::IAsyncOperation* opening = nullptr;
            if (FAILED(s->FromIdAsync(hid.get(), &opening))) continue;
            auto device = await_object<winrt::IBluetoothLEDevice>(opening, winrt::kBluetoothLEDeviceCompleted);
            if (!device) continue;
            BluetoothReading r;
            read_common(device.Get(), r);
            close_object(device.Get());
            out.push_back(std::move(r));
        }
        return out;
    }

    std::optional<std::vector<EndpointFilter>> audio_endpoint_filters() override {
        auto enumerator = device_enumerator();
        if (!enumerator) return std::nullopt;
        ComPtr<IMMDeviceCollection> endpoints;
        // All states are included on purpose: the endpoints of a disconnected headset are not
        // active, yet their filter is needed to send the reconnect request.
        if (FAILED(enumerator->EnumAudioEndpoints(eAll, DEVICE_STATEMASK_ALL, endpoints.GetAddressOf())))
            return std::nullopt;
        UINT count = 0;
        if (FAILED(endpoints->GetCount(&count))) return std::nullopt;
        std::vector<EndpointFilter> out;
        for (UINT i = 0; i < count; ++i) {
            ComPtr<IMMDevice> endpoint;
            if (FAILED(endpoints->Item(i, endpoint.GetAddressOf()))) continue;
            auto filter = filter_of_endpoint(endpoint.Get());
            // Endpoints without a reachable filter cannot be sent a request, so they are left out.
            if (!filter) continue;
            out.push_back(EndpointFilter{*filter, audio_device_name(endpoint.Get())});
        }
        return out;
    }

    bool send_bluetooth_audio_request(const std::wstring& filter_id, bool disconnect) override {
        auto enumerator = device_enumerator();
        if (!enumerator) return false;
        ComPtr<IMMDevice> filter;
        // The id found by filter_of_endpoint names the filter itself, which the enumerator opens
        // like any other device.
        if (FAILED(enumerator->GetDevice(filter_id.c_str(), filter.GetAddressOf()))) return false;
        ComPtr<IKsControl> control;
        if (FAILED(filter->Activate(__uuidof(IKsControl), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(control.GetAddressOf()))))
            return false;
        KSPROPERTY property{};
        property.Set = kBtAudioPropertySet;
        // With connected true in bluetooth_device_worker the id is 1 and the device is let go;
        // with false it is 0 and a reconnect is asked for. Both are sent as a property read,
        // without a data buffer.
        property.Id = disconnect ? 1 : 0;
        property.Flags = KSPROPERTY_TYPE_GET;
        ULONG returned = 0;
        control->KsProperty(&property, sizeof property, nullptr, 0, &returned);  // the answer is not looked at
        return true;
    }
};

class ThreadSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds delay) override { std::this_thread::sleep_for(delay); }
};

}  // namespace

// Built on first use and kept until the program ends, so the raw pointer stored in a
// StatusEnvironment stays good for detached workers.
SystemControls& windows_system_controls() {
    static WindowsSystemControls controls;
    return controls;
}

Sleeper& thread_sleeper() {
    static ThreadSleeper sleeper;
    return sleeper;
}

}  // namespace vm
