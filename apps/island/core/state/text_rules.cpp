/*
 * Converts stored UTF-8 to UTF-16, directly or after undoing escapes.
 */
#include "state/text_rules.h"

#include "base/text.h"

std::wstring Utf8ToWide(const std::string& text) { return vm::utf8_to_wide(text); }

std::wstring UnescapeToWide(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Working on bytes before the conversion is sound because a backslash byte never occurs
        // inside a multibyte UTF-8 sequence.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return Utf8ToWide(out);
}
