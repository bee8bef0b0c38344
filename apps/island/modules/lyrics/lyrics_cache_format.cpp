/*
 * Turns a song's title, artist, album and length into cache keys and file names, and turns a cache
 * entry into file text and back. The keys are normalised first, then hashed, and the hashes become
 * the file name, so any change to the normalising or the hash makes existing files unreachable.
 * FormatLyricsCacheFile and ParseLyricsCacheText must agree on the text, and LyricsHeaderKeepable
 * also depends on the order of its first three lines. The time and duration rules serve lookups in
 * memory as well as on disk. Nothing here keeps state or touches a file.
 */
#include "lyrics/lyrics_cache_format.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "base/text.h"

namespace {

// Accepts a number followed by other text, so "12x" gives 12; only a text with no leading number
// fails, and out then keeps its value. strtoll clamps a number too large for 64 bits.
bool ParseInt64(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    out = v;
    return true;
}

}  // namespace

std::wstring NormalizeLyricsKey(const std::wstring& text) {
    std::wstring out;
    // A separator is only noted here and written when the next ordinary character arrives. That
    // drops leading and trailing ones and merges runs: " Blue |  Sky " becomes "blue sky".
    bool gap = false;
    for (wchar_t c : text) {
        // Removing "|" from the parts keeps it unambiguous as the joint between them in
        // MakeLyricsRequestKey.
        if (c == L'|' || std::iswspace(wint_t(c))) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += L' ';
        gap = false;
        out += wchar_t(std::towlower(wint_t(c)));
    }
    return out;
}

// 64-bit FNV-1a over the UTF-8 bytes: xor first, then multiply, with the product wrapping at 64
// bits. The bytes must be unsigned, as a sign-extended byte above 127 would change the upper bits
// of the hash.
std::uint64_t Fnv1a64Utf8(const std::wstring& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : vm::wide_to_utf8(text)) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

LyricsRequestKey MakeLyricsRequestKey(const std::wstring& title, const std::wstring& artist,
                                      const std::wstring& album, std::int32_t durationSeconds) {
    LyricsRequestKey key;
    key.durationSeconds = durationSeconds;
    // Artist "Foo", title "Blue  Sky", no album and 200 seconds give the loose key "foo|blue sky"
    // and the full key "foo|blue sky||200". The empty album still keeps its place between the
    // bars.
    key.lkey = NormalizeLyricsKey(artist) + L"|" + NormalizeLyricsKey(title);
    key.fkey = key.lkey + L"|" + NormalizeLyricsKey(album) + L"|" + std::to_wstring(durationSeconds);
    key.lkeyHash = Fnv1a64Utf8(key.lkey);
    key.fkeyHash = Fnv1a64Utf8(key.fkey);
    return key;
}

std::wstring LyricsCacheFileName(std::uint64_t lkeyHash, std::uint64_t fkeyHash) {
    wchar_t name[64];
    // Both hashes are padded to 16 digits, so the name has a fixed 37 characters and its first 16
    // select exactly one loose hash in LyricsCandidatePattern.
    std::swprintf(name, 64, L"%016llx-%016llx.lrc", static_cast<unsigned long long>(lkeyHash),
                  static_cast<unsigned long long>(fkeyHash));
    return name;
}

std::wstring LyricsCandidatePattern(std::uint64_t lkeyHash) {
    wchar_t name[64];
    std::swprintf(name, 64, L"%016llx-*.lrc", static_cast<unsigned long long>(lkeyHash));
    return name;
}

bool LyricsSavedTimeValid(std::int64_t saved, std::int64_t now) {
    // The slack of one day tolerates a clock that was set back after the save. At now = 10000000
    // the oldest accepted time is 2224000, and 2223999 is too old.
    return saved >= 1 && saved <= now + kLyricsFutureSlackSeconds && now - saved <= kLyricsMaxAgeSeconds;
}

bool LyricsDurationsCompatible(std::int32_t entryDur, std::int32_t keyDur) {
    if (entryDur <= 0 || keyDur <= 0) return true;
    // Widening before the subtraction keeps extreme values from overflowing. 200 and 203 seconds
    // match, 200 and 204 do not.
    return std::llabs(static_cast<long long>(entryDur) - keyDur) <= 3;
}

std::int32_t LyricsDurationScore(std::int32_t entryDur, std::int32_t keyDur) {
    // An unknown duration scores as well as an equal one, so between those two the order of the
    // search decides.
    if (entryDur <= 0 || keyDur <= 0) return 0;
    return std::int32_t(std::llabs(static_cast<long long>(entryDur) - keyDur));
}

std::wstring OneLine(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // Dropping CR and turning only LF into a space makes a CR LF pair one space, not two.
        if (c == L'\r') continue;
        out += c == L'\n' ? L' ' : c;
    }
    return out;
}

// The order matters at the top: the pruner reads only the start of a file and expects the version,
// "saved" and "status" in that sequence. The title and artist lines are informative, since the
// parser ignores both.
std::string FormatLyricsCacheFile(const LyricsCacheEntry& entry, const std::wstring& title, const std::wstring& artist) {
    std::string text = "VTLLC 1\n";
    text += "saved=" + std::to_string(entry.saved) + "\n";
    text += entry.status == kLyricsNotFound ? "status=notfound\n" : "status=found\n";
    text += entry.synced ? "synced=1\n" : "synced=0\n";
    text += "dur=" + std::to_string(entry.dur) + "\n";
    // The keys go out without OneLine: NormalizeLyricsKey has already turned line breaks into
    // spaces.
    text += "lkey=" + vm::wide_to_utf8(entry.lkey) + "\n";
    text += "fkey=" + vm::wide_to_utf8(entry.fkey) + "\n";
    text += "title=" + vm::wide_to_utf8(OneLine(title)) + "\n";
    text += "artist=" + vm::wide_to_utf8(OneLine(artist)) + "\n";
    text += "---\n";
    if (entry.status == kLyricsFound) {
        for (const LyricsLine& line : entry.lines) {
            // A synced line is its start in milliseconds, a tab and the text, such as "12500",
            // tab, "Hello". Unsynced lines carry no time and come back with a start of -1.
            if (entry.synced) text += std::to_string(line.startMs) + "\t";
            text += vm::wide_to_utf8(OneLine(line.text)) + "\n";
        }
    }
    return text;
}

LyricsFileVerdict ParseLyricsCacheText(const std::string& bytes, std::int64_t now, LyricsCacheEntry& out) {
    size_t pos = 0;
    // Hands out the next line without its LF and moves pos past it; a last line without LF still
    // counts. After the "---" line pos therefore stands at the first byte of the lyrics.
    auto nextLine = [&](std::string& line) {
        if (pos >= bytes.size()) return false;
        const size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) {
            line = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line = bytes.substr(pos, end - pos);
            pos = end + 1;
        }
        return true;
    };
    std::string line;
    if (!nextLine(line) || line != "VTLLC 1") return LyricsFileVerdict::Invalid;
    LyricsCacheEntry e;
    bool haveSaved = false, haveStatus = false, haveLkey = false, haveFkey = false, separator = false;
    while (nextLine(line)) {
        if (line == "---") {
            separator = true;
            break;
        }
        // Splitting at the first "=" leaves later ones in the value, so a key containing "="
        // survives. Lines without "=" and unknown names are skipped.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "saved") {
            std::int64_t v = 0;
            if (ParseInt64(value, v) && v > 0) {
                e.saved = v;
                haveSaved = true;
            }
        } else if (key == "status") {
            if (value == "found") e.status = kLyricsFound, haveStatus = true;
            else if (value == "notfound") e.status = kLyricsNotFound, haveStatus = true;
        } else if (key == "synced") {
            e.synced = value == "1";
        } else if (key == "dur") {
            std::int64_t v = 0;
            e.dur = ParseInt64(value, v) ? std::int32_t(v) : 0;
        } else if (key == "lkey" || key == "fkey") {
            const std::wstring w = vm::utf8_to_wide(value);
            if (!w.empty()) {
                (key == "lkey" ? e.lkey : e.fkey) = w;
                (key == "lkey" ? haveLkey : haveFkey) = true;
            }
        }
    }
    // "synced" and "dur" may be absent and default to unsynced and unknown duration; the other
    // fields and the separator are required.
    if (!separator || !haveSaved || !haveStatus || !haveLkey || !haveFkey) return LyricsFileVerdict::Invalid;
    if (e.status == kLyricsFound) {
        const std::wstring rest = vm::utf8_to_wide(std::string_view(bytes).substr(pos));
        size_t start = 0;
        while (start < rest.size()) {
            size_t end = rest.find(L'\n', start);
            if (end == std::wstring::npos) end = rest.size();
            const std::wstring l = rest.substr(start, end - start);
            start = end + 1;
            // Blank lines are dropped, but a synced line with a time and no text is not blank, so
            // pauses in synced lyrics are kept.
            if (l.empty()) continue;
            if (!e.synced) {
                e.lines.push_back(LyricsLine{-1, l});
                continue;
            }
            const size_t tab = l.find(L'\t');
            // One synced line without a tab, or with nothing before it, rejects the whole file.
            if (tab == std::wstring::npos || tab < 1) return LyricsFileVerdict::Invalid;
            e.lines.push_back(LyricsLine{std::wcstoll(l.c_str(), nullptr, 10), l.substr(tab + 1)});
        }
        if (e.lines.empty()) return LyricsFileVerdict::Invalid;
    }
    // The hashes are not stored in the file but derived again from its keys, so they always match
    // the keys of the entry.
    e.lkeyHash = Fnv1a64Utf8(e.lkey);
    e.fkeyHash = Fnv1a64Utf8(e.fkey);
    // A not-found result is not served from disk, however recent. The disk lookup deletes files
    // with this verdict.
    if (e.status == kLyricsNotFound) return LyricsFileVerdict::Invalid;
    // Age is tested last, so Expired means a well-formed file that is merely out of date. out is
    // written only after this test.
    if (!LyricsSavedTimeValid(e.saved, now)) return LyricsFileVerdict::Expired;
    out = std::move(e);
    return LyricsFileVerdict::Hit;
}

bool LyricsHeaderKeepable(const std::string& head, std::int64_t now) {
    static const std::string kStart = "VTLLC 1\nsaved=";
    if (head.size() < 24 || head.compare(0, kStart.size(), kStart) != 0) return false;
    const size_t numberAt = kStart.size();
    const size_t lineEnd = head.find('\n', numberAt);
    if (lineEnd == std::string::npos) return false;
    std::int64_t saved = 0;
    if (!ParseInt64(head.substr(numberAt, lineEnd - numberAt), saved) || saved <= 0) return false;
    // With a ten-digit time the line ends at index 24, "status=found" fills 25 to 36, and the head
    // needs at least 37 bytes.
    if (head.size() < lineEnd + 13 || head.compare(lineEnd + 1, 12, "status=found") != 0) return false;
    return LyricsSavedTimeValid(saved, now);
}
