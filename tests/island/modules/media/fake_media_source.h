/*
 * In-memory versions of the media interfaces for tests, which set the public fields, run the code
 * and then read the counters and lists back. FakeSource hands out the same FakeSession objects it
 * holds, so a test that keeps the pointer from Add can change a session between two calls or read
 * what reached it. A failing call still fills its output in most methods, so the caller has to
 * look at the result.
 */
#pragma once
// A scripted media session source, a stepped clock and a recording host for the media cycle.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "state/island_shared.h"
#include "media/media_source.h"
#include "media/media_tracker.h"

namespace media_test {

struct FakeSession : MediaSession {
    std::wstring id;
    bool playing = false;
    MediaPropertiesValue props;
    std::optional<MediaTimelineValue> timeline;
    std::vector<std::uint8_t> cover;  // empty: the reference opens to nothing
    std::set<std::string> failing;    // "appId", "status", "properties", "timeline", "thumbnail"
    int thumbnailReads = 0, seeks = 0;
    std::vector<int> transports;

    bool AppId(std::wstring& out) override {
        out = id;
        return !failing.count("appId");
    }
    bool PlaybackStatus(int& status) override {
        status = playing ? kPlaybackPlaying : 5;
        return !failing.count("status");
    }
    bool Properties(MediaPropertiesValue& out) override {
        out = props;
        return !failing.count("properties");
    }
    bool Timeline(std::optional<MediaTimelineValue>& out) override {
        out = timeline;
        return !failing.count("timeline");
    }
    // The read is counted first, so failed and empty reads count too. A scripted failure wins over
    // a cover, and bytes is left untouched unless the result is Bytes.
    ThumbnailRead Thumbnail(std::vector<std::uint8_t>& bytes) override {
        ++thumbnailReads;
        if (failing.count("thumbnail")) return ThumbnailRead::Failed;
        if (cover.empty()) return ThumbnailRead::None;
        bytes = cover;
        return ThumbnailRead::Bytes;
    }
    bool ChangePlaybackPosition(std::int64_t) override {
        ++seeks;
        return !failing.count("command");
    }
    // The action is recorded before the result is chosen, so a command refused through "command"
    // in failing still appears in transports.
    bool Transport(int action) override {
        transports.push_back(action);
        return !failing.count("command");
    }
};

struct FakeSource : MediaSessionSource {
    bool manager = true, failSessions = false, failCurrent = false;
    std::vector<std::shared_ptr<FakeSession>> sessions;
    std::shared_ptr<FakeSession> current;

    // Without a title, Add(L"a.exe", true) is titled "a.exe song". The session does not become
    // current; the test sets that itself.
    std::shared_ptr<FakeSession> Add(const std::wstring& id, bool playing, const std::wstring& title = L"") {
        auto s = std::make_shared<FakeSession>();
        s->id = id;
        s->playing = playing;
        s->props.title = title.empty() ? id + L" song" : title;
        s->props.artist = L"Artist";
        sessions.push_back(s);
        return s;
    }
    void Remove(const std::wstring& id) {
        // Drops every session with this id. current is a separate pointer and has to be cleared as
        // well, or the removed session would still be handed out.
        std::erase_if(sessions, [&](const auto& s) { return s->id == id; });
        if (current && current->id == id) current.reset();
    }
    bool Manager() override { return manager; }
    bool Sessions(std::vector<MediaSessionRef>& out) override {
        out.assign(sessions.begin(), sessions.end());
        return !failSessions;
    }
    bool CurrentSession(MediaSessionRef& out) override {
        // With no current session this succeeds and gives null.
        out = current;
        return !failCurrent;
    }
};

struct FakeClock : MediaClock {
    std::uint64_t tick = 1000000;
    std::int64_t system = 133000000000000000;
    double seconds = 1000;
    // Moves the three clocks together, each in its own unit: Advance(1.5) adds 1500, 15000000 and
    // 1.5. s must not be negative, because tick is unsigned.
    void Advance(double s) {
        tick += std::uint64_t(s * 1000);
        system += std::int64_t(s * 10000000);
        seconds += s;
    }
    std::uint64_t TickCount() override { return tick; }
    std::int64_t PreciseSystemTime() override { return system; }
    double Seconds() override { return seconds; }
};

inline SharedPixels Picture(std::uint32_t size) {
    auto p = std::make_shared<BitmapPixels>();
    p->width = p->height = size;
    // Four bytes per pixel, so Picture(6) holds 144. Widening to size_t first keeps the product
    // out of 32-bit arithmetic.
    p->pixels.assign(size_t(size) * size * 4, 0x80);
    p->id = NextImageId();
    return p;
}

struct FakeHost : MediaCycleHost {
    std::map<std::wstring, SharedPixels> icons;
    std::map<std::wstring, int> iconLookups;
    std::wstring vlcTitle;
    int surfaced = 0, firstPage = 0, badgeLookups = 0;

    SharedPixels SessionAppIcon(const std::wstring& appId) override {
        // Counted before the search, so lookups that find no icon count too.
        ++iconLookups[appId];
        auto it = icons.find(appId);
        return it == icons.end() ? nullptr : it->second;
    }
    std::wstring BrowserBadge(const std::wstring&) override {
        ++badgeLookups;
        return L"PV";
    }
    std::wstring VlcTitle() override { return vlcTitle; }
    // The first byte is the picture's size; 0 does not decode.
    SharedPixels DecodeImage(const std::vector<std::uint8_t>& bytes) override {
        // The empty test must come first, since bytes[0] needs an element.
        return bytes.empty() || bytes[0] == 0 ? nullptr : Picture(bytes[0]);
    }
    void ShowFirstPage() override { ++firstPage; }
    void NewTrackSurfaced() override { ++surfaced; }
};

}  // namespace media_test
