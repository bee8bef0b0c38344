// The shared live state and what a settings load changes in it.
#include "state/live_state.h"

#include "state/activity_choice.h"
#include "state/island_shared.h"
#include "settings/settings_load.h"

std::atomic<std::uint64_t> LookupGeneration{0};

IslandLiveState& SharedLiveState() {
    static IslandLiveState state;
    return state;
}

namespace {
// The brightness poll raises no activity for its first reading after this is cleared.
bool BrightnessReadingKnown = false;
}  // namespace

void EndVolumeActivity() {
    std::lock_guard guard(LiveStateMutex);
    SharedLiveState().volume.active = false;
}

void EndBrightnessActivityAndForgetReading() {
    std::lock_guard guard(LiveStateMutex);
    SharedLiveState().brightness.active = false;
    BrightnessReadingKnown = false;
}

bool MediaInfo::IsMediaExpandBlocked() const {
    std::vector<std::wstring> blocklist;
    {
        std::lock_guard guard(SettingsMutex);
        blocklist = PublishedSettings().mediaExpandBlocklist;
    }
    return MediaExpandBlocked(*this, blocklist);
}
