/*
 * Holds the arithmetic of text layout and leaves measuring to the callbacks and arrays that the
 * caller passes in. The functions keep no state and can be called in any order. TrimToLines is the
 * costly one, since it measures the whole text and then each shortened candidate through `block`.
 */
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
    // The floor of 0.05 keeps the divisor above zero. With textScale 1, scale 0.75 gives 12.5 /
    // 9.75 = 1.28, while scale 1 gives 0.96, which is raised to 1.
    return std::clamp(12.5f / (std::max(scale, 0.05f) * 13.0f * t), 1.0f, 1.4f);
}

float CaretFromClusters(const std::vector<ClusterWidth>& clusters, unsigned index) {
    float x = 0;
    unsigned at = 0;
    for (const ClusterWidth& c : clusters) {
        // An index inside a cluster stops at that cluster's start: lengths 1, 2, 1 with index 2
        // give the first width alone.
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
        // Dropping a low surrogate leaves its high half at the end, which must go too or half a
        // character would stand before the ellipsis.
        if (!prefix.empty() && prefix.back() >= 0xD800 && prefix.back() <= 0xDBFF) prefix.pop_back();
    }
    return {L"\u2026", whole->lines ? whole->height / float(whole->lines) : 0};
}

GlyphRange VisibleGlyphRange(const std::vector<float>& edges, float from, float to) {
    if (edges.size() < 2 || !(to > from)) return {};
    const std::size_t n = edges.size() - 1;
    // The first glyph that ends after `from`, and the first that starts at or after `to`.
    const auto ends = std::upper_bound(edges.begin() + 1, edges.end(), from);
    // Edges 0, 10, 20, 30 with the span 10 to 20 give [1, 2): glyphs that merely touch the span
    // stay out. Both searches need edges that never decrease.
    const auto starts = std::lower_bound(edges.begin(), edges.end() - 1, to);
    GlyphRange r{std::size_t(ends - (edges.begin() + 1)), std::size_t(starts - edges.begin())};
    r.first = std::min(r.first, n);
    if (r.last < r.first) r.last = r.first;
    return r;
}
