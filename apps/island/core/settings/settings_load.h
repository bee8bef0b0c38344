#pragma once
// The published IslandSettings: loading, copying and the reactions to a change.
#include "settings/island_settings.h"

// Builds a new record from island.ini and island-state.ini and publishes it whole; wakes the
// threads and windows whose settings changed.
void LoadIslandSettings();
// A private copy of the published record.
void GetSettingsSnapshot(IslandSettings& out);
IslandSettings GetSettingsSnapshot();
// The published record itself, for readers that hold SettingsMutex.
IslandSettings& PublishedSettings();
