#pragma once
// A title cut into letters, each with its own layout, and the dissolve of one letter.
#include <string>
#include <vector>

#include "render/glyph_split.h"
#include "render/island_renderer.h"

struct GlyphEntry : GlyphCell {
    ComPtr<IDWriteTextLayout> layout;  // this letter alone
};

// Cuts `title` (the label format) into letters; `glyphs` and `marquee` are emptied first. False
// when the title is refused (empty, too long, a script the letters cannot be cut from, a
// failed layout or position): the caller then draws the title plainly.
bool SplitTextIntoGlyphs(IslandRenderer& renderer, const std::wstring& title, float layoutHeight, float availableWidth,
                         double now, bool includeAll, std::vector<GlyphEntry>& glyphs, MarqueeInfo& marquee);
// Draws `glyph` at `origin` (its left and top) dissolved by `progress`; the brush is left at
// `opacity`.
void DrawGlyphDissolve(IslandRenderer& renderer, const GlyphEntry& glyph, D2D1_POINT_2F origin, float progress,
                       float strength, ID2D1Brush* brush, float opacity);
