/*
 * Converts between UTF-16 and UTF-8 and shapes text for display or for a URL. Both conversions
 * replace malformed input with U+FFFD instead of failing, so no caller has an error to handle.
 * UrlEncode works on the bytes WideToUtf8 produces, and StripHtml hands its result to
 * CollapseWhitespace for the final spacing. The functions keep no state and return new strings.
 */
#include "web/text.h"

#include <cstdlib>
#include <cwctype>
#include <utility>

#include "base/text_cut.h"

namespace {

// The ranges decide the byte count: U+00E9 takes two bytes, C3 A9, and U+20AC three, E2 82 AC.
// Surrogates must be resolved before the call, as WideToUtf8 does.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The no-break space and NUL are named explicitly, so they collapse whatever iswspace says about
// them.
bool IsCollapsible(wchar_t c) { return std::iswspace(wint_t(c)) || c == 0xA0 || c == 0; }

}  // namespace

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i passes the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone half, as the system conversion replaces it
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring Utf8ToWideUntilNul(const std::string& bytes) {
    std::wstring out;
    size_t i = 0;
    const size_t n = bytes.size();
    // True for a continuation byte; the bounds test comes first, so a sequence cut off at the end
    // is never read past it.
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) break;
        // Stands unless a branch below matches: a bad lead byte or a missing continuation yields
        // one U+FFFD and moves on by a single byte.
        char32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            // Lead bytes C0 and C1 are left out of the next branch because they could only spell
            // characters that fit in one byte.
            c = b;
        } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
            c = char32_t(b & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
            c = char32_t(b & 0x0F) << 12 | char32_t(bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
            len = 3;
            // Overlong forms and encoded surrogates are refused, but all three bytes are consumed,
            // giving one replacement character.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            c = char32_t(b & 0x07) << 18 | char32_t(bytes[i + 1] & 0x3F) << 12 | char32_t(bytes[i + 2] & 0x3F) << 6 |
                (bytes[i + 3] & 0x3F);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
        }
        i += len;
        if (c >= 0x10000) {
            // The reverse of the pairing in WideToUtf8: 0x1F600 becomes D83D DE00.
            out += wchar_t(0xD800 + ((c - 0x10000) >> 10));
            out += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += wchar_t(c);
        }
    }
    return out;
}

std::string UrlEncode(const std::wstring& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Text ends at the first NUL; without one, find returns npos and substr takes everything.
    const std::string utf8 = WideToUtf8(text.substr(0, text.find(L'\0')));
    std::string out;
    for (unsigned char b : utf8) {
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += char(b);
        } else {
            // Each byte is escaped on its own, so a space becomes %20 and U+00E9 becomes %C3%A9.
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::wstring WidenAscii(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) out += wchar_t(b);
    return out;
}

std::wstring CollapseWhitespace(const std::wstring& text, std::size_t limit) {
    std::wstring out;
    bool pending = false;
    for (wchar_t c : text) {
        if (IsCollapsible(c)) {
            // The space is only noted here and written before the next visible character, which is
            // why none appears at the start or the end.
            pending = !out.empty();
            continue;
        }
        if (pending) {
            // The space is output too: past the limit it alone tells that more followed.
            out.push_back(L' ');
            pending = false;
            if (out.size() > limit) break;
        }
        out.push_back(c);
        if (out.size() > limit) break;
    }
    return out;
}

std::wstring TruncateAtWord(const std::wstring& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::wstring out = text.substr(0, limit);
    const size_t space = out.rfind(L' ');
    // A space in the first half is ignored, as cutting there would lose too much. With limit 8,
    // "hello world" is first cut to "hello wo"; the space at 5 is past 4, so "hello" remains.
    if (space != std::wstring::npos && space > limit / 2) out.resize(space);
    while (!out.empty() && (std::iswspace(wint_t(out.back())) || out.back() == L',' || out.back() == L'-' ||
                            out.back() == L':' || out.back() == L';')) {
        out.pop_back();
    }
    // The cut may have split a surrogate pair; the half left at the end is dropped.
    if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.pop_back();
    return vm::append_unjoined(std::move(out), L"\u2026");
}

std::wstring StripHtml(const std::wstring& text) {
    std::wstring out;
    bool inTag = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inTag) {
            if (c == L'>') inTag = false;
            continue;
        }
        if (c == L'<') {
            inTag = true;
            continue;
        }
        if (c == L'&') {
            const size_t semi = text.find(L';', i);
            // Bounds the name to eight characters, so a plain ampersand is not paired with a
            // distant semicolon.
            if (semi != std::wstring::npos && semi - i - 1 <= 8) {
                const std::wstring name = text.substr(i + 1, semi - i - 1);
                unsigned long value = 0;
                if (name == L"amp") value = L'&';
                else if (name == L"lt") value = L'<';
                else if (name == L"gt") value = L'>';
                else if (name == L"quot") value = L'"';
                else if (name == L"apos") value = L'\'';
                else if (name == L"nbsp") value = L' ';
                else if (name.size() >= 2 && name[0] == L'#') {
                    const bool hex = name[1] == L'x' || name[1] == L'X';
                    // Skips "#" or "#x": "#x41" is read as hexadecimal 41, which is 65, the letter
                    // A.
                    value = std::wcstoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
                    if (value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0;
                }
                // Zero marks a name or number not resolved; the ampersand is then kept as ordinary
                // text. A resolved character is not read again, so "&amp;lt;" gives "&lt;".
                if (value != 0) {
                    out += wchar_t(value);
                    i = semi;
                    continue;
                }
            }
        }
        out += c;
    }
    // With npos as the limit the length test never holds, so the whole text is collapsed.
    return CollapseWhitespace(out, std::wstring::npos);
}
