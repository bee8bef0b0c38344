#include "base/text_cut.h"

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace vm {

bool extends_cluster(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // Only what is certainly a mark: a letter taken for one would cut ordinary text.
    static constexpr Range kJoining[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
        {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
        {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
        {0x093A, 0x093C}, {0x093E, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0E31, 0x0E31},
        {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D}, {0x20D0, 0x20FF}, {0x302A, 0x302F},
        {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F},
        {0xE0100, 0xE01EF},
    };
    for (const Range& r : kJoining) {
        if (c < r.first) return false;
        if (c <= r.last) return true;
    }
    return false;
}

std::wstring cut_for_line(const std::wstring& text, std::size_t most) {
    std::size_t keep = std::min(text.size(), most);
    if (keep < text.size() && keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    // Within what is kept, the first character that makes its cluster too long ends the line.
    std::size_t cluster = 0;
    bool joined = false;  // after a zero-width joiner the next character joins too
    for (std::size_t i = 0; i < keep;) {
        char32_t c = text[i];
        std::size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        if (i == 0 || !(joined || extends_cluster(c))) cluster = i;
        if (i + units - cluster > kClusterMostUnits) {
            keep = i;
            break;
        }
        joined = c == 0x200D;
        i += units;
    }
    if (keep == text.size()) return text;
    return append_unjoined(text.substr(0, keep), L"\u2026");
}

std::wstring append_unjoined(std::wstring text, std::wstring_view tail) {
    // A joiner would join the tail's first character to the cluster before it.
    while (!text.empty() && text.back() == 0x200D) text.pop_back();
    return text.append(tail);
}

std::string cut_for_line_utf8(std::string_view text, std::size_t most) {
    // A UTF-16 unit takes at most three bytes: this many bytes hold the units the cut looks at
    // (all of them for a limit whose count of bytes would not fit a size).
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
    const std::size_t span = most <= kLargest / 3 - 2 ? (most + 2) * 3 : kLargest;
    std::size_t end = std::min(text.size(), span);
    if (end < text.size()) {
        // Back to the start of a sequence, so that the part decodes as it does within the whole.
        for (int k = 0; k < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++k) --end;
    }
    const std::wstring wide = utf8_to_wide(text.substr(0, end));
    const std::wstring cut = cut_for_line(wide, most);
    if (end == text.size() && cut == wide) return std::string(text);
    return wide_to_utf8(cut);
}

}  // namespace vm
