/*
 * Converts between UTF-8 and UTF-16 held in wide strings, and offers small ASCII and whitespace
 * helpers. Validation and widening share one strict decoder, but the first stops at a malformed
 * sequence while the second writes U+FFFD and goes on. The narrowing direction joins surrogate
 * pairs itself and leaves the encoding to append_utf8.
 */
#include "base/text.h"

namespace vm {
namespace {

// Decodes one code point at s[i]; returns false on a malformed sequence (i advances by one).
bool decode_utf8(std::string_view s, size_t& i, char32_t& out) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { out = c; ++i; return true; }
    int len = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else { ++i; return false; }
    if (i + len > s.size()) { ++i; return false; }
    for (int k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) { ++i; return false; }
        cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point that needs each length, so overlong forms are refused: C0 AF decodes to
    // 0x2F, below 0x80.
    static const char32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
    i += len;
    out = cp;
    return true;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    char32_t cp;
    while (i < s.size())
        if (!decode_utf8(s, i, cp)) return false;
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    // Replacing these first keeps the output valid UTF-8 whatever the caller passes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::wstring utf8_to_wide(std::string_view s) {
    std::wstring out;
    // Enough for the whole result: no sequence yields more units than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        // The decoder moves one byte on failure, so a cut-off E2 82 gives two U+FFFD.
        if (!decode_utf8(s, i, cp)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the top ten bits give D83D, the low ten DE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return out;
}

std::string wide_to_utf8(std::wstring_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = static_cast<char16_t>(s[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
            char32_t d = static_cast<char16_t>(s[i + 1]);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                // The inverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, c);  // lone surrogates become U+FFFD there
    }
    return out;
}

// Bytes of multi-byte sequences lie outside A to Z, so UTF-8 text stays intact, and the locale
// plays no part.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::wstring ascii_lower(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

// The result views the caller's characters and must not outlive them; text of whitespace alone
// gives an empty view.
std::string_view trim(std::string_view s) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace vm
