// The song recognition service's answer: the match's title, artist, links and cover art, and
// the outcome shown. A match always has its title; a cover address splits only as https.
#include "song/song_audio.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    SongMatch match;
    const int verdict = ParseSongMatch(answer, match);
    FUZZ_CHECK(verdict >= 0 && verdict <= 2);
    if (verdict == 0) {
        FUZZ_CHECK(!match.title.empty());
        std::wstring host, path;
        if (SplitHttpsUrl(match.coverArtUrl, host, path)) FUZZ_CHECK(!host.empty() && path[0] == L'/');
    }
    SongMatch shown;
    const SongOutcome outcome = DecideSongOutcome(true, 200, answer, shown);
    FUZZ_CHECK(outcome.match == (verdict == 0));
    (void)JsonStringAt(answer, "title");
    (void)JsonValueAt(answer, "matches");
    return 0;
}
