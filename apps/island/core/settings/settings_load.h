#pragma once
// The published IslandSettings: loading, copying and the reactions to a change.
#include <cstdint>

#include "settings/island_settings.h"

// Builds a new record from island.ini and island-state.ini and publishes it whole; wakes the
// threads and windows whose settings changed.
void LoadIslandSettings();
// A private copy of the published record.
void GetSettingsSnapshot(IslandSettings& out);
// The same into a copy the caller keeps, made again only when someone changed the published
// settings since: true when it copied. `seen` starts at 0 and belongs to the caller.
bool RefreshSettingsSnapshot(IslandSettings& out, std::uint64_t& seen);
// True when settings were published after the copy that `seen` (as RefreshSettingsSnapshot
// keeps it) records, or when there is none.
bool SettingsChangedSince(std::uint64_t seen);
IslandSettings GetSettingsSnapshot();
// The published record itself, for readers that hold SettingsMutex.
IslandSettings& PublishedSettings();
