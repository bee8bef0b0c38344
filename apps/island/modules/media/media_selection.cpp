// The media selection state; it lives as long as the process and nothing resets it.
#include "media/media_selection.h"

#include "module_services.h"

namespace MediaSelection {

// Guards the three strings below. The serials, the time and the direction are atomic, so they can
// also be read without it.
std::mutex MediaSelectionMutex;
std::wstring PreferredMediaSource;
std::wstring PickedMediaSession;
std::wstring PendingSessionSwitch;
std::atomic<std::int32_t> MediaSelectionSerial{0};
std::atomic<double> MediaSelectionTime{0};
std::atomic<std::int32_t> SessionSwitchSerial{0};
std::atomic<std::int32_t> SessionSwitchDirection{0};

Choice CopyChoice() {
    std::lock_guard guard(MediaSelectionMutex);
    // Both strings are copied under one lock, so the pair never mixes an old preference with a
    // newer pick.
    return {PreferredMediaSource, PickedMediaSession};
}

std::wstring CopyPendingSessionSwitch() {
    std::lock_guard guard(MediaSelectionMutex);
    return PendingSessionSwitch;
}

}  // namespace MediaSelection

SessionSwitchRequestView CurrentSessionSwitchRequest() {
    SessionSwitchRequestView view;
    std::lock_guard guard(MediaSelection::MediaSelectionMutex);
    // Read under the same lock as the app id, so that the serial belongs to the text returned with
    // it.
    view.serial = MediaSelection::SessionSwitchSerial.load();
    // The initial 0 is reported as +1, so callers see just the two directions.
    view.direction = MediaSelection::SessionSwitchDirection.load() < 0 ? -1 : 1;
    view.appId = MediaSelection::PendingSessionSwitch;
    return view;
}
