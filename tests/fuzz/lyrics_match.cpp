// Lyrics matching: the service's answers (JSON bodies with synced or plain lyrics) and the
// track's own texts, cleaned and compared. Scores stay within their promised range.
#include "lyrics/lyrics_match.h"
#include "base/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::wstring title = ConsumeUnits(p, 64);
    const std::wstring artist = ConsumeUnits(p, 64);
    const int duration = p.ConsumeIntegralInRange<int>(-1, 900);
    const bool exact = p.ConsumeBool();
    const std::string body = p.ConsumeRemainingBytesAsString();

    (void)ContainsNoiseWord(title);
    const std::wstring cleanTitle = CleanTrackTitle(title);
    const std::wstring cleanArtist = CleanTrackArtist(artist);
    (void)TrimSpace(title);
    const int similarity = MatchSimilarity(NormalizeForMatch(title), NormalizeForMatch(artist));
    FUZZ_CHECK(similarity >= 0 && similarity <= 2);
    (void)ParseLyricsTimeTag(title);
    FUZZ_CHECK(LyricsDurationDifference(body, duration) >= -1);

    const std::wstring text = vm::utf8_to_wide(body);
    (void)ParseSyncedLyrics(text);
    (void)ParsePlainLyrics(text);

    LyricsSearchResult best;
    ScoreLyricsBody(body, exact, cleanTitle.empty() ? title : cleanTitle, cleanArtist.empty() ? artist : cleanArtist,
                    duration, best);
    if (best.found) FUZZ_CHECK(!best.lines.empty());
    return 0;
}
