/*
 * Asks the lyrics service for one track, from the most specific request to the loosest.
 * FetchLyricsOnline builds the paths, LyricsGet sends them with one repeat, and
 * ParseLyricsResponse hands usable bodies to the scorer. The requests share one LyricsFetch, so a
 * plain answer found early is kept while later requests look for a synced one. A request without a
 * usable answer ends the lookup and clears `reached`.
 */
#include "lyrics/lyrics_service.h"

#include "state/island_shared.h"
#include "web/text.h"

namespace {

std::wstring E(const std::wstring& text) { return WidenAscii(UrlEncode(text)); }

// 404 counts as an answer, since the service has spoken and repeating would not help. An empty 200
// does not.
bool Usable(const HttpResponse& r) { return r.ok && (r.status == 404 || (r.status == 200 && !r.body.empty())); }

}  // namespace

bool WaitForIslandStop(unsigned ms) {
    // Without a stop event the wait still takes its time, so delays between requests hold.
    if (!StopEvent) {
        Sleep(ms);
        return false;
    }
    return WaitForSingleObject(StopEvent, ms) == WAIT_OBJECT_0;
}

HttpResponse LyricsGet(const std::wstring& path, const LyricsStopWait& wait) {
    HttpResponse r = HttpGet(kLyricsServiceHost, path, kLyricsUserAgent);
    // When the island is ending, the unusable first response is returned and no second request
    // goes out.
    if (Usable(r) || wait(400)) return r;
    return HttpGet(kLyricsServiceHost, path, kLyricsUserAgent);
}

bool ParseLyricsResponse(const HttpResponse& response, bool exact, const std::wstring& searchTitle,
                         const std::wstring& searchArtist, int durationSeconds, LyricsSearchResult& best, bool& reached) {
    if (!response.ok) {
        reached = false;
        return false;
    }
    if (response.status == 404) return true;
    if (response.status != 200 || response.body.empty()) {
        reached = false;
        return false;
    }
    // Counts as answered even if no object in the body was good enough.
    ScoreLyricsBody(response.body, exact, searchTitle, searchArtist, durationSeconds, best);
    return true;
}

LyricsFetch FetchLyricsOnline(const std::wstring& title, const std::wstring& artist, const std::wstring& album,
                              int durationSeconds, const LyricsStopWait& wait) {
    std::wstring searchTitle = CleanTrackTitle(title);
    if (searchTitle.empty()) searchTitle = title;
    std::wstring searchArtist = CleanTrackArtist(artist);
    if (searchArtist.empty()) searchArtist = artist;
    LyricsFetch f;
    const std::wstring duration = durationSeconds > 0 ? L"&duration=" + std::to_wstring(durationSeconds) : L"";
    auto ask = [&](const std::wstring& path, bool exact) {
        return ParseLyricsResponse(LyricsGet(path, wait), exact, searchTitle, searchArtist, durationSeconds, f.result,
                                   f.reached);
    };
    auto syncedInHand = [&] { return f.result.found && f.result.synced; };

    std::wstring a = L"/api/get?track_name=" + E(title) + L"&artist_name=" + E(artist);
    if (!album.empty()) a += L"&album_name=" + E(album);
    if (!ask(a + duration, true)) return f;
    // Skipped when cleaning changed neither text, as the same names have just been asked for.
    if (!syncedInHand() && !(searchTitle == title && searchArtist == artist)) {
        if (!ask(L"/api/get?track_name=" + E(searchTitle) + L"&artist_name=" + E(searchArtist) + duration, true)) return f;
    }
    if (syncedInHand()) return f;
    if (!ask(L"/api/search?q=" + E(searchTitle + L" " + searchArtist), false)) return f;
    if (syncedInHand()) return f;
    // The result needs no check: `f` already carries the lines and `reached`.
    ask(L"/api/search?track_name=" + E(searchTitle), false);
    return f;
}
