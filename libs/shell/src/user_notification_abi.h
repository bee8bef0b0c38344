/*
 * Describes, as C++ vtables, the objects walked to read a toast. The statics give the current
 * listener, which asks for access, reports changes and fetches notifications; each notification
 * leads to its app's details and to its visual, binding and text elements. The toast binding is
 * picked by the name that the bindings statics return. Nothing is implemented here: calls go by
 * slot number, so the order and signatures of the methods are the contract, and moving or removing
 * one in the middle would make later calls land on the wrong function.
 */
#pragma once
// Windows.UI.Notifications.Management.UserNotificationListener and the toast interfaces it hands
// out, declared here because the mingw headers have none of them. Generic ids are the ones
// Windows derives from the type names.
#include "winrt_abi.h"

namespace vm::winrt {

// Runtime class names for activation; each goes with its statics interface id below, as the class
// itself is not what the factory returns.
inline constexpr const wchar_t* kUserNotificationListenerClass =
    L"Windows.UI.Notifications.Management.UserNotificationListener";
inline constexpr const wchar_t* kKnownNotificationBindingsClass = L"Windows.UI.Notifications.KnownNotificationBindings";

// UserNotificationListenerAccessStatus
enum class UserNotificationListenerAccessStatus : int { Unspecified = 0, Allowed = 1, Denied = 2 };
// NotificationKinds
inline constexpr unsigned kNotificationKindsToast = 1;

// QueryInterface and activation compare these ids byte for byte, so a wrong digit shows up only at
// run time, as E_NOINTERFACE.
inline constexpr GUID IID_IUserNotificationListenerStatics = {0xFF6123CF, 0x4386, 0x4AA3, {0xB7, 0x3D, 0xB8, 0x04, 0xE5, 0xB6, 0x3B, 0x23}};
inline constexpr GUID IID_IUserNotificationListener = {0x62553E41, 0x8A06, 0x4CEF, {0x82, 0x15, 0x60, 0x33, 0xA5, 0xBE, 0x4B, 0x03}};
inline constexpr GUID IID_IUserNotification = {0xADF7E52F, 0x4E53, 0x42D5, {0x9C, 0x33, 0xEB, 0x5E, 0xA5, 0x15, 0xB2, 0x3E}};
inline constexpr GUID IID_IUserNotificationChangedEventArgs = {0xB6BD6839, 0x79CF, 0x4B25, {0x82, 0xC0, 0x0C, 0xE1, 0xEE, 0xF8, 0x1F, 0x8C}};
inline constexpr GUID IID_INotification = {0x108037FE, 0xEB76, 0x4F82, {0x97, 0xBC, 0xDA, 0x07, 0x53, 0x0A, 0x2E, 0x20}};
inline constexpr GUID IID_INotificationVisual = {0x68835B8E, 0xAA56, 0x4E11, {0x86, 0xD3, 0x5F, 0x9A, 0x69, 0x57, 0xBC, 0x5B}};
inline constexpr GUID IID_INotificationBinding = {0xF29E4B85, 0x0370, 0x4AD3, {0xB4, 0xEA, 0xDA, 0x9E, 0x35, 0xE7, 0xEA, 0xBF}};
inline constexpr GUID IID_IAdaptiveNotificationText = {0x46D4A3BE, 0x609A, 0x4326, {0xA4, 0x0B, 0xBF, 0xDE, 0x87, 0x20, 0x34, 0xA3}};
inline constexpr GUID IID_IKnownNotificationBindingsStatics = {0x79427BAE, 0xA8B7, 0x4D58, {0x89, 0xEA, 0x76, 0xA7, 0xB7, 0xBC, 0xCD, 0xED}};
inline constexpr GUID IID_IAppInfo = {0xCF7F59B3, 0x6A09, 0x4DE8, {0xA6, 0xC0, 0x57, 0x92, 0xD5, 0x68, 0x80, 0xD1}};
inline constexpr GUID IID_IAppDisplayInfo = {0x1AEB1103, 0xE4D4, 0x41AA, {0xA4, 0xF6, 0xC4, 0xA2, 0x76, 0xE7, 0x9E, 0xAC}};
// AsyncOperationCompletedHandler<UserNotificationListenerAccessStatus>
inline constexpr GUID IID_AccessStatusCompleted = {0xF09E843A, 0x13CB, 0x559B, {0xA9, 0xFC, 0x01, 0x57, 0x22, 0xC2, 0xCD, 0x57}};
// AsyncOperationCompletedHandler<IVectorView<UserNotification>>
inline constexpr GUID IID_UserNotificationListCompleted = {0x9E42ED08, 0x45B3, 0x5643, {0xB5, 0xC7, 0xB2, 0x16, 0xF5, 0x78, 0x15, 0x94}};
// TypedEventHandler<UserNotificationListener, UserNotificationChangedEventArgs>
inline constexpr GUID IID_NotificationChangedHandler = {0x10242902, 0xB897, 0x5507, {0x99, 0x22, 0x2C, 0x0A, 0x7D, 0x34, 0x46, 0x4D}};

// Windows.Storage.Streams.IRandomAccessStreamReference (the app's logo).
inline constexpr GUID IID_IRandomAccessStreamReference = {0x33EE3134, 0x1DD6, 0x4E3A, {0x80, 0x67, 0xD1, 0xC1, 0x62, 0xE8, 0x64, 0x2B}};
// AsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>
inline constexpr GUID IID_StreamWithContentTypeCompleted = {0x3DDDECF4, 0x1D39, 0x58E8, {0x83, 0xB1, 0xDB, 0xED, 0x54, 0x1C, 0x7F, 0x35}};

// Opening is asynchronous: the operation is waited on with the StreamWithContentType handler id
// above, and its result is the stream.
struct IRandomAccessStreamReference : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE OpenReadAsync(IAsyncOperation** operation) = 0;
};

// IVectorView<T> for an interface T.
struct IVectorViewOfInspectable : IInspectable {
    // One declaration serves every element type because each element is a single interface
    // pointer. The caller owns the returned reference, and must cast or query it to the element's
    // real interface.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IInspectable** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(IInspectable* item, UINT32* index, boolean* found) = 0;
    // The caller supplies room for capacity pointers; actual tells how many were filled, and each
    // of those must be released.
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 start, UINT32 capacity, IInspectable** items, UINT32* actual) = 0;
};

// Runtime delegates derive from IUnknown, not IInspectable, which puts Invoke in the fourth slot.
// Deriving from IInspectable would move it three slots down and break the callback.
struct INotificationChangedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IInspectable* args) = 0;
};

struct IUserNotificationListener : IInspectable {
    // Completes with a UserNotificationListenerAccessStatus; wait with IID_AccessStatusCompleted.
    virtual HRESULT STDMETHODCALLTYPE RequestAccessAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAccessStatus(UserNotificationListenerAccessStatus* status) = 0;
    // Keep the token: it is the only way to remove this handler again.
    virtual HRESULT STDMETHODCALLTYPE add_NotificationChanged(INotificationChangedHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NotificationChanged(EventToken token) = 0;
    // kinds is a set of flags, here kNotificationKindsToast. The operation yields a vector view of
    // notifications; wait with IID_UserNotificationListCompleted.
    virtual HRESULT STDMETHODCALLTYPE GetNotificationsAsync(unsigned kinds, IAsyncOperation** operation) = 0;
    // Takes the id that IUserNotification::get_Id reports, as does RemoveNotification.
    virtual HRESULT STDMETHODCALLTYPE GetNotification(UINT32 id, IInspectable** notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearNotifications() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveNotification(UINT32 id) = 0;
};

struct IUserNotificationListenerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Current(IUserNotificationListener** listener) = 0;
};

// Passed by value to GetLogo, so it must stay two floats, 8 bytes, to match the Windows type.
struct Size {
    float width, height;
};

struct IAppDisplayInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Description(HSTRING* text) = 0;
    // The reference comes back as IInspectable; query it for IID_IRandomAccessStreamReference
    // before opening it.
    virtual HRESULT STDMETHODCALLTYPE GetLogo(Size size, IInspectable** stream_reference) = 0;
};

struct IAppInfo : IInspectable {
    // The caller owns each HSTRING a getter returns and frees it with WindowsDeleteString; a null
    // HSTRING is simply the empty string.
    virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AppUserModelId(HSTRING* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DisplayInfo(IAppDisplayInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PackageFamilyName(HSTRING* name) = 0;
};

struct IAdaptiveNotificationText : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* text) = 0;
    // Setters hold their slots even where only reading is wanted; without this one get_Language
    // would call put_Text.
    virtual HRESULT STDMETHODCALLTYPE put_Text(HSTRING text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(HSTRING* language) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(HSTRING language) = 0;
};

struct INotificationBinding : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Template(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Template(HSTRING name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(HSTRING* language) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(HSTRING language) = 0;
    // Typed as plain IInspectable, which is enough to keep the slot, since any interface pointer
    // has the same size.
    virtual HRESULT STDMETHODCALLTYPE get_Hints(IInspectable** hints) = 0;
    // Each element of the view is a text object; query it for IID_IAdaptiveNotificationText to
    // read the string.
    virtual HRESULT STDMETHODCALLTYPE GetTextElements(IVectorViewOfInspectable** texts) = 0;
};

struct INotificationVisual : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Language(HSTRING* language) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(HSTRING language) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bindings(IInspectable** bindings) = 0;
    // template_name is the string from get_ToastGeneric for ordinary toasts.
    virtual HRESULT STDMETHODCALLTYPE GetBinding(HSTRING template_name, INotificationBinding** binding) = 0;
};

struct INotification : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(IInspectable** time) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(IInspectable* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Visual(INotificationVisual** visual) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Visual(INotificationVisual* visual) = 0;
};

struct IUserNotification : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Notification(INotification** notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AppInfo(IAppInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
    // Same epoch and unit as FILETIME, so a difference of 10,000,000 is one second.
    virtual HRESULT STDMETHODCALLTYPE get_CreationTime(INT64* time) = 0;  // DateTime: 100-ns since 1601
};

struct IKnownNotificationBindingsStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ToastGeneric(HSTRING* name) = 0;
};

}  // namespace vm::winrt
