#include "render/text_fit.h"

#include <algorithm>
#include <cwctype>

std::vector<std::wstring> FontPreference(const std::wstring& wanted, const std::wstring& messageFont) {
    std::vector<std::wstring> list;
    for (const std::wstring& f : {wanted, std::wstring(L"Segoe UI"), messageFont}) {
        if (!f.empty() && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
    }
    return list;
}

float ClampTextScale(float t) { return std::clamp(t, 0.7f, 1.6f); }

float SmallTextBoost(float scale, float textScale) {
    const float t = ClampTextScale(textScale);
    return std::clamp(12.5f / (std::max(scale, 0.05f) * 13.0f * t), 1.0f, 1.4f);
}

float CaretFromClusters(const std::vector<ClusterWidth>& clusters, unsigned index) {
    float x = 0;
    unsigned at = 0;
    for (const ClusterWidth& c : clusters) {
        if (at + c.length > index) break;
        x += c.width;
        at += c.length;
    }
    return x;
}

std::pair<std::wstring, float> TrimToLines(const std::wstring& text, unsigned mostLines, const BlockFn& block,
                                           const std::function<unsigned(unsigned)>& keepUnits) {
    if (text.empty()) return {text, 0};
    auto whole = block(text);
    if (!whole) return {text, 0};
    if (whole->lines <= mostLines) return {text, whole->height};
    std::wstring prefix = text.substr(0, std::min<size_t>(keepUnits(std::min(whole->lines, mostLines)), text.size()));
    for (int attempt = 0; attempt < 60; ++attempt) {
        if (prefix.empty()) break;
        while (!prefix.empty() && (std::iswspace(prefix.back()) || prefix.back() == L';' || prefix.back() == L',')) prefix.pop_back();
        std::wstring candidate = prefix + L"\u2026";
        auto fit = block(candidate);
        if (fit && fit->lines <= mostLines) return {candidate, fit->height};
        if (prefix.empty()) break;
        prefix.pop_back();
        if (!prefix.empty() && prefix.back() >= 0xD800 && prefix.back() <= 0xDBFF) prefix.pop_back();
    }
    return {L"\u2026", whole->lines ? whole->height / float(whole->lines) : 0};
}

bool ExtendsCluster(char32_t c) {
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

std::wstring CutForLine(const std::wstring& text, std::size_t most) {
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
        if (i == 0 || !(joined || ExtendsCluster(c))) cluster = i;
        if (i + units - cluster > kClusterMostUnits) {
            keep = i;
            break;
        }
        joined = c == 0x200D;
        i += units;
    }
    if (keep == text.size()) return text;
    return text.substr(0, keep) + L"\u2026";
}

GlyphRange VisibleGlyphRange(const std::vector<float>& edges, float from, float to) {
    if (edges.size() < 2 || !(to > from)) return {};
    const std::size_t n = edges.size() - 1;
    // The first glyph that ends after `from`, and the first that starts at or after `to`.
    const auto ends = std::upper_bound(edges.begin() + 1, edges.end(), from);
    const auto starts = std::lower_bound(edges.begin(), edges.end() - 1, to);
    GlyphRange r{std::size_t(ends - (edges.begin() + 1)), std::size_t(starts - edges.begin())};
    r.first = std::min(r.first, n);
    if (r.last < r.first) r.last = r.first;
    return r;
}
