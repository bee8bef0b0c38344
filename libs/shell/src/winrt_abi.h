/*
 * Holds the shared base for Windows Runtime calls: the callback class and event token, then the
 * interfaces for startup tasks and for network state. Startup tasks are reached through their
 * statics, whose async calls yield the task; the network statics return a connection profile,
 * which is queried for its second interface to learn the link type and signal. As these are raw
 * vtables, the order of the methods must match Windows exactly.
 */
#pragma once
// The few Windows Runtime interfaces the shell library calls, declared here because the mingw
// headers have none of them; generic ids are the ones Windows derives from the type names.
#include <windows.h>
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <string_view>

#include "base/result.h"
#include "shell/com_object.h"
#include "shell/winrt.h"

namespace vm::winrt {

using vm::ComObject;

// Stands in for EventRegistrationToken; it is passed by value, so it must stay a single 64-bit
// integer.
struct EventToken { int64_t value; };

// A callback object handed to Windows, agile, since Windows may call it on any thread.
template <class Iface>
class AgileCallback : public ComObject<Iface> {
public:
    // The second argument marks the object agile. iid is passed in because each generic handler
    // has its own id while sharing one C++ interface.
    explicit AgileCallback(const GUID& iid) : ComObject<Iface>(iid, true) {}
};

// Windows.ApplicationModel.StartupTask
inline constexpr GUID IID_IStartupTaskStatics = {0xEE5B60BD, 0xA148, 0x41A7, {0xB2, 0x6E, 0xE8, 0xB8, 0x8A, 0x1E, 0x62, 0xF8}};
// Statics and instance have separate ids: the first is for the activation factory, the second for
// a task object.
inline constexpr GUID IID_IStartupTask = {0xF75C23C8, 0xB5F2, 0x4F6C, {0x88, 0xDD, 0x36, 0xCB, 0x1D, 0x59, 0x9D, 0x17}};
// AsyncOperationCompletedHandler<StartupTask> and <StartupTaskState>
inline constexpr GUID IID_StartupTaskCompleted = {0x741F7697, 0x2452, 0x5C80, {0x83, 0xC6, 0x3B, 0x6F, 0x82, 0x2B, 0x90, 0x4C}};
// Goes with RequestEnableAsync, which yields a state; GetAsync yields a task and takes the id
// above.
inline constexpr GUID IID_StartupTaskStateCompleted = {0x70A0BF67, 0x19E8, 0x5A86, {0xA3, 0x2E, 0x3C, 0x98, 0x63, 0x82, 0x5A, 0x04}};

struct IStartupTask : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestEnableAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable() = 0;
    // Receives the StartupTaskState enum as an int, the width of a runtime enum.
    virtual HRESULT STDMETHODCALLTYPE get_State(int* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TaskId(HSTRING* id) = 0;
};
struct IStartupTaskStatics : IInspectable {
    // Yields a list of tasks, not one task, so neither handler id above fits it.
    virtual HRESULT STDMETHODCALLTYPE GetForCurrentPackageAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAsync(HSTRING id, IAsyncOperation** operation) = 0;
};

// Windows.Networking.Connectivity.NetworkInformation
inline constexpr GUID IID_INetworkInformationStatics = {0x5074F851, 0x950D, 0x4165, {0x9C, 0x15, 0x36, 0x56, 0x19, 0x48, 0x1E, 0xEA}};
inline constexpr GUID IID_IConnectionProfile2 = {0xE2045145, 0x4C9F, 0x400C, {0x91, 0x50, 0x7E, 0xC7, 0xD6, 0xE2, 0x88, 0x8A}};
// IReference<UInt8>
inline constexpr GUID IID_IReferenceUInt8 = {0xE5198CC8, 0x2873, 0x55F5, {0xB0, 0xA1, 0x84, 0xFF, 0x9E, 0x4A, 0xAD, 0x62}};

// Only the leading slots are declared. That is sound because calls count from the front; methods
// may be left off the end, never out of the middle.
struct IConnectionProfile : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ProfileName(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNetworkConnectivityLevel(int* level) = 0;
};
// A boxed byte: a null pointer, not a special number, stands for no value.
struct IReferenceUInt8 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Value(BYTE* value) = 0;
};
// Not derived from IConnectionProfile: query the profile object for IID_IConnectionProfile2 to get
// it.
struct IConnectionProfile2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_IsWwanConnectionProfile(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWlanConnectionProfile(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WwanConnectionProfileDetails(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WlanConnectionProfileDetails(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ServiceProviderGuid(IInspectable** value) = 0;
    // Can succeed and still give null when the connection has no signal strength, so test the
    // pointer before get_Value.
    virtual HRESULT STDMETHODCALLTYPE GetSignalBars(IReferenceUInt8** value) = 0;
};
struct INetworkInformationStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IInspectable** value) = 0;
    // Succeeds with a null profile when there is no internet connection; check the pointer as well
    // as the HRESULT.
    virtual HRESULT STDMETHODCALLTYPE GetInternetConnectionProfile(IConnectionProfile** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLanIdentifiers(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHostNames(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProxyConfigurationAsync(IInspectable* uri, IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSortedEndpointPairs(IInspectable* pairs, int options, IInspectable** value) = 0;
    // The handler is taken as IUnknown, the base of every runtime delegate. Keep the token for the
    // matching remove call.
    virtual HRESULT STDMETHODCALLTYPE add_NetworkStatusChanged(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NetworkStatusChanged(EventToken token) = 0;
};

}  // namespace vm::winrt
