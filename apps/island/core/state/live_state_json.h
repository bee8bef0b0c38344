#pragma once
// IslandLiveState as JSON for the test dump: every member and field, texts as UTF-8, images as
// width, height, id and accent.
#include <string>

#include "state/live_state.h"

// What the UI thread alone holds, dumped beside the live state as "ui".
struct UiStateDump {
    int currentPage = 0;  // normalised for the settings in force
    bool textEntryActive = false;
    std::wstring lookupText;
    int lookupCaret = 0;
};

std::string LiveStateToJson(const IslandLiveState& live);
std::string LiveStateToJson(const IslandLiveState& live, const UiStateDump& ui);
