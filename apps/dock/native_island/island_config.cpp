// The island's inputs taken from the dock's configuration record.
#include "native_island/island_supervisor.h"

#include "config/config.h"

// Copies the settings field by field. A setting added to IslandIniSource needs a line here too, or
// it keeps its default whatever the configuration says.
IslandIniSource island_ini_source(const vm::Config& c) {
    IslandIniSource s;
    s.islandEnabled = c.islandEnabled;
    s.statusClock = c.statusClock;
    s.statusClipboard = c.statusClipboard;
    s.statusBattery = c.statusBattery;
    s.statusVolume = c.statusVolume;
    s.statusMedia = c.statusMedia;
    s.statusWeather = c.statusWeather;
    s.islandHardware = c.islandHardware;
    s.islandPerformance = c.islandPerformance;
    s.islandPerformanceFps = c.islandPerformanceFps;
    s.islandNotifications = c.islandNotifications;
    s.islandPosition = c.islandPosition;
    s.islandScale = c.islandScale;
    s.islandExpandHover = c.islandExpandHover;
    s.islandPillWeather = c.islandPillWeather;
    s.reducedMotion = c.reducedMotion;
    s.notificationFocus = c.notificationFocus;
    s.islandNotificationFlash = c.islandNotificationFlash;
    // Copied undivided; build_island_ini divides by 1000 and leaves the city out unless both
    // coordinates are set.
    s.weatherLatitude = c.weatherLatitude;
    s.weatherLongitude = c.weatherLongitude;
    return s;
}

// The record is built before the background work is asked for, so that call receives the extracted
// settings and not the Config itself.
void sync_island_settings(const vm::Config& config) {
    dock_island_supervisor().sync_in_background(island_ini_source(config), island_side_dock_process());
}
