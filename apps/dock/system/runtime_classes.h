/*
 * Declares by hand the binary interfaces used to talk to Windows Runtime objects, with an owning
 * string type and the signatures from which handler ids are derived. Calls go through the vtable,
 * so the order and parameter types of the virtual methods are the contract: moving or leaving out
 * even an unused one would send later calls to the wrong slot. Statics interfaces come from a
 * class's activation factory and lead to the instances.
 */
#pragma once
// The Windows Runtime interfaces of radios and Focus (devices: shell/winrt_devices.h), declared here
// because the mingw headers have none. Under Wine these classes are not registered: activation
// fails and the callers take their unknown values.
#include <windows.h>
#include <inspectable.h>
#include <winstring.h>

#include <string>
#include <string_view>

#include "shell/winrt.h"
#include "shell/winrt_devices.h"

namespace vm::winrt {

// The id Windows derives for a parameterised interface from its type signature.
GUID parameterized_iid(std::string_view signature);

// An owned HSTRING.
class HString {
public:
    // Starts with a null handle, which the Windows Runtime treats as the empty string.
    HString() = default;
    explicit HString(std::wstring_view text);
    ~HString();
    // Copying is off because two owners would delete the same handle.
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    // Lends the handle: the object still owns it, so the receiver must not delete it.
    HSTRING get() const { return h_; }
    // For out parameters such as get_Name: the string written there becomes this object's to free.
    HSTRING* put();
    std::wstring text() const;

private:
    HSTRING h_ = nullptr;
};

inline constexpr GUID IID_IClosable = {0x30D5A829, 0x7FA4, 0x4026, {0x83, 0xBB, 0xD7, 0x5B, 0xAE, 0x4E, 0xA9, 0x9E}};
// Close ends the object's work early; the reference held still has to be released.
struct IClosable : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// IVectorView<T> of interface elements.
struct IVectorView : IInspectable {
    // `item` is untyped so that one declaration serves every element interface. Pass the address
    // of an interface pointer; the reference it receives is the caller's to release.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, void* item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(void* value, UINT32* index, boolean* found) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 start, UINT32 capacity, void* items, UINT32* actual) = 0;
};

// Windows.Devices.Radios
inline constexpr GUID IID_IRadioStatics = {0x5FB6A12E, 0x67CB, 0x46AE, {0xAA, 0xE9, 0x65, 0x91, 0x9F, 0x86, 0xEF, 0xF4}};
struct IRadioStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetRadiosAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceSelector(HSTRING* selector) = 0;
    virtual HRESULT STDMETHODCALLTYPE FromIdAsync(HSTRING id, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestAccessAsync(IAsyncOperation** operation) = 0;
};
struct IRadio : IInspectable {
    // Radio states number on as 1 and off as 2, unlike TriState, where 2 is undetermined, so the
    // values need mapping and not a cast.
    virtual HRESULT STDMETHODCALLTYPE SetStateAsync(int state, IAsyncOperation** operation) = 0;
    // The token identifies this registration and is what remove_StateChanged needs to undo it.
    virtual HRESULT STDMETHODCALLTYPE add_StateChanged(IUnknown* handler, INT64* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(INT64 token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_State(int* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Kind(int* kind) = 0;
};
inline constexpr int kRadioAccessAllowed = 1;

// Windows.UI.Shell (Windows 11)
inline constexpr GUID IID_IFocusSessionManagerStatics = {0x834DF764, 0xCB9A, 0x5D0A, {0xAA, 0x9F, 0x73, 0xDF, 0x4F, 0x24, 0x93, 0x95}};
struct IFocusSessionManager : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_IsFocusActive(boolean* active) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSession(HSTRING id, IInspectable** session) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryStartFocusSession(IInspectable** session) = 0;
    // `end_time` carries a Windows Runtime DateTime, a 64-bit count of 100-nanosecond ticks since
    // 1601.
    virtual HRESULT STDMETHODCALLTYPE TryStartFocusSessionUntil(INT64 end_time, IInspectable** session) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeactivateFocus() = 0;
};
struct IFocusSessionManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetDefault(IFocusSessionManager** manager) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSupported(boolean* supported) = 0;
};

// Type signatures of the completion handlers waited for.
inline constexpr std::string_view kRadioAccessCompleted =
    "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};enum(Windows.Devices.Radios.RadioAccessStatus;i4))";
// The argument is itself a parameterised interface, the vector view, so one pinterface is nested
// in another. The text is hashed byte by byte: a changed space or letter case yields a different
// id.
inline constexpr std::string_view kRadioListCompleted =
    "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};"
    "rc(Windows.Devices.Radios.Radio;{252118df-b33e-416a-875f-1cf38ae2d83e})))";
inline constexpr std::string_view kDeviceCollectionCompleted =
    "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};rc(Windows.Devices.Enumeration.DeviceInformationCollection;"
    "pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};rc(Windows.Devices.Enumeration.DeviceInformation;"
    "{aba0fb95-4398-489d-8e44-e6130927011f}))))";
inline constexpr std::string_view kBluetoothDeviceCompleted =
    "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};rc(Windows.Devices.Bluetooth.BluetoothDevice;"
    "{2335b156-90d2-4a04-aef5-0e20b9e6b707}))";
inline constexpr std::string_view kBluetoothLEDeviceCompleted =
    "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};rc(Windows.Devices.Bluetooth.BluetoothLEDevice;"
    "{b5ee2f7b-4ad8-4642-ac48-80a0b500e887}))";

}  // namespace vm::winrt
