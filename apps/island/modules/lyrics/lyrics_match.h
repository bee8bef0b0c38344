#pragma once
// Searching the lyrics service: cleaning a track's texts, comparing them with the service's
// names, reading its answers into lines and scoring them (pure: no windows.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/live_state.h"

// The best candidate of one lookup so far.
struct LyricsSearchResult {
    bool found = false;
    bool synced = false;
    std::int32_t score = 0;
    std::vector<LyricsLine> lines;
};

// Without leading and trailing spaces, TABs, CRs and LFs.
std::wstring TrimSpace(const std::wstring& text);
bool ContainsNoiseWord(const std::wstring& text);
// Both may come back empty; callers then search with the text as given.
std::wstring CleanTrackTitle(const std::wstring& title);
std::wstring CleanTrackArtist(const std::wstring& artist);
// Alphanumerics only, lower-cased, one space for every gap between them.
std::wstring NormalizeForMatch(const std::wstring& text);
// 2 equal, 1 one holds the other, 0 otherwise or when either is empty.
int MatchSimilarity(const std::wstring& a, const std::wstring& b);

// The milliseconds of a time tag's inside ("mm:ss", "mm:ss.f", "mm:ss.ff", "mm:ss.fff"); the
// fraction is scaled by its digit count. None unless minutes and seconds are both there.
std::optional<std::int64_t> ParseLyricsTimeTag(std::wstring_view tag);
// LRC-style lines "[mm:ss.xx] text"; other lines are dropped.
std::vector<LyricsLine> ParseSyncedLyrics(const std::wstring& text);
// Every non-empty line, without a time.
std::vector<LyricsLine> ParsePlainLyrics(const std::wstring& text);
// |service duration - ours| in whole seconds, or -1 when either is unknown.
int LyricsDurationDifference(const std::string& object, int durationSeconds);

// Reads one 200 answer's body (an object or an array of them) and lets every usable object
// compete with `best`.
void ScoreLyricsBody(const std::string& body, bool exact, const std::wstring& searchTitle,
                     const std::wstring& searchArtist, int durationSeconds, LyricsSearchResult& best);
