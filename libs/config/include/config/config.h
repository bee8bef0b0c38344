#pragma once
// The one settings record of Velmoran, shared by the dock and the settings program: its
// defaults, how it is read from and written to JSON, its sanitising, and config.json on disk
// with the lock that serialises every read-modify-write between the programs.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/json.h"

namespace vm {

// Enumerations are written as their lower-case spelling; the numbering is the order below.
enum class DockPosition : uint8_t { Bottom, Top, Left, Right };
enum class Language : uint8_t { Auto, Es, En };
enum class Palette : uint8_t {
    System, Light, Dark, Midnight, Obsidian, Graphite, Slate, Nord, Evergreen, Espresso, Plum, Porcelain
};
enum class BorderStyle : uint8_t { Glass, Solid, None };
enum class IndicatorStyle : uint8_t { Dot, Bar, Line };
enum class DockSide : uint8_t { Left, Right };

std::string_view spelling(DockPosition v);
std::string_view spelling(Language v);
std::string_view spelling(Palette v);
std::string_view spelling(BorderStyle v);
std::string_view spelling(IndicatorStyle v);
std::string_view spelling(DockSide v);

// Exact, case-sensitive spellings only.
std::optional<DockPosition> parse_dock_position(std::string_view s);
std::optional<Language> parse_language(std::string_view s);
std::optional<Palette> parse_palette(std::string_view s);
std::optional<BorderStyle> parse_border_style(std::string_view s);
std::optional<IndicatorStyle> parse_indicator_style(std::string_view s);
std::optional<DockSide> parse_dock_side(std::string_view s);

using AppIdList = std::vector<std::string>;
// Ordered by the keys' UTF-8 bytes (std::char_traits<char> compares as unsigned char).
using IconOverrides = std::map<std::string, std::string>;

struct Appearance {
    Palette palette = Palette::System;
    bool transparency = true;
    uint32_t opacity = 32;
    uint32_t roundness = 36;
    bool shadow = true;

    static Appearance defaults() { return {}; }
    bool operator==(const Appearance&) const = default;
};

struct DockStyle {
    std::optional<std::string> tintColor;
    bool blur = true;
    BorderStyle border = BorderStyle::Glass;
    std::string borderColor = "#FFFFFF40";
    uint32_t borderWidth = 1;
    bool sheen = true;
    IndicatorStyle indicator = IndicatorStyle::Dot;
    std::optional<std::string> indicatorColor;
    uint32_t indicatorOpacity = 100;
    uint32_t iconGap = 12;

    static DockStyle defaults() { return {}; }
    bool operator==(const DockStyle&) const = default;
};

struct SecondDock {
    bool enabled = false;
    DockSide side = DockSide::Left;
    AppIdList pinned;
    bool followMain = true;
    std::string theme;
    Appearance appearance;
    DockStyle style;
    uint32_t iconSize = 48;
    uint32_t dockPadding = 9;

    static SecondDock defaults() { return {}; }
    bool operator==(const SecondDock&) const = default;
};

struct SystemTray {
    bool overflow = true;
    bool network = true;
    bool volume = true;
    bool quickSettings = true;
    bool notifications = true;

    static SystemTray defaults() { return {}; }
    bool operator==(const SystemTray&) const = default;
};

// Fields in the order of the JSON text and of the array form.
struct Config {
    DockPosition position = DockPosition::Bottom;
    Appearance appearance;
    bool statusClock = false;
    bool statusClipboard = false;
    std::string islandPosition = "top-center";
    uint32_t islandScale = 100;
    bool islandExpandHover = true;
    bool statusBattery = false;
    bool statusVolume = false;
    bool statusMedia = false;
    bool statusWeather = false;
    std::optional<int32_t> weatherLatitude;   // thousandths of a degree
    std::optional<int32_t> weatherLongitude;  // thousandths of a degree
    bool notifications = false;
    bool notificationPreview = false;
    uint32_t notificationSeconds = 5;
    bool reducedMotion = false;
    uint32_t version = 1;
    AppIdList pinned;
    AppIdList recent;
    std::optional<AppIdList> taskbarPins;
    bool autoHide = false;  // also read as "auto_hide"
    uint32_t iconSize = 48;
    bool magnification = true;
    uint32_t magnifiedSize = 77;
    bool genie = true;
    bool showMinimized = false;
    bool menuBar = false;
    bool menuBarAutoHide = false;
    bool aiUsage = false;
    bool showIndicators = true;
    bool showRecents = true;
    bool bounceOnOpen = true;
    bool checkUpdates = false;
    Language language = Language::En;
    std::string settingsTheme = "system";
    uint32_t edgeGap = 0;
    uint32_t dockPadding = 9;
    bool clickThrough = false;
    bool fullBar = true;
    std::string theme;
    DockStyle style;
    IconOverrides iconOverrides;
    bool islandEnabled = true;
    SecondDock secondDock;
    SystemTray systemTray;
    bool showStart = true;
    bool windowPreviews = true;
    bool clickShowsWindows = true;
    bool islandPillWeather = true;
    bool islandHardware = false;
    bool islandPerformance = false;
    bool islandPerformanceFps = true;
    bool islandNotifications = true;
    bool notificationFocus = true;
    bool notificationContents = true;
    bool islandNotificationFlash = true;
    bool hideWindowsBanners = false;
    uint32_t animationSpeed = 100;
    bool dockNotificationFlash = true;

    static Config defaults() { return {}; }
    bool operator==(const Config&) const = default;
};

inline constexpr size_t kConfigKeyCount = 60;

// ---- JSON form ----

// Reads a record in object or array form; the error carries line and column. Not normalised.
Result<Config, json::ParseError> parse_config(std::string_view text);
// The same rules over a value already parsed (the settings page's record).
Result<Config, json::ParseError> config_from_value(const json::Value& value);

// Writes the record as one object with every key in order; the layout is the writer's.
// Lets callers put a record inside a larger reply.
void write_config(json::Writer& writer, const Config& config);
// The written form of config.json: two-space indentation, no final newline.
Result<std::string> config_to_json(const Config& config);
// The same text without whitespace outside strings.
Result<std::string> config_to_compact_json(const Config& config);

// ---- Sanitising ----

Config normalize_config(Config config);
// "#" and exactly 6 or 8 hex digits.
bool is_hex_color(std::string_view text);
void move_app_to_main(Config& config, std::string_view app_id);
void move_app_to_second(Config& config, std::string_view app_id);

// ---- config.json on disk ----

struct ConfigError {
    enum class Kind { Io, Parse, Serialize };
    Kind kind = Kind::Io;
    std::wstring path;   // always the configuration path (empty for Serialize)
    std::string source;  // the cause: system or reader text, never part of text()
    long code = 0;       // Win32 error for Io

    static ConfigError io(std::wstring path, std::string source, long code = 0);
    static ConfigError parse(std::wstring path, std::string source);
    static ConfigError serialize(std::string source);

    // "could not access `P`", "`P` is not a valid configuration", "could not serialize configuration"
    std::string text() const;
    // text() followed by ": " and the cause, for diagnostics.
    std::string full() const;
    Err to_err() const { return Err{text(), source, code}; }
};

using ConfigStatus = BasicStatus<ConfigError>;

inline constexpr std::wstring_view kConfigFolderName = L"Velmoran";
inline constexpr std::wstring_view kConfigFileName = L"config.json";

// %APPDATA%\Velmoran\config.json, or the relative Velmoran\config.json without APPDATA.
std::wstring config_path();
// The same for a given APPDATA value; empty gives the relative path.
std::wstring config_path_under(std::wstring appdata);
// The lock file beside it: the extension replaced by "lock".
std::wstring config_lock_path(const std::wstring& config_path);
// The temporary sibling a save writes first: the extension replaced by "<pid>.<counter>.tmp".
std::wstring config_temp_path(const std::wstring& config_path, uint32_t pid, uint64_t counter);
// The folder that holds config.json (and island.ini, the user's icons, ...): may be relative.
std::wstring config_dir(const std::wstring& config_path);

// Absent when the file or a folder on its path does not exist; otherwise normalised.
Result<std::optional<Config>, ConfigError> load_config(const std::wstring& path);
// Replaces the file atomically through config.<pid>.<n>.tmp; writes the record as given.
ConfigStatus save_config(const std::wstring& path, const Config& config);

// Holds the exclusive lock on config.lock while it lives. Take it once per operation per
// thread: a second lock on the same thread waits forever.
class ConfigLock {
public:
    ConfigLock() = default;
    ~ConfigLock();
    ConfigLock(ConfigLock&& o) noexcept;
    ConfigLock& operator=(ConfigLock&& o) noexcept;
    ConfigLock(const ConfigLock&) = delete;
    ConfigLock& operator=(const ConfigLock&) = delete;
    bool held() const { return handle_ != nullptr; }
    void release();

private:
    friend Result<ConfigLock, ConfigError> lock_config_at(const std::wstring& path);
    explicit ConfigLock(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

// Creates the folder, opens config.lock and waits for the exclusive lock (no time-out).
Result<ConfigLock, ConfigError> lock_config_at(const std::wstring& path);

// The locked read-modify-write every writer of config.json uses: lock, load (absent gives the
// defaults), change, normalise, save, unlock. Returns the record as saved.
using ConfigChange = std::function<void(Config&)>;
Result<Config, ConfigError> update_config_at(const std::wstring& path, const ConfigChange& change);
Result<Config, ConfigError> update_config(const ConfigChange& change);

}  // namespace vm
