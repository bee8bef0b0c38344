#pragma once
// IslandLiveState: everything the island can show, written by many threads under
// LiveStateMutex and copied whole by the UI thread once per frame (pure: no windows.h).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BitmapPixels;
using SharedPixels = std::shared_ptr<const BitmapPixels>;

struct MediaInfo {
    bool active = false;
    bool playing = false;
    std::wstring title, artist, album, sourceAppId, sourceName, sourceBadge;
    SharedPixels thumbnail, appIcon;
    std::uint64_t thumbnailId = 0, iconId = 0;
    double thumbnailChangedAt = 0, trackChangedAt = 0;
    std::int64_t position = 0, endTime = 0;
    std::uint64_t positionSampledAt = 0;

    // The source or title holds an entry of "Modules.MediaExpandBlocklist" (read under
    // SettingsMutex); such media never expands by itself.
    bool IsMediaExpandBlocked() const;
};

struct SongRecognitionState {
    bool active = false;
    int state = 0;  // 0 listening, 1 matching, 2 found, 3 no match, 4 no audio, 5 failed
    bool fromMicrophone = false;
    float listenSeconds = 8;
    double startedAt = 0, deadline = 0;
    float inputLevel = 0;
    std::wstring title, artist, shareLink, message;
    SharedPixels coverArt;
};

struct MediaSessionEntry {
    std::wstring sourceAppId, displayName, badge;
    bool playing = false;
    SharedPixels icon;
};

struct ClipboardActivity {
    bool active = false;
    std::uint8_t kind = 0;  // 0 text, 1 image
    std::wstring text, sourceName;
    SharedPixels sourceIcon, thumbnail;
    double endTime = 0;
};

struct NotificationEntry {
    bool active = false;
    int id = 0;
    float seconds = 0;
    std::wstring appName, text, body;
    SharedPixels icon;
    double endTime = 0, startedAt = 0;
    bool flash = false;
};

struct VolumeActivity {
    bool active = false;
    int level = 0;
    bool muted = false;
    std::wstring label;
    double endTime = 0;
    float displayedLevel = 0;  // written into the frame's copy only
};

struct BrightnessActivity {
    bool active = false;
    int level = 0;
    double endTime = 0;
};

struct LockKeysActivity {
    bool active = false;
    bool capsOn = false, numOn = false, numKey = false;
    double endTime = 0;
};

struct FocusTimerState {
    bool active = false, running = false, isBreak = false;
    int totalSeconds = 0;
    double endTime = 0, remaining = 0;
    bool done = false;
    double doneUntil = 0;
};

struct DeviceActivity {
    bool active = false;
    int removed = 0;
    std::wstring label;
    bool otherKind = false;
    double endTime = 0;
};

struct BluetoothDeviceInfo {
    bool active = false, connected = true;
    std::wstring name;
    int battery = -1;
    int kind = 5;
    double endTime = 0;
};

struct DoNotDisturbActivity {
    bool active = false, quietOn = false;
    double endTime = 0;
};

struct BatteryActivity {
    bool active = false, low = false, onAc = false;
    int percent = 100;
    int secondsRemaining = -1;
    double endTime = 0;
};

struct ProgressActivity {
    bool active = false;
    int percent = 0;
};

struct HardwareStats {
    int volumeLevel = 0;
    bool volumeMuted = false;
    int cpu = 0, memoryLoad = 0;
    float ramUsed = 0, ramTotal = 0;
    int diskFree = 0, frameRate = 0, gpu = 0;
    float networkSent = 0, networkReceived = 0;
    bool microphoneInUse = false, cameraInUse = false;
    std::wstring microphoneUser, cameraUser;
};

struct WeatherInfo {
    bool valid = false;
    float temperature = 0;
    int weatherCode = 0;
    std::wstring areaName, condition, windSpeed, windDirection, humidity, feelsLike;
    double fetchedAt = 0;
};

struct LyricsLine {
    std::int64_t startMs = 0;
    std::wstring text;
};

struct LyricsState {
    // none: the track has no lyrics, or the service stayed out of reach three times running.
    bool found = false, synced = false, none = false, fetching = false;
    std::wstring titleKey, artistKey;
    std::shared_ptr<const std::vector<LyricsLine>> lines;
};

struct LookupState {
    bool active = false;
    int phase = 0;  // 0 typing, 1 looking up, 2 result, 3 nothing found
    std::wstring query, title, subtitle, definition, example, source;
    double endTime = 0;
};

struct LookupHistoryEntry {
    std::wstring query, title, snippet, source;
};

struct AudioLevels {
    float levels[48] = {};
    std::uint64_t count = 0;
    float bands[24] = {};
};

struct TrayItem {
    std::wstring path, label;
    std::uint64_t size = 0;
    bool folder = false;
    std::uint8_t kind = 0;  // 0 file, 1 text
    std::wstring text;
    SharedPixels icon;
};

struct IslandLiveState {
    MediaInfo media;
    SongRecognitionState songRecognition;
    std::vector<MediaSessionEntry> mediaSessions;
    ClipboardActivity clipboard;
    NotificationEntry notification;
    VolumeActivity volume;
    BrightnessActivity brightness;
    LockKeysActivity lockKeys;
    FocusTimerState timer;
    DeviceActivity device;
    BluetoothDeviceInfo bluetooth;
    DoNotDisturbActivity doNotDisturb;
    BatteryActivity battery;
    ProgressActivity progress;
    HardwareStats system;
    WeatherInfo weather;
    LyricsState lyrics;
    LookupState lookup;
    std::vector<LookupHistoryEntry> recentLookups;
    AudioLevels audio;
    std::vector<TrayItem> fileTray;
};

// The UI thread's copy for one pass of the render loop.
using FrameSnapshot = IslandLiveState;

// The one shared record (guard with LiveStateMutex).
IslandLiveState& SharedLiveState();
extern std::atomic<std::uint64_t> LookupGeneration;
