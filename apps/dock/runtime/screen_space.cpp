// Screen space, change watches and capture over the Win32 shell, registry, Core Audio and GDI.
// A failed registration leaves its watch inert; captures that fail give no picture.
#include "runtime/screen_space.h"

#include <shellapi.h>
#include <shellscalingapi.h>

#include <atomic>

#include "base/win.h"
#include "shell/network_state.h"
#include <cstring>

namespace vm {

namespace {

RectI from_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT to_rect(const RectI& r) { return {r.left, r.top, r.right, r.bottom}; }

// Any value other than Top, Left and Right maps to the bottom edge, so a new AppBarEdge value
// needs its own case here.
UINT abe_of(AppBarEdge edge) {
    switch (edge) {
        case AppBarEdge::Top: return ABE_TOP;
        case AppBarEdge::Left: return ABE_LEFT;
        case AppBarEdge::Right: return ABE_RIGHT;
        default: return ABE_BOTTOM;
    }
}

// The free-threaded marshaler makes the notifiers callable from any thread.
template <class Iface>
class PostingNotifier : public Iface, public IAgileObject {
public:
    // The count starts at one, and that first reference belongs to the caller of the make
    // function, who must release it. After that, whichever Release brings the count to zero
    // deletes the object, on whatever thread it runs.
    explicit PostingNotifier(WatchContext c) : context_(c) {}
    virtual ~PostingNotifier() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

protected:
    HRESULT query(REFIID riid, const IID& own, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Iface and IAgileObject each bring their own IUnknown base, so a cast straight to
        // IUnknown would be ambiguous. IUnknown requests are always answered through Iface,
        // because COM compares that pointer to decide whether two interfaces are the same object.
        if (riid == IID_IUnknown || riid == own) *out = static_cast<Iface*>(this);
        else if (riid == __uuidof(IAgileObject)) *out = static_cast<IAgileObject*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // PostMessageW queues the message and returns without waiting for the window, so the system
    // thread that delivers a notification is not held up. Both parameters are zero: the receiver
    // learns that something changed and must read the new state itself.
    void post() const { PostMessageW(context_.window, context_.message, 0, 0); }

private:
    WatchContext context_;
    std::atomic<ULONG> refs_{1};
};

class DefaultDeviceNotifier final : public PostingNotifier<IMMNotificationClient> {
public:
    using PostingNotifier::PostingNotifier;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return query(riid, __uuidof(IMMNotificationClient), out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return PostingNotifier::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return PostingNotifier::Release(); }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        // Windows calls this once for each data flow and role. When one switch changes the output
        // device for the console, multimedia and communications roles, three calls arrive and only
        // the console one posts.
        if (flow == eRender && role == eConsole) post();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
};

class EndpointVolumeNotifier final : public PostingNotifier<IAudioEndpointVolumeCallback> {
public:
    using PostingNotifier::PostingNotifier;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return query(riid, __uuidof(IAudioEndpointVolumeCallback), out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return PostingNotifier::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return PostingNotifier::Release(); }
    HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA) override {
        post();
        return S_OK;
    }
};

// The delegate's ABI: IUnknown, then Invoke(sender).
struct INetworkStatusChangedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IUnknown* sender) = 0;
};

class NetworkStatusNotifier final : public PostingNotifier<INetworkStatusChangedHandler> {
public:
    using PostingNotifier::PostingNotifier;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return query(riid, kNetworkStatusChangedHandlerIid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return PostingNotifier::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return PostingNotifier::Release(); }
    HRESULT STDMETHODCALLTYPE Invoke(IUnknown*) override {
        post();
        return S_OK;
    }
};

// Runs on a thread-pool thread. The parameter points into the RegistryWatch itself, so the watch
// must stay at the same address for as long as its wait is registered.
void CALLBACK registry_wait_callback(void* param, BOOLEAN) {
    auto* context = static_cast<WatchContext*>(param);
    PostMessageW(context->window, context->message, 0, 0);
}

// A 32-bit top-down DIB section on the screen context, released on every path.
struct DibCapture {
    HDC screen = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;

    // A step that fails leaves the handles made so far in the members, and the destructor frees
    // just those. The bits belong to the bitmap and are valid only while it exists.
    bool create(std::int32_t width, std::int32_t height) {
        screen = GetDC(nullptr);
        if (!screen) return false;
        memory = CreateCompatibleDC(screen);
        if (!memory) return false;
        bitmap = vm::create_top_down_dib(screen, width, height, &bits);
        if (!bitmap || !bits) return false;
        previous = SelectObject(memory, bitmap);
        return true;
    }
    ~DibCapture() {
        // The old bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a device context.
        if (memory && previous) SelectObject(memory, previous);
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
        if (screen) ReleaseDC(nullptr, screen);
    }
};

// One memcpy is enough because rows of 32-bit pixels have no padding between them. GDI drawing
// does not reliably fill in the alpha byte, so every fourth byte, at 3, 7, 11 and so on, is set to
// 255. A picture of 100 by 50 pixels takes 20000 bytes.
BgraBitmap copy_opaque(const void* bits, std::uint32_t width, std::uint32_t height) {
    BgraBitmap out;
    out.width = width;
    out.height = height;
    size_t n = size_t(width) * height * 4;
    out.pixels.resize(n);
    std::memcpy(out.pixels.data(), bits, n);
    for (size_t i = 3; i < n; i += 4) out.pixels[i] = 255;
    return out;
}

}  // namespace

// Call this only for a window that is not yet registered. ABM_NEW also returns zero for one that
// is, and the removal below would then drop the existing registration.
bool add_appbar(HWND window, UINT callback_message) {
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uCallbackMessage = callback_message;
    if (SHAppBarMessage(ABM_NEW, &data) != 0) return true;
    SHAppBarMessage(ABM_REMOVE, &data);
    return false;
}

void remove_appbar(HWND window) {
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    SHAppBarMessage(ABM_REMOVE, &data);
}

Negotiation reserve_appbar_space(AppBarState& state, HWND window, AppBarEdge edge, const RectI& monitor,
                                 std::int32_t thickness) {
    // The shell writes its adjusted rectangle back into the same structure, so the return value is
    // what the shell granted, which may differ from what was asked.
    auto send = [window](DWORD message, AppBarEdge e, RectI r) {
        APPBARDATA data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uCallbackMessage = 0;
        data.uEdge = abe_of(e);
        data.rc = to_rect(r);
        data.lParam = 0;
        SHAppBarMessage(message, &data);
        return from_rect(data.rc);
    };
    // negotiate_appbar decides the order of query and set through these two calls. They hold send
    // by reference, so the port must not be kept beyond this function.
    AppBarPort port{[&](AppBarEdge e, RectI r) { return send(ABM_QUERYPOS, e, r); },
                    [&](AppBarEdge e, RectI r) { return send(ABM_SETPOS, e, r); }};
    return negotiate_appbar(state, edge, monitor, thickness, port);
}

RegistryWatch::~RegistryWatch() {
    // INVALID_HANDLE_VALUE makes this call block until a running callback has finished, so the
    // callback cannot read the context after it is destroyed. The wait goes before the event it
    // waits on. Never destroy a watch from within its own callback, which would then wait for
    // itself.
    if (wait) UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
    if (event) CloseHandle(event);
    if (key) RegCloseKey(key);
}

// Arms the watch for one notification; call it again after each message. Key and event must
// already be open. On false no wait is registered, so nothing will be posted.
bool arm_registry_watch(RegistryWatch& watch) {
    if (watch.wait) {
        UnregisterWaitEx(watch.wait, nullptr);
        watch.wait = nullptr;
    }
    // The notification is requested before the wait is registered, so a change that falls between
    // the two signals the event and the new wait still sees it. The thread-agnostic flag keeps the
    // request alive when the arming thread ends.
    if (RegNotifyChangeKeyValue(watch.key, watch.subtree,
                                REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_THREAD_AGNOSTIC,
                                watch.event, TRUE) != ERROR_SUCCESS)
        return false;
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, watch.event, registry_wait_callback, &watch.context, INFINITE,
                                     WT_EXECUTEONLYONCE))
        return false;
    watch.wait = wait;
    return true;
}

IUnknown* make_network_status_notifier(WatchContext context) {
    return static_cast<INetworkStatusChangedHandler*>(new NetworkStatusNotifier(context));
}

IMMNotificationClient* make_default_device_notifier(WatchContext context) {
    return new DefaultDeviceNotifier(context);
}

IAudioEndpointVolumeCallback* make_endpoint_volume_notifier(WatchContext context) {
    return new EndpointVolumeNotifier(context);
}

// The registration is emptied before the COM calls, so a repeated call finds nothing and returns.
// The struct holds raw pointers without a destructor, so the reset releases nothing and the two
// Release calls below stay necessary. Unregistering comes first, while both objects are still
// held.
void unregister_volume_callback(std::optional<VolumeRegistration>& registration) {
    if (!registration) return;
    VolumeRegistration r = std::move(*registration);
    registration.reset();
    if (r.volume && r.notifier) r.volume->UnregisterControlChangeNotify(r.notifier);
    if (r.notifier) r.notifier->Release();
    if (r.volume) r.volume->Release();
}

void release_volume_watch(VolumeWatch& watch) {
    unregister_volume_callback(watch.registration);
    if (watch.enumerator && watch.device_notifier)
        watch.enumerator->UnregisterEndpointNotificationCallback(watch.device_notifier);
    if (watch.device_notifier) watch.device_notifier->Release();
    if (watch.enumerator) watch.enumerator->Release();
    // Clearing both pointers makes a second release harmless.
    watch.device_notifier = nullptr;
    watch.enumerator = nullptr;
}

// Alpha is ignored. With 200 pixels, only pixels 97 and 194 are compared with the first one. Up to
// 97 pixels the loop never runs, so such a small picture counts as blank even when its colours
// differ.
bool capture_is_blank(const std::uint8_t* bgra, std::size_t pixel_count) {
    if (pixel_count == 0) return true;
    for (std::size_t i = 97; i < pixel_count; i += 97) {
        const std::uint8_t* p = bgra + i * 4;
        if (p[0] != bgra[0] || p[1] != bgra[1] || p[2] != bgra[2]) return false;
    }
    return true;
}

std::optional<BgraBitmap> capture_window(HWND window, std::uint32_t width, std::uint32_t height) {
    // The limit keeps the signed casts below in range and the pixel copy at 1 GiB or less.
    if (width < 1 || width > 16384 || height < 1 || height > 16384) return std::nullopt;
    DibCapture dib;
    if (!dib.create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) return std::nullopt;
    if (!PrintWindow(window, dib.memory, 2 /* PW_RENDERFULLCONTENT */)) return std::nullopt;
    BgraBitmap out = copy_opaque(dib.bits, width, height);
    // A window can accept PrintWindow and still draw nothing, which leaves one uniform colour.
    // That is reported as no picture, and so is a window that really is one plain colour.
    if (capture_is_blank(out.pixels.data(), size_t(width) * height)) return std::nullopt;
    return out;
}

std::optional<BgraBitmap> capture_screen_area(const RectI& rect) {
    // Right and bottom are exclusive: 100 to 500 across and 900 to 1000 down gives 400 by 100
    // pixels.
    std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width < 1 || height < 1) return std::nullopt;
    DibCapture dib;
    if (!dib.create(width, height)) return std::nullopt;
    // The source is the context of the whole screen, so the rectangle is in screen coordinates.
    // CAPTUREBLT also takes in layered windows lying above the area. No blank test follows, since
    // a plain area is a valid picture here.
    if (!BitBlt(dib.memory, 0, 0, width, height, dib.screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT))
        return std::nullopt;
    return copy_opaque(dib.bits, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace vm
