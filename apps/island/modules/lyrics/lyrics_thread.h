#pragma once
// The lyrics thread: follows the shown track, looks its lyrics up in memory, on disk, then on
// the service, and publishes them while lyrics are on screen. Its clock, waits and settings
// come through LyricsThreadHost so its schedule can run on a fake clock.
#include <cstdint>
#include <string>

#include "state/live_state.h"
#include "lyrics/lyrics_cache.h"

struct IslandSettings;

struct LyricsThreadSettings {
    bool wanted = false;   // some view shows lyrics and media is on
    bool cacheOn = false;
    std::int64_t capBytes = 0;
};
LyricsThreadSettings LyricsSettingsFrom(const IslandSettings& settings);

class LyricsThreadHost {
public:
    virtual ~LyricsThreadHost() = default;
    virtual double Now() = 0;             // seconds since start
    virtual std::int64_t UnixNow() = 0;   // system time
    virtual bool Wait(unsigned ms) = 0;   // true when the island is ending
    virtual bool Stopping() = 0;
    virtual LyricsThreadSettings Settings() = 0;
};

struct LyricsTrack {
    bool active = false;
    std::wstring title, artist, album;
    std::int64_t duration = 0;  // 100-ns units; 0 or less unknown
};

LyricsTrack SnapshotLyricsTrack();
// Whole seconds, half up; 0 when unknown.
std::int32_t LyricsDurationSeconds(std::int64_t duration);
LyricsState LyricsStateFromEntry(const LyricsCacheEntry& entry, const std::wstring& title, const std::wstring& artist);
// Island.ini's offset plus the user's nudge, within -3000..3000 ms.
int EffectiveLyricsOffset(int offsetMs, int nudgeMs);

// The thread body until the host says stop.
void RunLyricsThread(LyricsThreadHost& host, LyricsCache& cache);
