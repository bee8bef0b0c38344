/*
 * Takes the raw bytes of an ini file to the key/value pairs of one section in two steps:
 * DecodeIniBytes makes wide text of them, then ParseIniSection walks that text line by line. The
 * parser works on views into the text and copies just the keys and values it hands to the result.
 * Neither step reports errors; lines that don't fit are skipped.
 */
#include "settings/ini_text.h"

#include "base/text.h"

namespace {

constexpr size_t kMaxValue = 8191;

// The '\r' matters: lines are split at '\n', so this is what removes the rest of a CRLF line end.
bool Blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f'; }

std::wstring_view TrimBlanks(std::wstring_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::wstring DecodeIniBytes(std::string_view bytes, const std::function<std::wstring(std::string_view)>& ansi) {
    // The casts are needed because plain char may be signed and would then never equal 0xFF. An
    // odd last byte is dropped by the loop below.
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
        std::wstring out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += wchar_t((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
        return out;
    }
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
        std::wstring out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += wchar_t(((unsigned char)bytes[i] << 8) | (unsigned char)bytes[i + 1]);
        return out;
    }
    // A mark left in place would stick to the first line and hide a section header there.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (vm::is_valid_utf8(bytes)) return vm::utf8_to_wide(bytes);
    return ansi ? ansi(bytes) : vm::utf8_to_wide(bytes);
}

IniSection ParseIniSection(std::wstring_view text, std::wstring_view section) {
    IniSection out;
    bool inSection = false;
    bool seenSection = false;
    while (!text.empty()) {
        size_t nl = text.find(L'\n');
        std::wstring_view line = TrimBlanks(text.substr(0, nl));
        text = nl == std::wstring_view::npos ? std::wstring_view() : text.substr(nl + 1);
        // A ';' starts a comment at the front of a line and nowhere else; after a value it belongs
        // to the value.
        if (line.empty() || line.front() == L';') continue;
        if (line.front() == L'[') {
            size_t close = line.find(L']');
            // Without a closing bracket the rest of the line is the name.
            std::wstring_view name = TrimBlanks(line.substr(1, close == std::wstring_view::npos ? line.npos : close - 1));
            // Only the first section of that name counts, as with the system's functions.
            inSection = !seenSection && EqualsIgnoreCase(name, section);
            if (inSection) seenSection = true;
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find(L'=');
        std::wstring_view key = TrimBlanks(line.substr(0, eq));
        // A line without '=' is a key with an empty value.
        std::wstring_view value = eq == std::wstring_view::npos ? std::wstring_view() : TrimBlanks(line.substr(eq + 1));
        if (key.empty()) continue;
        // Blanks were trimmed before this, so those inside the quotes survive. The size check
        // leaves a lone quote alone.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (value.size() > kMaxValue) value = value.substr(0, kMaxValue);
        out.Set(std::wstring(key), std::wstring(value));
    }
    return out;
}
