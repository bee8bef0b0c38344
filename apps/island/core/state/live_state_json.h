#pragma once
// IslandLiveState as JSON for the test dump: every member and field, texts as UTF-8, images as
// width, height, id and accent.
#include <string>

#include "state/live_state.h"

std::string LiveStateToJson(const IslandLiveState& live);
