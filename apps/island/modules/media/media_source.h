#pragma once
// The media sessions the island follows, as the media thread and the media commands ask for
// them: the system's session manager on Windows, a file in tests, a scripted fake in unit
// tests. Every call answers false when the system call behind it failed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kPlaybackPlaying = 4;
inline constexpr std::uint64_t kMaxThumbnailBytes = 8388608;

struct MediaPropertiesValue {
    std::wstring title, artist, album;
    bool hasThumbnail = false;
};

struct MediaTimelineValue {
    std::int64_t position = 0, endTime = 0;  // 100-ns units
    // FILETIME-based 100-ns time of the last report; none when it could not be read.
    std::optional<std::int64_t> lastUpdated;
};

enum class ThumbnailRead { None, Bytes, Failed };

class MediaSession {
public:
    virtual ~MediaSession() = default;
    virtual bool AppId(std::wstring& out) = 0;
    virtual bool PlaybackStatus(int& status) = 0;
    virtual bool Properties(MediaPropertiesValue& out) = 0;
    // `out` empty when the session has no timeline.
    virtual bool Timeline(std::optional<MediaTimelineValue>& out) = 0;
    // None: no reference, not openable, or a size outside 1..kMaxThumbnailBytes. Failed: the
    // read itself failed or came up short.
    virtual ThumbnailRead Thumbnail(std::vector<std::uint8_t>& bytes) = 0;
    virtual bool ChangePlaybackPosition(std::int64_t position) = 0;
    virtual bool Transport(int action) = 0;  // 0 previous, 1 play/pause, 2 next
};
using MediaSessionRef = std::shared_ptr<MediaSession>;

class MediaSessionSource {
public:
    virtual ~MediaSessionSource() = default;
    // Obtains the session manager once and keeps it; false while there is none.
    virtual bool Manager() = 0;
    virtual bool Sessions(std::vector<MediaSessionRef>& out) = 0;
    // `out` null when there is no current session.
    virtual bool CurrentSession(MediaSessionRef& out) = 0;
};

// The media thread's clocks: GetTickCount64, GetSystemTimePreciseAsFileTime, SecondsSinceStart.
class MediaClock {
public:
    virtual ~MediaClock() = default;
    virtual std::uint64_t TickCount() = 0;
    virtual std::int64_t PreciseSystemTime() = 0;
    virtual double Seconds() = 0;
};

// The sessions of this process: the file VELMORAN_TEST_MEDIA names, else the system's
// (Windows Runtime) manager. Each thread makes its own; the thread has COM initialised.
std::unique_ptr<MediaSessionSource> CreateMediaSessionSource();
std::unique_ptr<MediaSessionSource> CreateSystemMediaSessionSource();
