/*
 * Compares and normalises the texts by which dock items are known. Word matching lower-cases with
 * unicode_lower, decodes to code points and cuts wherever is_word_char says no, so decode_utf8 and
 * the separator table together decide what counts as a match. Trimming and shortening also work on
 * code points, which keeps multi-byte characters whole. The functions keep no state between calls.
 */
#include "bar/item_identity.h"

#include <algorithm>

#include "base/text.h"
#include "shell/lower_case.h"

namespace vm {

// Lower-casing is the shell library's full Unicode mapping. The letter/digit test is a
// compact table: the punctuation, symbol, mark and emoji blocks are separators and every
// other non-ASCII character counts as a letter, which keeps the dock free of a Unicode
// property database while giving the whole-word rule the right answer for real names.

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x82 gets 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = 0;
        bool ok = len > 0 && i + len <= s.size();
        if (ok) {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < len && ok; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // A bad sequence costs one byte and yields one U+FFFD, then decoding retries at the next
        // byte: E2 82 41 gives U+FFFD, U+FFFD, "A". U+FFFD lies in the separator table, so broken
        // bytes split words.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += len;
    }
    return out;
}

namespace {

// Both ends belong to the range.
struct Range { char32_t lo, hi; };

// Non-ASCII blocks that hold no letters or digits.
constexpr Range kSeparators[] = {
    {0x80, 0xA9}, {0xAB, 0xB1}, {0xB4, 0xB4}, {0xB6, 0xB8}, {0xBB, 0xBB}, {0xBF, 0xBF},
    {0xD7, 0xD7}, {0xF7, 0xF7}, {0x2C2, 0x2C5}, {0x2D2, 0x2DF}, {0x2E5, 0x2EB}, {0x2ED, 0x2ED},
    {0x2EF, 0x344}, {0x346, 0x36F}, {0x375, 0x375}, {0x37E, 0x37E}, {0x384, 0x385},
    {0x387, 0x387}, {0x482, 0x489}, {0x55A, 0x55F}, {0x589, 0x58F}, {0x5BE, 0x5BE},
    {0x5C0, 0x5C0}, {0x5C3, 0x5C3}, {0x5F3, 0x5F4}, {0x600, 0x60F}, {0x61B, 0x61F},
    {0x66A, 0x66D}, {0x6D4, 0x6D4}, {0x964, 0x965}, {0x970, 0x970}, {0xE3F, 0xE3F},
    {0x1680, 0x1680}, {0x2000, 0x206F}, {0x20A0, 0x20FF}, {0x2100, 0x2101}, {0x2103, 0x2106},
    {0x2108, 0x2109}, {0x2114, 0x2114}, {0x2116, 0x2118}, {0x211E, 0x2123}, {0x2125, 0x2125},
    {0x2127, 0x2127}, {0x2129, 0x2129}, {0x212E, 0x212E}, {0x213A, 0x213B}, {0x2140, 0x2144},
    {0x214A, 0x214D}, {0x214F, 0x214F}, {0x2190, 0x245F}, {0x2500, 0x2775}, {0x2794, 0x2BFF},
    {0x2E00, 0x2E7F}, {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030}, {0x303D, 0x303F},
    {0x309B, 0x309C}, {0x30A0, 0x30A0}, {0x30FB, 0x30FB}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF},
    {0xFD3E, 0xFD3F}, {0xFE00, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFE0, 0xFFFF}, {0x1F000, 0x1FAFF},
    {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

}  // namespace

bool is_word_char(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // For example 0xE9 (é) falls between the entries 0xD7 and 0xF7, so it is a letter.
    for (const Range& r : kSeparators)
        if (c >= r.lo && c <= r.hi) return false;
    return true;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {

// Folds A-Z only; bytes outside ASCII have to be identical.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Only letters and digits, lower-cased.
std::string alnum_key(std::string_view text) {
    // "Note Pad 2" becomes "notepad2".
    std::string out;
    for (char32_t c : decode_utf8(unicode_lower(text)))
        if (is_word_char(c)) append_utf8(out, c);
    return out;
}

}  // namespace

// Builds up runs of word characters and compares each finished run, so "code" is found in "Visual
// Studio Code" but not in "Codec". Only the text is lower-cased here; the word must arrive in
// lower case.
bool contains_word(std::string_view word, std::string_view text) {
    if (word.empty()) return false;
    std::string piece;
    for (char32_t c : decode_utf8(unicode_lower(text))) {
        if (is_word_char(c)) {
            append_utf8(piece, c);
            continue;
        }
        if (piece == word) return true;
        piece.clear();
    }
    // The last run has no separator behind it, so it is compared here.
    return piece == word;
}

// Tries equality with an icon source first, then falls back to the executable's name:
// "C:\Apps\Notepad.exe" is reduced to "notepad" and looked for in the display name and the
// sources.
bool notification_matches_app(std::string_view app_name,
                              const std::vector<std::string>& icon_sources, std::string_view id) {
    for (const auto& src : icon_sources)
        if (ascii_iequal(src, id)) return true;

    const std::string l = unicode_lower(id);
    // From here on a shell: id is out; it can match only through the equality above.
    if (l.size() >= 6 && l.compare(0, 6, "shell:") == 0) return false;
    if (l.size() < 4 || !ends_with(l, ".exe")) return false;

    const std::size_t cut = l.find_last_of("\\/");
    std::string stem = cut == std::string::npos ? l : l.substr(cut + 1);
    while (ends_with(stem, ".exe")) stem.resize(stem.size() - 4);
    // Counted in characters, not bytes. Very short names are refused because they turn up as words
    // in unrelated texts.
    if (decode_utf8(stem).size() < 4) return false;

    // Catches names written with spaces, which the word test would cut apart: "Note Pad" equals
    // "notepad".
    if (alnum_key(app_name) == stem) return true;
    if (contains_word(stem, app_name)) return true;
    for (const auto& src : icon_sources) {
        // A drive path would offer its folder names as words, so it counts only when equal to the
        // id, as tested above.
        if (src.find(":\\") != std::string::npos) continue;
        if (contains_word(stem, src)) return true;
    }
    return false;
}

std::optional<std::uint8_t> tray_item_kind(std::string_view id) {
    constexpr std::string_view prefix = "velmoran:tray:";
    if (id.size() < prefix.size() || id.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = id.substr(prefix.size());
    // Drops the state behind the kind: "vol:2:m:35" leaves "vol". The numbers returned below are
    // separate from the glyph kinds in tray_visual.
    rest = rest.substr(0, rest.find(':'));
    if (rest == "overflow") return 0;
    if (rest == "net") return 1;
    if (rest == "vol") return 2;
    if (rest == "notif") return 3;
    if (rest == "quick") return 4;
    return std::nullopt;
}

// Stores the trimmed, lower-cased path, so duplicates differing only in case or outer blanks are
// dropped and the first one keeps its place. Anything not ending in ".exe" is ignored.
void push_exe_candidate(std::vector<std::string>& list, std::string path) {
    std::u32string cps = decode_utf8(path);
    std::size_t b = 0, e = cps.size();
    while (b < e && is_white_space(cps[b])) ++b;
    while (e > b && is_white_space(cps[e - 1])) --e;
    std::string trimmed;
    for (std::size_t i = b; i < e; ++i) append_utf8(trimmed, cps[i]);
    std::string l = unicode_lower(trimmed);
    if (l.size() < 4 || !ends_with(l, ".exe")) return;
    if (std::find(list.begin(), list.end(), l) != list.end()) return;
    list.push_back(std::move(l));
}

std::string truncate_with_ellipsis(std::string_view text, std::size_t n) {
    std::u32string cps = decode_utf8(text);
    if (cps.size() <= n) return std::string(text);
    std::string out;
    // With n = 4, "abcdef" becomes "abc…". Writing i + 1 < n avoids n - 1, which would wrap around
    // at zero.
    for (std::size_t i = 0; i + 1 < n; ++i) append_utf8(out, cps[i]);
    out += "\xE2\x80\xA6";
    return out;
}

// The dimensions are fixed and the buffer is not measured, so callers must pass 48 * 48 * 4 = 9216
// bytes.
std::shared_ptr<const NotificationIcon> share_logo_image(std::vector<std::uint8_t> pixels) {
    auto icon = std::make_shared<NotificationIcon>();
    icon->pixels = std::move(pixels);
    icon->width = 48;
    icon->height = 48;
    return icon;
}

std::uint8_t ui_language_from_langid(std::uint16_t langid) {
    // The low ten bits hold the primary language and the rest the regional variant: 0x080A masks
    // to 0x0A and gives 1, 0x0409 masks to 0x09 and gives 2.
    return (langid & 0x3FF) == 0x0A ? 1 : 2;
}

}  // namespace vm
