#pragma once
// Text fitting rules of the renderer that need no DirectWrite: font preference, the clock's size
// boost, caret positions from cluster widths and the ellipsis shortening loop (pure).
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
