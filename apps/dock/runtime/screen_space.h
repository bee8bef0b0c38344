#pragma once
// Screen space and change watches: the AppBar strip of the dock, the registry watch of the
// Windows taskbar pins, the audio notifiers that post to the dock, and window capture.
#include <windows.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/appbar.h"
#include "bar/geometry.h"
#include "shell/monitor.h"
#include "imaging/image.h"

namespace vm {

// ABM_NEW for the window with its callback message; a refused registration is removed again
// (Windows may keep half of it). True when registered.
bool add_appbar(HWND window, UINT callback_message);
// ABM_REMOVE for the window.
void remove_appbar(HWND window);
// Sends ABM_QUERYPOS/ABM_SETPOS for the window.
Negotiation reserve_appbar_space(AppBarState& state, HWND window, AppBarEdge edge, const RectI& monitor,
                                 std::int32_t thickness);

struct WatchContext {
    HWND window = nullptr;
    UINT message = 0;
};

// A registry key watch: each notification posts one message, then it must be armed again.
struct RegistryWatch {
    WatchContext context;
    HKEY key = nullptr;
    HANDLE event = nullptr;
    HANDLE wait = nullptr;
    bool subtree = false;
    ~RegistryWatch();
};

bool arm_registry_watch(RegistryWatch& watch);

// Registration of the network-status handler with the NetworkInformation statics.
struct NetworkWatch {
    std::int64_t token = 0;
};

// The NetworkStatusChangedEventHandler delegate: every call posts its message.
IUnknown* make_network_status_notifier(WatchContext context);

// The audio watcher: device enumerator with its default-device notifier, and the endpoint
// volume registration (made when the tray status is refreshed).
struct VolumeRegistration {
    std::wstring endpoint_id;
    IAudioEndpointVolume* volume = nullptr;
    IAudioEndpointVolumeCallback* notifier = nullptr;
};

struct VolumeWatch {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMNotificationClient* device_notifier = nullptr;
    WatchContext context;
    std::optional<VolumeRegistration> registration;
};

// Free-threaded notifiers that only post their message.
IMMNotificationClient* make_default_device_notifier(WatchContext context);
IAudioEndpointVolumeCallback* make_endpoint_volume_notifier(WatchContext context);

void unregister_volume_callback(std::optional<VolumeRegistration>& registration);
// Removes the default-device notifier and releases the enumerator.
void release_volume_watch(VolumeWatch& watch);


std::optional<BgraBitmap> capture_window(HWND window, std::uint32_t width, std::uint32_t height);
std::optional<BgraBitmap> capture_screen_area(const RectI& rect);

// Blank test of a window capture: the first pixel against every 97th. Pure rule.
bool capture_is_blank(const std::uint8_t* bgra, std::size_t pixel_count);

}  // namespace vm
