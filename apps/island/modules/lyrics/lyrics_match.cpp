/*
 * Turns track names into search texts and picks the best lyrics out of the service's JSON answers.
 * The cleaning functions cut suffixes, bracketed extras and guest artists before a request is
 * built. ScoreLyricsBody then takes an answer apart: it parses an object's lyrics into lines,
 * compares its names and duration with the track's, and keeps the highest score in the caller's
 * `best`. That result is carried from one answer to the next, so a later answer must beat what
 * earlier ones left there. Nothing here holds state of its own.
 */
#include "lyrics/lyrics_match.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>

#include "web/json.h"

namespace {

// Searched as substrings of lower-cased text, so entries must be lower case. "mix" also covers
// "remix" and "edit" covers "edition"; the trailing blank in "with " keeps "without" from
// matching.
constexpr const wchar_t* kNoiseWords[] = {
    L"feat", L"ft.", L"featuring", L"with ", L"remaster", L"version", L"edit", L"mix",
    L"live", L"from ", L"official", L"video", L"audio", L"lyric", L"explicit", L"deluxe",
    L"bonus", L"mono", L"stereo", L"single", L"radio", L"soundtrack", L"anniversary"};

// Compared with a lower-cased artist. The blanks around " x " keep a name that merely contains an
// x in one piece.
constexpr const wchar_t* kArtistSeparators[] = {L",", L";", L"/", L" feat", L" ft.", L" ft ", L" featuring ",
                                                L" x ", L" \u00D7 "};

std::wstring Lower(const std::wstring& text) {
    std::wstring out(text);
    // One unit in, one unit out: the length stays the same, so a position found in the lowered
    // copy is valid in the original. CleanTrackArtist relies on this.
    for (wchar_t& c : out) c = wchar_t(std::towlower(wint_t(c)));
    return out;
}

bool EndsWith(const std::wstring& text, std::wstring_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One number the way "%d" reads it: blanks, an optional sign, at least one digit. Saturates
// instead of overflowing; `digits` counts the digits read.
bool ReadDecimal(std::wstring_view s, size_t& i, std::int64_t& value, int& digits) {
    while (i < s.size() && std::iswspace(wint_t(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
    digits = 0;
    std::int64_t v = 0;
    while (i < s.size() && s[i] >= L'0' && s[i] <= L'9') {
        // Once v reaches 100000000000 further digits are counted but not added, so v stays below
        // 10^12 and the later minutes * 60000 fits in 64 bits.
        if (v < 100000000000LL) v = v * 10 + (s[i] - L'0');
        ++digits;
        ++i;
    }
    if (digits == 0) return false;
    value = negative ? -v : v;
    return true;
}

std::vector<std::wstring> SplitAtLf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    // `<=` lets a text ending in LF yield a last empty line, and an empty text yield one empty
    // line. Both parsers drop those.
    while (start <= text.size()) {
        const size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::wstring FindUnescaped(const std::string& object, const char* key) {
    std::string raw;
    return JsonFindString(object, key, raw) ? JsonUnescape(raw) : std::wstring();
}

}  // namespace

std::wstring TrimSpace(const std::wstring& text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool ContainsNoiseWord(const std::wstring& text) {
    const std::wstring l = Lower(text);
    for (const wchar_t* word : kNoiseWords) {
        if (l.find(word) != std::wstring::npos) return true;
    }
    return false;
}

// Example: "Song (feat. X) [Live] - Remastered 2011" loses both brackets with the blanks before
// them, then the dash tail, and leaves "Song". Brackets and dash tails without a noise word stay.
std::wstring CleanTrackTitle(const std::wstring& title) {
    std::wstring t = title;
    size_t i = 0;
    while (i < t.size()) {
        const wchar_t open = t[i];
        if (open != L'(' && open != L'[') {
            ++i;
            continue;
        }
        const size_t close = t.find(open == L'(' ? L')' : L']', i + 1);
        if (close == std::wstring::npos || !ContainsNoiseWord(t.substr(i + 1, close - i - 1))) {
            ++i;
            continue;
        }
        size_t from = i;
        while (from > 0 && t[from - 1] == L' ') --from;
        t.erase(from, close - from + 1);
        // Scanning resumes where the cut began, because the text after the bracket has moved
        // there.
        i = from;
    }
    const size_t bar = t.find(L" | ");
    // Cuts at the first bar whatever follows it. A title that starts with the bar is left alone,
    // as cutting would empty it.
    if (bar != std::wstring::npos && bar >= 1) t.resize(bar);
    // Works from the last dash backwards: "Song - Live - 2011 Remaster" becomes "Song - Live",
    // then "Song". It stops at the first tail without a noise word, so "Song - Part Two" stays
    // whole.
    for (;;) {
        const size_t dash = t.rfind(L" - ");
        if (dash == std::wstring::npos || dash < 1 || !ContainsNoiseWord(t.substr(dash + 3))) break;
        t.resize(dash);
    }
    return TrimSpace(t);
}

std::wstring CleanTrackArtist(const std::wstring& artist) {
    std::wstring a = TrimSpace(artist);
    const std::wstring l = Lower(a);
    // The size tests keep a name that is nothing but the suffix from being emptied. "Band - Topic"
    // and "BandVEVO" both become "Band".
    if (l.size() > 8 && EndsWith(l, L" - topic")) a.resize(a.size() - 8);
    else if (l.size() > 4 && EndsWith(l, L"vevo")) a.resize(a.size() - 4);
    // Lowered again because the suffix may be gone by now; the positions below must fit the
    // shortened name.
    const std::wstring lower = Lower(a);
    size_t cut = std::wstring::npos;
    for (const wchar_t* sep : kArtistSeparators) {
        const size_t at = lower.find(sep);
        // The earliest separator wins, not the first in the table: in "A feat. B, C" the comma is
        // at 9 and " feat" at 1, which leaves "A". One at position 0 is ignored, since cutting
        // there would leave nothing.
        if (at != std::wstring::npos && at > 0 && at < cut) cut = at;
    }
    if (cut != std::wstring::npos) a.resize(cut);
    return TrimSpace(a);
}

std::wstring NormalizeForMatch(const std::wstring& text) {
    std::wstring out;
    bool gap = false;
    for (wchar_t c : text) {
        if (!std::iswalnum(wint_t(c))) {
            gap = true;
            continue;
        }
        // The blank is written only once another letter or digit follows, so none leads or trails:
        // "Don't Stop!" becomes "don t stop".
        if (gap && !out.empty()) out += L' ';
        gap = false;
        out += wchar_t(std::towlower(wint_t(c)));
    }
    return out;
}

int MatchSimilarity(const std::wstring& a, const std::wstring& b) {
    const std::wstring x = NormalizeForMatch(a), y = NormalizeForMatch(b);
    // Needed before the searches below: an empty text is found inside any other, and two names
    // made of punctuation would compare as equal.
    if (x.empty() || y.empty()) return 0;
    if (x == y) return 2;
    return x.find(y) != std::wstring::npos || y.find(x) != std::wstring::npos ? 1 : 0;
}

// "01:23.45" gives 1 * 60000 + 23 * 1000 + 450 = 83450. Tags such as "ar:Name" fail at the first
// number. Text after the last number is ignored, and seconds may exceed 59.
std::optional<std::int64_t> ParseLyricsTimeTag(std::wstring_view tag) {
    size_t i = 0;
    std::int64_t minutes = 0, seconds = 0, fraction = 0;
    int digits = 0;
    if (!ReadDecimal(tag, i, minutes, digits)) return std::nullopt;
    if (i >= tag.size() || tag[i] != L':') return std::nullopt;
    ++i;
    if (!ReadDecimal(tag, i, seconds, digits)) return std::nullopt;
    std::int64_t fractionMs = 0;
    if (i < tag.size() && tag[i] == L'.') {
        ++i;
        if (ReadDecimal(tag, i, fraction, digits)) {
            // Tenths, hundredths or milliseconds by the digit count; longer fractions keep
            // their first three places.
            if (digits == 1) fractionMs = fraction * 100;
            else if (digits == 2) fractionMs = fraction * 10;
            else {
                // "23456" has five digits, so two divisions leave 234 ms.
                for (int d = digits; d > 3; --d) fraction /= 10;
                fractionMs = fraction;
            }
        }
    }
    return minutes * 60000 + seconds * 1000 + fractionMs;
}

std::vector<LyricsLine> ParseSyncedLyrics(const std::wstring& text) {
    std::vector<LyricsLine> out;
    for (const std::wstring& line : SplitAtLf(text)) {
        if (line.size() <= 2 || line[0] != L'[') continue;
        const size_t close = line.find(L']');
        if (close == std::wstring::npos) continue;
        // `close` is at least 1 because the line starts with a bracket, so the length cannot wrap
        // below zero.
        const std::optional<std::int64_t> ms = ParseLyricsTimeTag(std::wstring_view(line).substr(1, close - 1));
        if (!ms) continue;
        size_t start = close + 1;
        while (start < line.size() && line[start] == L' ') ++start;
        // A timed line without words is kept with an empty text. Lines stay in the order of the
        // text; nothing is sorted.
        out.push_back(LyricsLine{*ms, line.substr(start)});
    }
    return out;
}

std::vector<LyricsLine> ParsePlainLyrics(const std::wstring& text) {
    std::vector<LyricsLine> out;
    for (std::wstring& line : SplitAtLf(text)) {
        // -1 stands for "no time".
        if (!line.empty()) out.push_back(LyricsLine{-1, std::move(line)});
    }
    return out;
}

int LyricsDurationDifference(const std::string& object, int durationSeconds) {
    if (durationSeconds < 1) return -1;
    static const std::string kKey = "\"duration\":";
    size_t at = object.find(kKey);
    if (at == std::string::npos) return -1;
    at += kKey.size();
    while (at < object.size() && object[at] == ' ') ++at;
    // Turns away null and quoted values before strtod sees them.
    if (at >= object.size() || !(object[at] == '-' || (object[at] >= '0' && object[at] <= '9'))) return -1;
    const std::string number = object.substr(at, 64);
    char* end = nullptr;
    const double x = std::strtod(number.c_str(), &end);
    // Written as !(x > 0) so that NaN is refused too. The upper limit keeps the difference within
    // an int.
    if (end == number.c_str() || !(x > 0) || x > 1e9) return -1;
    // Rounds half up: 203.5 counts as 204, which is 4 away from a track of 200 seconds.
    const long long theirs = static_cast<long long>(x + 0.5);
    return int(std::llabs(theirs - durationSeconds));
}

void ScoreLyricsBody(const std::string& body, bool exact, const std::wstring& searchTitle,
                     const std::wstring& searchArtist, int durationSeconds, LyricsSearchResult& best) {
    size_t first = 0;
    while (first < body.size() && (body[first] == ' ' || body[first] == '\t' || body[first] == '\r' || body[first] == '\n')) ++first;
    std::vector<std::string> objects;
    if (first < body.size() && body[first] == '[') objects = JsonSplitObjects(body);
    else objects.push_back(body);
    for (const std::string& object : objects) {
        if (object.find("\"instrumental\":true") != std::string::npos) continue;
        std::string syncedRaw, plainRaw;
        JsonFindString(object, "syncedLyrics", syncedRaw);
        JsonFindString(object, "plainLyrics", plainRaw);
        if (syncedRaw.empty() && plainRaw.empty()) continue;
        std::vector<LyricsLine> lines;
        if (!syncedRaw.empty()) lines = ParseSyncedLyrics(JsonUnescape(syncedRaw));
        // Judged by the parsed lines, not by the field: synced text without one valid time tag
        // falls back to the plain lyrics.
        const bool synced = !lines.empty();
        if (!synced && !plainRaw.empty()) lines = ParsePlainLyrics(JsonUnescape(plainRaw));
        if (lines.empty()) continue;
        const int v = LyricsDurationDifference(object, durationSeconds);
        int w = 0;
        if (!exact) {
            const int c = MatchSimilarity(FindUnescaped(object, "trackName"), searchTitle);
            // An unknown duration is -1 and passes this test; only a known difference above 10
            // seconds rules a candidate out.
            if (c == 0 || v > 10) continue;
            if (searchArtist.empty()) {
                w = 30 * c + 20;
            } else {
                const int h = MatchSimilarity(FindUnescaped(object, "artistName"), searchArtist);
                if (h > 0) w = 30 * c + 20 * h;
                else if (v >= 0 && v <= 3) w = 30 * c;
                else continue;
            }
        }
        // A search hit with equal title and artist, 1 second off and synced, gets 60 + 40 + 40 +
        // 20 = 160. An exact answer has w = 0 and reaches 60 at most, so a later search hit can
        // replace it.
        const int t = w + (v < 0 ? 0 : v < 3 ? 40 : v < 6 ? 25 : 5) + (synced ? 20 : 0);
        // Strictly greater, so on a tie the earlier candidate stays.
        if (!best.found || t > best.score) {
            best.found = true;
            best.synced = synced;
            best.score = t;
            best.lines = std::move(lines);
        }
    }
}
