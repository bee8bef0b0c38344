// What a settings load changes in the live state. FIXME: the volume and brightness
// activities themselves; until the live state holds them there is nothing to end.
#include "island_shared.h"

void EndVolumeActivity() { std::lock_guard guard(LiveStateMutex); }
void EndBrightnessActivityAndForgetReading() { std::lock_guard guard(LiveStateMutex); }
