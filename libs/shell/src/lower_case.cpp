/*
 * Lowercases UTF-8 text by decoding it to code points, mapping each one and appending the result
 * as UTF-8. ASCII is handled without the tables, capital sigma by its neighbours, and the rest by
 * the multi-character table before the single one. The work is on whole code points because sigma
 * has to look both ways through the text.
 */
#include "shell/lower_case.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "lower_case_table.h"

namespace vm {
namespace {

using namespace lower_case_data;

// The range before the first one starting past cp is the only candidate, so ranges must be sorted
// and must not overlap.
bool in_ranges(const Range* ranges, size_t count, char32_t cp) {
    const Range* end = ranges + count;
    const Range* it = std::upper_bound(ranges, end, cp, [](char32_t v, const Range& r) { return v < r.first; });
    return it != ranges && cp <= (it - 1)->last;
}

bool is_cased(char32_t cp) { return in_ranges(kCased, kCasedCount, cp); }
bool is_case_ignorable(char32_t cp) { return in_ranges(kCaseIgnorable, kCaseIgnorableCount, cp); }

std::vector<char32_t> code_points(std::string_view text) {
    std::wstring wide = utf8_to_wide(text);
    std::vector<char32_t> out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            char32_t d = static_cast<char16_t>(wide[i + 1]);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without
                // its partner is passed on as it is.
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        out.push_back(c);
    }
    return out;
}

// Skips case-ignorable characters from `i` in direction `step` and tells whether a cased one follows.
bool cased_beyond_ignorables(const std::vector<char32_t>& cps, size_t i, int step) {
    // Signed, so that stepping back from index 0 gives -1 and ends the loop.
    for (ptrdiff_t k = static_cast<ptrdiff_t>(i) + step; k >= 0 && k < static_cast<ptrdiff_t>(cps.size()); k += step) {
        if (is_case_ignorable(cps[k])) continue;
        return is_cased(cps[k]);
    }
    return false;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    std::vector<char32_t> cps = code_points(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        if (c == 0x3A3) {
            // Sigma is final when a cased letter precedes it and none follows: the last letter of
            // "ΟΔΟΣ" becomes ς, while a lone Σ becomes σ.
            bool final_sigma = cased_beyond_ignorables(cps, i, -1) && !cased_beyond_ignorables(cps, i, +1);
            append_utf8(out, final_sigma ? 0x3C2 : 0x3C3);
            continue;
        }
        const MultiMapping* mend = kMulti + kMultiCount;
        const MultiMapping* m = std::find_if(kMulti, mend, [c](const MultiMapping& x) { return x.from == c; });
        if (m != mend) {
            for (int k = 0; k < m->count; ++k) append_utf8(out, m->to[k]);
            continue;
        }
        const SingleMapping* send = kSingle + kSingleCount;
        const SingleMapping* s =
            std::lower_bound(kSingle, send, c, [](const SingleMapping& x, char32_t v) { return x.from < v; });
        // A code point in neither table stays unchanged. The binary search needs kSingle sorted by
        // its from field.
        append_utf8(out, s != send && s->from == c ? s->to : c);
    }
    return out;
}

}  // namespace vm
