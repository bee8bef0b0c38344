/*
 * Brings the network and audio subscriptions into line with the configuration each time
 * sync_status_watchers runs. The App holds each live subscription in an optional, whose presence
 * is the only record that it exists. The backend makes and ends the registrations, while the code
 * here decides when, so a repeated call with unchanged settings registers nothing twice.
 */
#include "system/status_watchers.h"

#include <mmdeviceapi.h>

#include "runtime/app.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_services.h"
#include "shell/network_state.h"

namespace vm {
namespace {

class WindowsWatchBackend final : public StatusWatchBackend {
public:
    std::optional<std::int64_t> add_network_handler(WatchContext context) override {
        IUnknown* handler = make_network_status_notifier(context);
        auto token = add_network_status_handler(handler);
        // Gives up the reference made here whether or not the registration succeeded; only the
        // token is kept.
        handler->Release();
        return token;
    }
    void remove_network_handler(std::int64_t token) override { remove_network_status_handler(token); }
    // On success the enumerator and the notifier pass into the VolumeWatch with their references,
    // to be given back through release_audio_client. On failure nothing is kept, so each exit
    // releases what it had obtained. COM must already be initialised on the calling thread.
    std::optional<VolumeWatch> register_audio_client(WatchContext context) override {
        IMMDeviceEnumerator* enumerator = nullptr;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&enumerator))))
            return std::nullopt;
        IMMNotificationClient* notifier = make_default_device_notifier(context);
        if (FAILED(enumerator->RegisterEndpointNotificationCallback(notifier))) {
            notifier->Release();
            enumerator->Release();
            return std::nullopt;
        }
        return VolumeWatch{enumerator, notifier, context, std::nullopt};
    }
    void release_audio_client(VolumeWatch& watch) override { release_volume_watch(watch); }
};

// Does nothing when there is no subscription, so it can be called on every sync. The handler is
// removed before the reset, which discards the token needed for it.
void drop_network(App& app, StatusWatchBackend& backend) {
    if (app.network_watch) backend.remove_network_handler(app.network_watch->token);
    app.network_watch.reset();
}

void drop_audio(App& app, StatusWatchBackend& backend) {
    if (app.volume_watch) backend.release_audio_client(*app.volume_watch);
    app.volume_watch.reset();
}

}  // namespace

StatusWatchBackend& windows_watch_backend() {
    static WindowsWatchBackend backend;
    return backend;
}

// Network status and the default audio device post to the visual window; a registration that
// fails leaves its watcher absent, and the next call tries again.
void sync_status_watchers(App& app, DockRole role, StatusWatchBackend& backend) {
    // Comes before the role check, so the notification settings are applied in the side dock as
    // well.
    apply_notification_settings(app.config, app.visual_window);
    if (role == DockRole::Side) {
        drop_network(app, backend);
        drop_audio(app, backend);
        return;
    }
    if (!app.config.systemTray.network) {
        drop_network(app, backend);
    } else if (!app.network_watch) {
        // Tests whether a token is present, not its value, so a token of 0 still counts as a
        // subscription.
        if (auto token = backend.add_network_handler(WatchContext{app.visual_window, WM_NETWORK_CHANGED}))
            app.network_watch = NetworkWatch{*token};
    }
    if (!app.config.systemTray.volume) {
        drop_audio(app, backend);
    } else if (!app.volume_watch) {
        app.volume_watch = backend.register_audio_client(WatchContext{app.visual_window, WM_AUDIO_CHANGED});
    }
    // Reached by the main dock whether or not a registration succeeded, so the tray status does
    // not wait for a first change message.
    refresh_tray_status(app);
}

void sync_status_watchers(App& app) {
    sync_status_watchers(app, is_side_mode() ? DockRole::Side : DockRole::Main, windows_watch_backend());
}

}  // namespace vm
