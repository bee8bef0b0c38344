// The notification source over Windows.UI.Notifications.Management.UserNotificationListener.
// Where the class is not registered (Wine answers REGDB_E_CLASSNOTREG) `current` fails and the
// listener reports access 3 and tries again later.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <atomic>
#include <mutex>

#include "base/text.h"
#include "base/win.h"
#include "notifications/notification_source.h"
#include "shell/user_notification_abi.h"

namespace vm {

namespace {

using Microsoft::WRL::ComPtr;
using namespace vm::winrt;

// Takes over the string: the text is copied out first, because the raw pointer refers to the
// HSTRING's own buffer, and then the handle is deleted. Callers must not use or delete the handle
// afterwards. The result always holds a value, so a caller shows a failed read by not calling this
// at all.
std::optional<std::string> take_hstring(HSTRING s) {
    UINT32 len = 0;
    const wchar_t* raw = WindowsGetStringRawBuffer(s, &len);
    std::string out = raw ? wide_to_utf8(std::wstring_view(raw, len)) : std::string();
    WindowsDeleteString(s);
    return out;
}

// Carries the Windows change event to a plain callback. The event may arrive on any thread, so the
// callback must do its own locking. Invoke is noexcept, so an exception leaving the callback would
// end the process.
class ChangeHandler final : public AgileCallback<INotificationChangedHandler> {
public:
    explicit ChangeHandler(std::function<void()> on_change)
        : AgileCallback(IID_NotificationChangedHandler), on_change_(std::move(on_change)) {}
    HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, IInspectable*) noexcept override {
        on_change_();
        return S_OK;
    }

private:
    std::function<void()> on_change_;
};

// The template name of generic toasts, read once.
std::wstring toast_generic_name() {
    static std::once_flag once;
    static std::wstring name = L"ToastGeneric";
    // Runs the lookup once even when several threads ask together. If a step fails the literal
    // above stays in force, and the lookup is not tried again in this process.
    std::call_once(once, [] {
        ComPtr<IKnownNotificationBindingsStatics> statics;
        if (FAILED(activation_factory(kKnownNotificationBindingsClass, IID_IKnownNotificationBindingsStatics,
                                      reinterpret_cast<void**>(statics.GetAddressOf()))))
            return;
        HSTRING s = nullptr;
        if (SUCCEEDED(statics->get_ToastGeneric(&s)) && s)
            if (auto text = take_hstring(s); text && !text->empty()) name = utf8_to_wide(*text);
    });
    return name;
}

// Walks from the toast to its visual, to the generic binding and to that binding's text elements.
// A failure before the elements gives an empty list; a failure among them keeps the texts already
// read.
std::vector<std::string> toast_texts(IUserNotification* toast) {
    std::vector<std::string> out;
    ComPtr<INotification> notification;
    if (FAILED(toast->get_Notification(notification.GetAddressOf())) || !notification) return out;
    ComPtr<INotificationVisual> visual;
    if (FAILED(notification->get_Visual(visual.GetAddressOf())) || !visual) return out;
    const std::wstring name = toast_generic_name();
    HSTRING_HEADER header;
    HSTRING template_name = nullptr;
    // This makes a borrowed HSTRING over the name's buffer, with its bookkeeping in the header.
    // Both locals must outlive its use in GetBinding, and it must not be passed to take_hstring,
    // which would delete it.
    if (FAILED(WindowsCreateStringReference(name.c_str(), static_cast<UINT32>(name.size()), &header, &template_name)))
        return out;
    ComPtr<INotificationBinding> binding;
    if (FAILED(visual->GetBinding(template_name, binding.GetAddressOf())) || !binding) return out;
    ComPtr<IVectorViewOfInspectable> elements;
    if (FAILED(binding->GetTextElements(elements.GetAddressOf())) || !elements) return out;
    UINT32 count = 0;
    if (FAILED(elements->get_Size(&count))) return out;
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<IInspectable> item;
        // Stopping at the first unreadable element keeps the remaining texts in their own
        // positions. With three elements and the second failing, only the first is returned, so
        // the third never moves into second place.
        if (FAILED(elements->GetAt(i, item.GetAddressOf())) || !item) break;
        ComPtr<IAdaptiveNotificationText> text;
        if (FAILED(item->QueryInterface(IID_IAdaptiveNotificationText, reinterpret_cast<void**>(text.GetAddressOf()))))
            break;
        HSTRING s = nullptr;
        if (FAILED(text->get_Text(&s))) break;
        // An empty text is still added, so the texts after it keep their index.
        out.push_back(take_hstring(s).value_or(""));
    }
    return out;
}

// The app's logo at 48 x 48, premultiplied BGRA, through WIC's Fant scaler over the logo's
// stream; none when any step fails.
std::optional<std::vector<std::uint8_t>> decode_logo(IAppDisplayInfo* display) {
    // The calls form a chain: logo reference, opened stream, COM stream, decoder, first frame,
    // scaler, pixel format, copied bytes. It waits for the stream to open, so the calling thread
    // can block here.
    ComPtr<IInspectable> reference;
    if (FAILED(display->GetLogo(Size{48.0f, 48.0f}, reference.GetAddressOf())) || !reference) return std::nullopt;
    ComPtr<IRandomAccessStreamReference> logo;
    if (FAILED(reference->QueryInterface(IID_IRandomAccessStreamReference, reinterpret_cast<void**>(logo.GetAddressOf()))))
        return std::nullopt;
    ComPtr<IAsyncOperation> op;
    if (FAILED(logo->OpenReadAsync(op.GetAddressOf())) || !op) return std::nullopt;
    IInspectable* raw = nullptr;
    if (!wait_for_async(op.Get(), IID_StreamWithContentTypeCompleted, &raw).ok() || !raw) return std::nullopt;
    ComPtr<IInspectable> stream;
    // Attach takes over the reference the finished operation handed out, without adding another; a
    // plain assignment would leak one.
    stream.Attach(raw);
    using CreateStream = HRESULT(WINAPI*)(IUnknown*, REFIID, void**);
    // The library is loaded once and never freed, so the function pointer taken from it stays
    // valid. If the load fails, later calls return without a logo too.
    static HMODULE shcore = LoadLibraryW(L"shcore.dll");
    auto create = shcore ? reinterpret_cast<CreateStream>(
                               reinterpret_cast<void*>(GetProcAddress(shcore, "CreateStreamOverRandomAccessStream")))
                         : nullptr;
    if (!create) return std::nullopt;
    ComPtr<IStream> bytes;
    // WIC reads from an IStream, which a WinRT random access stream is not, so this call wraps the
    // one in the other.
    if (FAILED(create(stream.Get(), IID_IStream, reinterpret_cast<void**>(bytes.GetAddressOf())))) return std::nullopt;
    ComPtr<IWICImagingFactory> wic;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(wic->CreateDecoderFromStream(bytes.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return std::nullopt;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame))) return std::nullopt;
    ComPtr<IWICBitmapScaler> scaler;
    // The frame is forced to exactly 48 x 48 whatever size was decoded, so the buffer size below
    // is fixed. A logo that is not square is stretched.
    if (FAILED(wic->CreateBitmapScaler(&scaler)) ||
        FAILED(scaler->Initialize(frame.Get(), 48, 48, WICBitmapInterpolationModeFant)))
        return std::nullopt;
    ComPtr<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, scaler.Get(), &converted))) return std::nullopt;
    // Four bytes a pixel make rows of 192 bytes and 9216 bytes in all. CopyPixels gets the same
    // row length, so the rows lie without gaps.
    std::vector<std::uint8_t> pixels(48 * 48 * 4);
    if (FAILED(converted->CopyPixels(nullptr, 48 * 4, static_cast<UINT>(pixels.size()), pixels.data())))
        return std::nullopt;
    return pixels;
}

// Reads each property on its own, so one failed call leaves only its own field absent and the rest
// of the toast is still used. Display info is asked only through the app info, so without the
// latter there is no name and no logo.
SourceToast read_toast(IUserNotification* toast) {
    SourceToast t;
    UINT32 id = 0;
    if (SUCCEEDED(toast->get_Id(&id))) t.id = id;
    ComPtr<IAppInfo> app;
    if (SUCCEEDED(toast->get_AppInfo(app.GetAddressOf())) && app) {
        t.has_app_info = true;
        HSTRING aumid = nullptr;
        if (SUCCEEDED(app->get_AppUserModelId(&aumid))) t.app_id = take_hstring(aumid);
        ComPtr<IAppDisplayInfo> display;
        if (SUCCEEDED(app->get_DisplayInfo(display.GetAddressOf())) && display) {
            t.has_display_info = true;
            HSTRING name = nullptr;
            if (SUCCEEDED(display->get_DisplayName(&name))) t.display_name = take_hstring(name);
            // The lambda holds its own reference to the display info, so the logo can be decoded
            // after the toast object is gone. Nothing is decoded until someone calls it.
            t.logo = [display] { return decode_logo(display.Get()); };
        }
    }
    t.texts = toast_texts(toast);
    INT64 created = 0;
    if (SUCCEEDED(toast->get_CreationTime(&created))) t.created = created;
    return t;
}

// Wraps one Windows listener object and owns at most one event registration, kept in token_. The
// calls that start an asynchronous operation wait for it, so they block their thread. Failures
// come back as errors that name the Windows call.
class WindowsListener final : public NotificationListener {
public:
    explicit WindowsListener(ComPtr<IUserNotificationListener> listener) : listener_(std::move(listener)) {}
    // Drops the registration before the listener reference goes, so the event does not keep the
    // handler registered after this object has gone.
    ~WindowsListener() override { unsubscribe(); }

    Result<int> access_status() override {
        UserNotificationListenerAccessStatus status{};
        HRESULT hr = listener_->GetAccessStatus(&status);
        if (FAILED(hr)) return hresult_error("GetAccessStatus", hr);
        return static_cast<int>(status);
    }
    Result<int> request_access() override {
        ComPtr<IAsyncOperation> op;
        HRESULT hr = listener_->RequestAccessAsync(op.GetAddressOf());
        // A call can succeed and still hand back no operation; that case is reported as E_POINTER,
        // because the success code would make no sense as an error.
        if (FAILED(hr) || !op) return hresult_error("RequestAccessAsync", FAILED(hr) ? hr : E_POINTER);
        int status = 0;
        if (Status s = wait_for_async(op.Get(), IID_AccessStatusCompleted, &status); !s.ok()) return s.error();
        return status;
    }
    bool subscribe(std::function<void()> on_change) override {
        auto* handler = new ChangeHandler(std::move(on_change));
        EventToken token{};
        HRESULT hr = listener_->add_NotificationChanged(handler, &token);
        // Gives up the reference from creation. On success the event source holds its own; on
        // failure this frees the handler, so the pointer must not be used after this line.
        handler->Release();
        if (FAILED(hr)) return false;
        // Stored only on success. There is room for one token, so unsubscribe before subscribing
        // again.
        token_ = token;
        return true;
    }
    void unsubscribe() override {
        if (token_) listener_->remove_NotificationChanged(*token_);
        // Clearing the token makes a second call do nothing, which lets the destructor run after
        // an explicit unsubscribe.
        token_.reset();
    }
    Status remove_notification(std::uint32_t id) override {
        HRESULT hr = listener_->RemoveNotification(id);
        if (FAILED(hr)) return hresult_error("RemoveNotification", hr);
        return Ok{};
    }
    Status clear_notifications() override {
        HRESULT hr = listener_->ClearNotifications();
        if (FAILED(hr)) return hresult_error("ClearNotifications", hr);
        return Ok{};
    }
    Result<SourceList> toasts() override {
        ComPtr<IAsyncOperation> op;
        HRESULT hr = listener_->GetNotificationsAsync(kNotificationKindsToast, op.GetAddressOf());
        if (FAILED(hr) || !op) return hresult_error("GetNotificationsAsync", FAILED(hr) ? hr : E_POINTER);
        IVectorViewOfInspectable* raw = nullptr;
        if (Status s = wait_for_async(op.Get(), IID_UserNotificationListCompleted, &raw); !s.ok()) return s.error();
        ComPtr<IVectorViewOfInspectable> list;
        list.Attach(raw);
        if (!list) return hresult_error("GetNotificationsAsync", E_POINTER);
        UINT32 count = 0;
        hr = list->get_Size(&count);
        if (FAILED(hr)) return hresult_error("IVectorView::get_Size", hr);
        SourceList out;
        for (UINT32 i = 0; i < count; ++i) {
            ComPtr<IInspectable> item;
            // A failed step ends the walk but keeps what was read: with five items and a failure
            // at index 3, the first three are returned as a success. An item of another type is
            // merely skipped below.
            if (FAILED(list->GetAt(i, item.GetAddressOf())) || !item) break;
            ComPtr<IUserNotification> toast;
            if (FAILED(item->QueryInterface(IID_IUserNotification, reinterpret_cast<void**>(toast.GetAddressOf()))))
                continue;
            out.toasts.push_back(read_toast(toast.Get()));
        }
        return out;
    }

private:
    ComPtr<IUserNotificationListener> listener_;
    std::optional<EventToken> token_;
};

// Hands out listeners and caches the activation factory behind them. While the cache is empty each
// call tries the activation again, so a class that becomes available later is picked up.
class WindowsSource final : public NotificationSource {
public:
    Result<std::unique_ptr<NotificationListener>> current() override {
        ComPtr<IUserNotificationListenerStatics> statics;
        {
            std::lock_guard guard(lock_);
            if (!statics_) {
                HRESULT hr = activation_factory(kUserNotificationListenerClass, IID_IUserNotificationListenerStatics,
                                                reinterpret_cast<void**>(statics_.GetAddressOf()));
                if (FAILED(hr)) return hresult_error("UserNotificationListener", hr);
            }
            // The local copy holds its own reference, so get_Current runs without the lock.
            statics = statics_;
        }
        ComPtr<IUserNotificationListener> listener;
        HRESULT hr = statics->get_Current(listener.GetAddressOf());
        if (FAILED(hr) || !listener) return hresult_error("UserNotificationListener.Current", FAILED(hr) ? hr : E_POINTER);
        return std::unique_ptr<NotificationListener>(new WindowsListener(std::move(listener)));
    }

private:
    std::mutex lock_;
    ComPtr<IUserNotificationListenerStatics> statics_;  // kept for the process
};

}  // namespace

std::shared_ptr<NotificationSource> windows_notification_source() {
    // One source serves the whole process, so its callers share the cached factory and its lock.
    static auto source = std::make_shared<WindowsSource>();
    return source;
}

}  // namespace vm
