/*
 * Decides from the dock's settings whether the island should run, writes those settings as ini
 * text, and limits how often it may be restarted. The decision and the text depend only on the
 * values passed in, and neither calls the other. The restart limit is separate and keeps its own
 * list of past attempts.
 */
#include "native_island/island_ini.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const char* flag(bool on) { return on ? "1" : "0"; }

// std::to_chars never looks at the user's locale, so the separator is always ".".
std::string fixed(double value, int decimals) {
    char buf[64];
    // to_chars writes no terminating zero, so the string is built from the range up to end. A
    // value too long for the buffer gives "0", which keeps the entry numeric.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

}  // namespace

// One module switched on is enough. Options that only refine a module, such as
// islandPerformanceFps or islandPillWeather, do not count.
bool island_wanted(const IslandIniSource& s, bool side_dock) {
    if (!s.islandEnabled || side_dock) return false;
    return s.statusClock || s.statusClipboard || s.statusBattery || s.statusVolume || s.statusMedia ||
           s.statusWeather || s.islandHardware || s.islandPerformance || s.islandNotifications;
}

std::string build_island_ini(const IslandIniSource& s) {
    const bool located = s.weatherLatitude.has_value() && s.weatherLongitude.has_value();
    // The entries are written in this order. A scale of 125 becomes "1.25", and the weather module
    // stays off without a location even when statusWeather is on.
    std::vector<std::pair<std::string_view, std::string>> entries = {
        {"Appearance.Position", s.islandPosition},
        {"Appearance.SizeScale", fixed(float(s.islandScale) / 100.0f, 2)},
        {"Appearance.OffsetY", "12"},
        {"Modules.Language", "en"},
        {"Behavior.AutoHideIdleSeconds", s.statusClock ? "0" : "2"},
        {"Themes.ThemePreset", "obsidian"},
        {"Velmoran.ReducedMotion", flag(s.reducedMotion)},
        {"Modules.Media", flag(s.statusMedia)},
        {"Modules.Volume", flag(s.statusVolume)},
        {"Modules.Battery", flag(s.statusBattery)},
        {"Modules.Clipboard", flag(s.statusClipboard)},
        {"Behavior.ExpandOnHover", flag(s.islandExpandHover)},
        {"Modules.Weather", flag(s.statusWeather && located)},
        {"Animations.ExpandedMediaTransitions", flag(!s.reducedMotion)},
        {"Animations.PillCoverSpin", "0"},
        {"Velmoran.PillWeather", flag(s.islandPillWeather)},
        {"Modules.HardwareMonitorModule", flag(s.islandHardware)},
        {"Modules.GameOverlay", flag(s.islandPerformance)},
        {"Modules.GameOverlayShowFps", flag(s.islandPerformanceFps)},
        {"Modules.ShowMetricText", "1"},
        {"Velmoran.Notifications", flag(s.islandNotifications)},
        {"Modules.NotificationRespectDnD", flag(s.notificationFocus)},
        {"Velmoran.NotificationFlash", flag(s.islandNotificationFlash)},
        {"Modules.MediaPillClock", "1"},
        {"Modules.Brightness", "0"},
        {"Modules.CapsLock", "0"},
        {"Modules.BluetoothIndicator", "0"},
        {"Modules.Progress", "0"},
        {"Modules.TimerModule", "0"},
        {"Modules.Lyrics", "0"},
        {"Modules.MediaTabLyrics", "0"},
        {"Modules.QuickLookup", "0"},
        {"Modules.FileTrayModule", "0"},
        {"Modules.SongRecognition", "0"},
    };
    if (located) {
        // 40417 and -3704 give "40.417,-3.704". The comma separates the two numbers, so a decimal
        // comma here would make the pair ambiguous.
        entries.emplace_back("Modules.WeatherCity", fixed(*s.weatherLatitude / 1000.0, 3) + "," +
                                                        fixed(*s.weatherLongitude / 1000.0, 3));
    }
    std::string text = "[Settings]\r\n";
    for (const auto& [key, value] : entries) {
        text.append(key);
        text += '=';
        text += value;
        text += "\r\n";
    }
    return text;
}

// Forgets attempts that have left the window, then compares the rest with the limit. An attempt
// exactly window_ old is already dropped. Asking does not record an attempt, and a limit of 0
// refuses every time.
bool RestartHistory::allows(Clock::time_point now) {
    // An instant in the future (a clock that went back) stays and counts.
    std::erase_if(attempts_, [&](Clock::time_point t) { return t <= now && now - t >= window_; });
    return int(attempts_.size()) < limit_;
}
