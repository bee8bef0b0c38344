// The least behaviour of services whose own modules come later: no notification listener, no
// panel of our own (the caller opens the Windows flyout), no previews, no flights, no context
// menus. FIXME: each block is replaced by its module; the signatures stay.
#include "runtime/app.h"

#include <dwmapi.h>

#include "base/text.h"
#include "base/win.h"
#include "runtime/diag.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/events.h"
#include "shell/system_info.h"

namespace vm {

// --- Notifications and banners: no listener runs yet. ---
void apply_notification_settings(const Config&, HWND) {}
void restore_all_banners() {}
bool open_notification_app(std::uint32_t) { return false; }
void mark_notifications_seen() {}
void mark_app_notifications_seen(const std::string&) {}
std::size_t waiting_notification_count() { return 0; }

// --- Status watchers: network status and the default audio device post to the visual window;
// a registration that fails leaves its watcher absent. ---
void sync_status_watchers(App& app) {
    apply_notification_settings(app.config, app.visual_window);
    if (is_side_mode()) {
        if (app.network_watch) remove_network_status_handler(app.network_watch->token);
        app.network_watch.reset();
        if (app.volume_watch) {
            release_volume_watch(*app.volume_watch);
            app.volume_watch.reset();
        }
        return;
    }
    if (app.config.systemTray.network && !app.network_watch) {
        IUnknown* handler = make_network_status_notifier(WatchContext{app.visual_window, WM_NETWORK_CHANGED});
        if (auto token = add_network_status_handler(handler)) app.network_watch = NetworkWatch{*token};
        handler->Release();
    } else if (!app.config.systemTray.network && app.network_watch) {
        remove_network_status_handler(app.network_watch->token);
        app.network_watch.reset();
    }
    if (app.config.systemTray.volume && !app.volume_watch) {
        IMMDeviceEnumerator* enumerator = nullptr;
        if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                       __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)))) {
            WatchContext context{app.visual_window, WM_AUDIO_CHANGED};
            IMMNotificationClient* notifier = make_default_device_notifier(context);
            if (SUCCEEDED(enumerator->RegisterEndpointNotificationCallback(notifier))) {
                app.volume_watch = VolumeWatch{enumerator, notifier, context, std::nullopt};
            } else {
                notifier->Release();
                enumerator->Release();
            }
        }
    } else if (!app.config.systemTray.volume && app.volume_watch) {
        release_volume_watch(*app.volume_watch);
        app.volume_watch.reset();
    }
    refresh_tray_status(app);
}

// --- Panel and flyouts: no panel of our own yet. ---
bool toggle_panel(std::uint8_t, PointI, std::uint8_t, std::uint8_t) { return false; }
bool is_panel_open() { return false; }
void close_panel() {}
std::uint8_t current_panel_page() { return 255; }
void refresh_panel(HWND) {}
HWND panel_window() { return nullptr; }
void refresh_network_page() {}
void refresh_panel_audio() {}
void refresh_quick_settings_page() {}
void show_panel_close_button(std::uint8_t) {}
void dismiss_open_flyout() {}

// --- Previews and minimised windows: no previews, no thumbnails yet. ---
void schedule_window_previews(App& app) { app.previews_target.reset(); }
bool window_previews_available() { return false; }
void show_window_previews(const PreviewRequest&) {}
void cancel_window_previews() {}
void hide_window_previews() {}
void sync_minimized_thumbnails(App& app) {
    for (auto& [window, thumb] : app.minimized_thumbnails)
        if (thumb.thumbnail) DwmUnregisterThumbnail(reinterpret_cast<HTHUMBNAIL>(thumb.thumbnail));
    app.minimized_thumbnails.clear();
}
void animate_window_minimize(App&, const std::vector<HWND>&) {}

// --- Flights: none run yet. ---
bool step_flight(App&, Flight&, HWND*) { return true; }
void retarget_flights(App&) {}

// --- Menus: none yet. ---
std::optional<DockAction> on_menu_action(App&) { return std::nullopt; }

// --- Drop target: accepts nothing yet (FIXME: file drops on the dock). ---
namespace {
class RefusingDropTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
};
}  // namespace

IDropTarget* create_drop_target() { return new RefusingDropTarget(); }

}  // namespace vm
