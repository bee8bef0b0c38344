#pragma once
// The synced-lyrics web service: up to four GET requests per lookup, cheap exact ones first,
// ending at the first synced answer.
#include <functional>
#include <string>

#include "lyrics/lyrics_match.h"
#include "web/http.h"

inline constexpr wchar_t kLyricsServiceHost[] = L"lrclib.net";
inline constexpr wchar_t kLyricsUserAgent[] = L"Velmoran/1.1.0";

// Waits up to `ms`; true when the island is ending.
using LyricsStopWait = std::function<bool(unsigned ms)>;
bool WaitForIslandStop(unsigned ms);

struct LyricsFetch {
    LyricsSearchResult result;
    bool reached = true;  // false: some request got no usable answer
};

// One request, sent once more after 400 ms when it got no usable answer.
HttpResponse LyricsGet(const std::wstring& path, const LyricsStopWait& wait = WaitForIslandStop);
// False (not answered) for a failed exchange, an empty 200 or a status other than 200 and 404.
bool ParseLyricsResponse(const HttpResponse& response, bool exact, const std::wstring& searchTitle,
                         const std::wstring& searchArtist, int durationSeconds, LyricsSearchResult& best, bool& reached);
LyricsFetch FetchLyricsOnline(const std::wstring& title, const std::wstring& artist, const std::wstring& album,
                              int durationSeconds, const LyricsStopWait& wait = WaitForIslandStop);
