#pragma once
// Text fitting rules of the renderer that need no DirectWrite: font preference, the clock's size
// boost, caret positions from cluster widths, the ellipsis shortening loop, the cut of a text
// too long to read on one line and the glyphs of a line that a box shows (pure).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text_cut.h"

// Families to try for a wanted one, best first: the family itself, "Segoe UI", the system's
// message font, then whatever is installed first.
std::vector<std::wstring> FontPreference(const std::wstring& wanted, const std::wstring& messageFont);

float SmallTextBoost(float scale, float textScale);
float ClampTextScale(float textScale);

// x of the caret before UTF-16 unit `index`, from the widths and lengths of the clusters.
struct ClusterWidth {
    float width = 0;
    unsigned length = 1;
};
float CaretFromClusters(const std::vector<ClusterWidth>& clusters, unsigned index);

struct TextBlock {
    unsigned lines = 0;
    float height = 0;
};
using BlockFn = std::function<std::optional<TextBlock>(const std::wstring&)>;
// Shortens `text` with "…" until it fits in `mostLines`; `keepUnits` are the units on the
// first lines of the whole text.
std::pair<std::wstring, float> TrimToLines(const std::wstring& text, unsigned mostLines, const BlockFn& block,
                                           const std::function<unsigned(unsigned lines)>& keepUnits);

// The cut of a text from outside is one rule for every program (base/text_cut.h).
using vm::kClusterMostUnits;
using vm::kLineTextMostUnits;
inline bool ExtendsCluster(char32_t c) { return vm::extends_cluster(c); }
inline std::wstring CutForLine(const std::wstring& text, std::size_t most = kLineTextMostUnits) {
    return vm::cut_for_line(text, most);
}

// The glyphs [first, last) of a run that meet [from, to]; `edges` holds the run's n + 1 running
// sums of the advances (edges[0] = 0), in the run's direction.
struct GlyphRange {
    std::size_t first = 0, last = 0;
};
GlyphRange VisibleGlyphRange(const std::vector<float>& edges, float from, float to);
