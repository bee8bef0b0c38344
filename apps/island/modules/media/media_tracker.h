#pragma once
// One cycle of the media thread: list the sessions, choose the one to show, read it, publish
// both. A function of the session source, the clocks, the window searches and the published
// records, so tests step cycles one by one.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "state/counted_mutex.h"
#include "state/live_state.h"
#include "media/media_source.h"

struct MediaTracker {
    std::map<std::wstring, bool> wasPlaying;
    std::map<std::wstring, std::uint64_t> startSerial;
    std::uint64_t startCounter = 0;
    std::vector<std::wstring> sessionOrder;
    std::map<std::wstring, SharedPixels> iconCache;
    std::map<std::wstring, std::int32_t> iconRetry;
    std::wstring pickedAppId;
    std::uint64_t pickedAt = 0;
    std::int32_t seenSelectionSerial = 0;
    std::int64_t jumpCandidate = -1;
    std::uint64_t jumpCandidateTick = 0;
};

// What a cycle asks of the rest of the island.
class MediaCycleHost {
public:
    virtual ~MediaCycleHost() = default;
    virtual SharedPixels SessionAppIcon(const std::wstring& appId) = 0;
    virtual std::wstring BrowserBadge(const std::wstring& appId) = 0;
    virtual std::wstring VlcTitle() = 0;
    virtual SharedPixels DecodeImage(const std::vector<std::uint8_t>& bytes) = 0;
    // Under the live-state lock: a new track shows the first expanded page.
    virtual void ShowFirstPage() = 0;
    // After the lock: a new track surfaced (repaint; surface when "Modules.MediaAutoExpand").
    virtual void NewTrackSurfaced() = 0;
};

struct MediaPublished {
    IslandLiveState& live;
    CountedMutex& lock;
};

void RunMediaCycle(MediaTracker& tracker, MediaSessionSource& source, MediaClock& clock, MediaCycleHost& host,
                   MediaPublished published);

// The island's own host, clocks and records.
MediaCycleHost& IslandMediaCycleHost();
MediaClock& SystemMediaClock();
