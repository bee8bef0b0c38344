#pragma once
// The dock's network and audio change subscriptions, kept in step with the tray buttons of the
// configuration. The side dock has no tray and subscribes to neither.
#include <cstdint>
#include <optional>

#include "runtime/screen_space.h"

namespace vm {

struct App;

// The two subscriptions as the system makes them; a fake in tests.
class StatusWatchBackend {
public:
    virtual ~StatusWatchBackend() = default;
    // A NetworkStatusChanged handler posting the context's message; none when refused.
    virtual std::optional<std::int64_t> add_network_handler(WatchContext context) = 0;
    virtual void remove_network_handler(std::int64_t token) = 0;
    // An endpoint notification client posting on default render-output changes.
    virtual std::optional<VolumeWatch> register_audio_client(WatchContext context) = 0;
    virtual void release_audio_client(VolumeWatch& watch) = 0;
};

StatusWatchBackend& windows_watch_backend();

enum class DockRole : std::uint8_t { Main, Side };

// sync_status_watchers(App&) is this with the process's role and the Windows backend.
void sync_status_watchers(App& app, DockRole role, StatusWatchBackend& backend);

}  // namespace vm
