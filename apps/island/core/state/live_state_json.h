#pragma once
// IslandLiveState as JSON for the test dump: every member and field, texts as UTF-8, images as
// width, height, id and accent.
#include <cstdint>
#include <string>

#include "state/live_state.h"

// What the UI thread alone holds, dumped beside the live state as "ui".
struct UiStateDump {
    int currentPage = 0;  // normalised for the settings in force
    bool textEntryActive = false;
    std::wstring lookupText;
    int lookupCaret = 0;
    // The media page's title line: the start of its text, the units its layout holds and how
    // long ago the page drew it (-1: never).
    std::wstring pageTitle;
    int pageTitleUnits = 0;
    double pageTitleAge = -1;
    // The lyrics page's current line, the same way.
    std::wstring lyricsLine;
    int lyricsLineUnits = 0;
    double lyricsLineAge = -1;
    // The render loop's waits so far and the time it spent outside them (the benchmark).
    std::uint64_t loopPasses = 0, loopBusyNs = 0;
};

std::string LiveStateToJson(const IslandLiveState& live);
std::string LiveStateToJson(const IslandLiveState& live, const UiStateDump& ui);
