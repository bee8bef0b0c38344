#pragma once
// Windows.UI.Notifications.Management.UserNotificationListener, declared here because the mingw
// headers have none of it. Generic ids are the ones Windows derives from the type names.
#include "winrt_abi.h"

namespace vm::winrt {

inline constexpr const wchar_t* kUserNotificationListenerClass =
    L"Windows.UI.Notifications.Management.UserNotificationListener";

// UserNotificationListenerAccessStatus
enum class UserNotificationListenerAccessStatus : int { Unspecified = 0, Allowed = 1, Denied = 2 };

inline constexpr GUID IID_IUserNotificationListenerStatics = {0xFF6123CF, 0x4386, 0x4AA3, {0xB7, 0x3D, 0xB8, 0x04, 0xE5, 0xB6, 0x3B, 0x23}};
inline constexpr GUID IID_IUserNotificationListener = {0x62553E41, 0x8A06, 0x4CEF, {0x82, 0x15, 0x60, 0x33, 0xA5, 0xBE, 0x4B, 0x03}};
// AsyncOperationCompletedHandler<UserNotificationListenerAccessStatus>
inline constexpr GUID IID_AccessStatusCompleted = {0xF09E843A, 0x13CB, 0x559B, {0xA9, 0xFC, 0x01, 0x57, 0x22, 0xC2, 0xCD, 0x57}};

struct INotificationChangedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IInspectable* args) = 0;
};

// Only RequestAccessAsync is called here; the rest keeps the table's order.
struct IUserNotificationListener : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestAccessAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAccessStatus(UserNotificationListenerAccessStatus* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NotificationChanged(INotificationChangedHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NotificationChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNotificationsAsync(unsigned kinds, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNotification(UINT32 id, IInspectable** notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearNotifications() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveNotification(UINT32 id) = 0;
};

struct IUserNotificationListenerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Current(IUserNotificationListener** listener) = 0;
};

}  // namespace vm::winrt
