/*
 * Splits UTF-8 text into code points, shortens labels, reads window handles out of slot ids, takes
 * the model id from a packaged app's id and quotes file names for a command line. The functions
 * share no state and depend only on their arguments. The two parsers answer an empty optional for
 * text of another form instead of reporting an error.
 */
#include "runtime/app_rules.h"

#include <vector>

#include "base/text.h"

namespace vm {

namespace {

std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    std::wstring w = utf8_to_wide(s);
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        // Where wchar_t is 16 bits, a character above U+FFFF arrives as two units: 0xD83D and
        // 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is kept as it
        // stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string shorten_label(std::string_view text, std::size_t n) {
    std::vector<char32_t> chars = decode(text);
    if (chars.size() <= n) return std::string(text);
    // One place is left for the ellipsis. "Hello World" with n = 7 keeps "Hello ", loses the space
    // and becomes "Hello…".
    chars.resize(n > 0 ? n - 1 : 0);
    while (!chars.empty() && is_white_space(chars.back())) chars.pop_back();
    std::string out;
    for (char32_t c : chars) append_utf8(out, c);
    out += "\xE2\x80\xA6";
    return out;
}

std::optional<std::int64_t> window_slot_handle(std::string_view slot_id) {
    if (slot_id.substr(0, kWindowSlotPrefix.size()) != kWindowSlotPrefix) return std::nullopt;
    std::string_view rest = slot_id.substr(kWindowSlotPrefix.size());
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    // Accumulate toward the sign so that the lowest value still fits.
    std::int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        int d = c - '0';
        if (negative) {
            // The bound is tested before multiplying, since signed overflow is undefined. From
            // -922337203685477580 a digit 8 just reaches INT64_MIN, while a 9 is refused.
            if (value < (INT64_MIN + d) / 10) return std::nullopt;
            value = value * 10 - d;
        } else {
            if (value > (INT64_MAX - d) / 10) return std::nullopt;
            value = value * 10 + d;
        }
    }
    return value;
}

std::optional<std::string> packaged_app_model_id(std::string_view app_id) {
    constexpr std::string_view prefix = "shell:AppsFolder\\";
    if (!app_id.starts_with(prefix)) return std::nullopt;
    return std::string(app_id.substr(prefix.size()));
}

std::string open_with_files_arguments(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& file : files) {
        if (!out.empty()) out += ' ';
        out += '"';
        size_t backslashes = 0;
        for (char c : file) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count only in front of a quote, including the closing one.
            out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            out += c;
        }
        out.append(backslashes * 2, '\\');
        out += '"';
    }
    return out;
}

}  // namespace vm
