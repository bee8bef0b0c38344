/*
 * Runs the loop that keeps the published lyrics in step with the shown track. A pass reads the
 * settings, takes a snapshot of the track, and either idles or calls Lookup, which tries memory,
 * then disk, then the service. Results go into the shared live state under LiveStateMutex, and
 * lookup results are dropped if the track has changed meanwhile. Waits go through the host, which
 * lets a stop request cut them short. The settings, duration and offset conversions at the end are
 * pure helpers.
 */
#include "lyrics/lyrics_thread.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "loop/island_files.h"
#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "lyrics/lyrics_service.h"

namespace {

class IslandLyricsHost final : public LyricsThreadHost {
public:
    double Now() override { return SecondsSinceStart(); }
    std::int64_t UnixNow() override { return UnixTimeNow(); }
    bool Wait(unsigned ms) override { return WaitForIslandStop(ms); }
    // A zero timeout polls the event without waiting.
    bool Stopping() override { return StopEvent && WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0; }
    LyricsThreadSettings Settings() override {
        std::lock_guard guard(SettingsMutex);
        return LyricsSettingsFrom(PublishedSettings());
    }
};

bool UsableTrack(const LyricsTrack& t) { return t.active && !t.title.empty(); }

// Replaces the published state as a whole, only while the looked-up track is still shown.
void PublishIfCurrent(LyricsState state) {
    // Comparison and write happen under one lock, so the track cannot change between them. A
    // lookup can take seconds, and its result must not land on the next track.
    std::lock_guard guard(LiveStateMutex);
    IslandLiveState& live = SharedLiveState();
    if (live.media.title != state.titleKey || live.media.artist != state.artistKey) return;
    live.lyrics = std::move(state);
}

// Replaces the state without comparing tracks; used to clear it and to announce a fetch.
void SetLyricsState(LyricsState state) {
    std::lock_guard guard(LiveStateMutex);
    SharedLiveState().lyrics = std::move(state);
}

class LyricsLoop {
public:
    LyricsLoop(LyricsThreadHost& host, LyricsCache& cache) : host_(host), cache_(cache) {}

    void Run() {
        host_.Wait(4000);
        while (!host_.Stopping()) {
            settings_ = host_.Settings();
            // The exchange takes the request and resets it in one step, so a request made while
            // the cache is being cleared is kept for the next pass.
            if (LyricsCacheClearRequest.exchange(false)) cache_.ClearLyricsCache();
            if (Pass()) return;
            cache_.PruneLyricsCache(settings_.cacheOn, settings_.capBytes, host_.Now(), host_.UnixNow());
        }
    }

private:
    // True when the thread must end at once.
    bool Pass() {
        // Nothing is looked up unless lyrics were on screen within the last 3 seconds.
        if (!(settings_.wanted && host_.Now() - LyricsShownAt.load() < 3.0)) {
            host_.Wait(1000);
            return false;
        }
        LyricsTrack track = SnapshotLyricsTrack();
        if (!UsableTrack(track)) {
            // An empty lastTitle_ means no track is remembered, so the state is cleared once and
            // not again on each idle pass.
            if (!lastTitle_.empty()) {
                lastTitle_.clear();
                lastArtist_.clear();
                SetLyricsState(LyricsState{});
                retryAt_ = 0;
                failures_ = 0;
            }
            host_.Wait(1000);
            return false;
        }
        bool retry = false;
        if (track.title == lastTitle_ && track.artist == lastArtist_) {
            // A track already handled is left alone until its retry is due; 0 means none is
            // planned. Album and duration are not compared, so a change in those alone starts no
            // new lookup.
            if (retryAt_ == 0 || host_.Now() < retryAt_) {
                host_.Wait(1000);
                return false;
            }
            retry = true;
        } else {
            // Settle, so skipping through tracks sends nothing.
            if (host_.Wait(1500)) return true;
            failures_ = 0;
            // Read again because the track may have changed during the wait.
            track = SnapshotLyricsTrack();
            if (!UsableTrack(track)) return false;
        }
        Lookup(track, retry);
        return false;
    }

    void Lookup(const LyricsTrack& track, bool retry) {
        // Remembered before the outcome is known, so the next pass treats this track as handled
        // and goes by retryAt_.
        lastTitle_ = track.title;
        lastArtist_ = track.artist;
        const std::int32_t seconds = LyricsDurationSeconds(track.duration);
        const LyricsRequestKey key = MakeLyricsRequestKey(track.title, track.artist, track.album, seconds);
        std::optional<LyricsCacheEntry> hit = cache_.FindLyricsInMemory(key, host_.UnixNow(), settings_.cacheOn);
        if (!hit && settings_.cacheOn) {
            hit = cache_.FindLyricsOnDisk(key, host_.UnixNow());
            // Copied into memory so that the next lookup of this track can skip the disk.
            if (hit) cache_.RememberLyrics(*hit);
        }
        if (hit) {
            PublishIfCurrent(LyricsStateFromEntry(*hit, track.title, track.artist));
            retryAt_ = 0;
            return;
        }
        // A retry leaves the published state as it is, so a view that already says there are no
        // lyrics does not flip back to fetching.
        if (!retry) {
            LyricsState fetching;
            fetching.fetching = true;
            fetching.titleKey = track.title;
            fetching.artistKey = track.artist;
            SetLyricsState(std::move(fetching));
        }
        const LyricsFetch fetch = FetchLyricsOnline(track.title, track.artist, track.album, seconds,
                                                    [this](unsigned ms) { return host_.Wait(ms); });
        LyricsState state;
        state.titleKey = track.title;
        state.artistKey = track.artist;
        // Tested before `reached`: if a plain answer came in and a later request failed, the plain
        // lyrics are used and no retry is planned.
        if (fetch.result.found) {
            state.found = true;
            state.synced = fetch.result.synced;
            // Shared and constant, so copying the state copies a pointer instead of the lines.
            state.lines = std::make_shared<const std::vector<LyricsLine>>(fetch.result.lines);
            LyricsCacheEntry entry;
            entry.status = kLyricsFound;
            entry.synced = fetch.result.synced;
            entry.saved = host_.UnixNow();
            entry.dur = seconds;
            entry.lkey = key.lkey;
            entry.fkey = key.fkey;
            entry.lkeyHash = key.lkeyHash;
            entry.fkeyHash = key.fkeyHash;
            entry.lines = fetch.result.lines;
            if (settings_.cacheOn) cache_.SaveLyricsCacheFile(entry, track.title, track.artist);
            cache_.RememberLyrics(entry);
            failures_ = 0;
            retryAt_ = 0;
        } else if (fetch.reached) {
            // The service answered but had no match. That is not cached, and the track is not
            // asked for again while it stays the current one.
            state.none = true;
            failures_ = 0;
            retryAt_ = 0;
        } else {
            static constexpr double kDelays[] = {4, 10, 30};
            // Successive failures wait 4, 10, 30 and then 60 seconds. The first two still show as
            // fetching; from the third on the state says none while retries go on.
            const double delay = failures_ < 3 ? kDelays[failures_] : 60;
            if (failures_ < 2) state.fetching = true;
            else state.none = true;
            ++failures_;
            retryAt_ = host_.Now() + delay;
        }
        PublishIfCurrent(std::move(state));
        host_.Wait(500);
    }

    LyricsThreadHost& host_;
    LyricsCache& cache_;
    LyricsThreadSettings settings_;
    std::wstring lastTitle_, lastArtist_;
    // On the host's Now() clock, in seconds; 0 means no retry is planned.
    double retryAt_ = 0;
    // Failed lookups in a row for the current track; it picks the next delay.
    int failures_ = 0;
};

}  // namespace

LyricsThreadSettings LyricsSettingsFrom(const IslandSettings& s) {
    LyricsThreadSettings out;
    out.wanted = (s.lyrics || s.collapsedLyrics || s.mediaTabLyrics) && s.media;
    out.cacheOn = s.lyricsCache && s.lyricsCacheMaxMb > 0;
    // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int holds.
    out.capBytes = s.lyricsCacheMaxMb > 0 ? std::int64_t(s.lyricsCacheMaxMb) * 1048576 : 0;
    return out;
}

LyricsTrack SnapshotLyricsTrack() {
    std::lock_guard guard(LiveStateMutex);
    const MediaInfo& m = SharedLiveState().media;
    LyricsTrack t;
    t.active = m.active;
    t.title = m.title;
    t.artist = m.artist;
    t.album = m.album;
    t.duration = m.endTime;
    return t;
}

std::int32_t LyricsDurationSeconds(std::int64_t duration) {
    if (duration <= 0) return 0;
    // 5000000 units are half a second: 2155000000 (215.5 s) gives 216.
    const std::int64_t seconds = (duration + 5000000) / 10000000;
    return std::int32_t(std::min<std::int64_t>(seconds, 0x7fffffff));
}

LyricsState LyricsStateFromEntry(const LyricsCacheEntry& entry, const std::wstring& title, const std::wstring& artist) {
    LyricsState s;
    s.found = true;
    s.synced = entry.synced;
    s.titleKey = title;
    s.artistKey = artist;
    s.lines = std::make_shared<const std::vector<LyricsLine>>(entry.lines);
    return s;
}

int EffectiveLyricsOffset(int offsetMs, int nudgeMs) {
    // Added in 64 bits so two extreme ints cannot overflow before the clamp. 2800 + 500 gives
    // 3000.
    const long long e = static_cast<long long>(offsetMs) + nudgeMs;
    return int(std::clamp<long long>(e, -3000, 3000));
}

void RunLyricsThread(LyricsThreadHost& host, LyricsCache& cache) { LyricsLoop(host, cache).Run(); }

DWORD WINAPI LyricsThreadProc(void*) {
    // An exception leaving a thread procedure would end the whole process; here it ends just the
    // lyrics.
    try {
        IslandLyricsHost host;
        RunLyricsThread(host, LyricsCache::Process());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmoran-island: lyrics thread ended: %s\n", e.what());
    }
    return 0;
}

void ResetLyricsNudge() {
    // Zeroes the nudge of the output in use and leaves the other. It must come before the reads
    // below, which work out both offsets from the stored values.
    WriteStateInt(AudioOutputIsBluetooth ? L"LyricsNudgeBtMs" : L"LyricsNudgeMs", 0);
    const IslandSettings s = GetSettingsSnapshot();
    EffectiveLyricsOffsetMs = EffectiveLyricsOffset(s.lyricsOffsetMs, ReadStateInt(L"LyricsNudgeMs", 0));
    EffectiveLyricsOffsetBtMs = EffectiveLyricsOffset(s.lyricsOffsetBluetoothMs, ReadStateInt(L"LyricsNudgeBtMs", 0));
    RepaintFlag = true;
}
