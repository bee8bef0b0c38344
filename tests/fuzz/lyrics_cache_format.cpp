// The lyrics cache's "VTLLC 1" files, read back at start (another run or another version may
// have written them). A file read and written again reads back the same entry.
#include "lyrics/lyrics_cache_format.h"
#include "fuzz_support.h"

namespace {

constexpr std::int64_t kNow = 1767225600;  // 2026-01-01

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)LyricsHeaderKeepable(bytes.substr(0, 255), kNow);
    LyricsCacheEntry entry;
    if (ParseLyricsCacheText(bytes, kNow, entry) != LyricsFileVerdict::Hit) return 0;
    FUZZ_CHECK(!entry.lines.empty() && !entry.lkey.empty() && !entry.fkey.empty());
    FUZZ_CHECK(entry.lkeyHash == Fnv1a64Utf8(entry.lkey) && entry.fkeyHash == Fnv1a64Utf8(entry.fkey));
    (void)LyricsCacheFileName(entry.lkeyHash, entry.fkeyHash);

    // What the writer keeps of each line: one line of text, and no empty plain line.
    std::vector<LyricsLine> kept;
    for (const LyricsLine& line : entry.lines) {
        LyricsLine k{line.startMs, OneLine(line.text)};
        if (entry.synced || !k.text.empty()) kept.push_back(std::move(k));
    }
    if (kept.empty()) return 0;
    const std::string written = FormatLyricsCacheFile(entry, L"Title\r\nof the song", L"Artist");
    LyricsCacheEntry again;
    FUZZ_CHECK(ParseLyricsCacheText(written, kNow, again) == LyricsFileVerdict::Hit);
    FUZZ_CHECK(again.status == entry.status && again.synced == entry.synced && again.saved == entry.saved);
    FUZZ_CHECK(again.dur == entry.dur && again.lkey == entry.lkey && again.fkey == entry.fkey);
    FUZZ_CHECK(again.lines.size() == kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        FUZZ_CHECK(again.lines[i].startMs == kept[i].startMs);
        FUZZ_CHECK(again.lines[i].text == kept[i].text);
    }
    return 0;
}
