#pragma once
// island.ini as the dock writes it, and the rule for whether the island runs at all (pure).
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// The configuration values the island's settings are made from; the defaults are those of
// the default configuration.
struct IslandIniSource {
    bool islandEnabled = true;
    bool statusClock = false;
    bool statusClipboard = false;
    bool statusBattery = false;
    bool statusVolume = false;
    bool statusMedia = false;
    bool statusWeather = false;
    bool islandHardware = false;
    bool islandPerformance = false;
    bool islandPerformanceFps = true;
    bool islandNotifications = true;
    std::string islandPosition = "top-center";
    std::uint32_t islandScale = 100;
    bool islandExpandHover = true;
    bool islandPillWeather = true;
    bool reducedMotion = false;
    bool notificationFocus = true;
    bool islandNotificationFlash = true;
    std::optional<std::int32_t> weatherLatitude;
    std::optional<std::int32_t> weatherLongitude;
};

bool island_wanted(const IslandIniSource& source, bool side_dock);
// The whole file: "[Settings]" CRLF, one "key=value" CRLF per entry. Numbers always use ".".
std::string build_island_ini(const IslandIniSource& source);

// Instants of the watchdog's restart attempts: at most `limit` within `window`.
class RestartHistory {
public:
    using Clock = std::chrono::steady_clock;
    explicit RestartHistory(int limit = 5, std::chrono::seconds window = std::chrono::seconds(600))
        : limit_(limit), window_(window) {}
    // Drops instants `window` old or older; true when another attempt is allowed now.
    bool allows(Clock::time_point now);
    void record(Clock::time_point now) { attempts_.push_back(now); }
    int size() const { return int(attempts_.size()); }

private:
    int limit_;
    std::chrono::seconds window_;
    std::deque<Clock::time_point> attempts_;
};
