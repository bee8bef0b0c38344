#pragma once
// The island's volume state as the tests set and read it: the module switch in the published
// settings, the shared live state copied out under its lock, and the volume values cleared.
#include <mutex>

#include "settings/settings_load.h"
#include "state/island_shared.h"
#include "state/live_state.h"

namespace island_test {

inline void SetVolumeModule(bool on) {
    std::lock_guard guard(SettingsMutex);
    PublishedSettings().volume = on;
}

inline IslandLiveState Live() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState();
}

inline void ResetVolumeState() {
    std::lock_guard guard(LiveStateMutex);
    SharedLiveState().volume = VolumeActivity{};
    SharedLiveState().system.volumeLevel = 0;
    SharedLiveState().system.volumeMuted = false;
}

}  // namespace island_test
