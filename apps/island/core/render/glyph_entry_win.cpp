/*
 * Turns a title into separately drawable letters and paints one letter as it dissolves. The
 * splitter lays out the whole title once to get its width and caret positions, and
 * WalkGlyphClusters calls back for each letter to keep, which then gets its own layout. The
 * painter asks PlanGlyphDissolve for the copies and only applies the result to the brush and
 * transform.
 */
#include "render/glyph_entry.h"

#include <algorithm>

bool SplitTextIntoGlyphs(IslandRenderer& r, const std::wstring& title, float layoutHeight, float availableWidth,
                         double now, bool includeAll, std::vector<GlyphEntry>& glyphs, MarqueeInfo& marquee) {
    glyphs.clear();
    marquee = MarqueeInfo{};
    IDWriteFactory* factory = r.WriteFactory();
    IDWriteTextFormat* format = r.Format(TextFormatId::Label);
    if (!factory || !format || title.empty() || title.size() > kGlyphTitleMostUnits) return false;
    const float h = std::max(layoutHeight, 1.0f);
    ComPtr<IDWriteTextLayout> whole;
    DWRITE_TEXT_METRICS m{};
    if (FAILED(factory->CreateTextLayout(title.c_str(), UINT32(title.size()), format, 2000, h, whole.GetAddressOf())) ||
        FAILED(whole->GetMetrics(&m))) {
        return false;
    }
    marquee = MeasureMarquee(m.widthIncludingTrailingWhitespace, availableWidth, now);
    const bool walked = WalkGlyphClusters(
        title, availableWidth, marquee.offset, includeAll,
        [&](unsigned index, float& x) { return r.CaretAt(whole.Get(), index, x); },
        [&](GlyphCell& cell, unsigned start, unsigned length) {
            GlyphEntry e;
            static_cast<GlyphCell&>(e) = cell;
            DWRITE_TEXT_METRICS cm{};
            if (FAILED(factory->CreateTextLayout(title.c_str() + start, length, format, 2000, h, e.layout.GetAddressOf())) ||
                FAILED(e.layout->GetMetrics(&cm))) {
                return false;
            }
            e.width = cm.widthIncludingTrailingWhitespace;
            e.height = cm.height;
            // Uses the letter's own measured width, which can differ from the advance the walk
            // tested; with `includeAll` this also marks letters outside the box.
            e.visible = e.relativeX + e.width > 0 && e.relativeX < availableWidth;
            glyphs.push_back(std::move(e));
            return true;
        });
    // A failure partway leaves the earlier letters in `glyphs`, so only a true result makes the
    // list usable.
    return walked && !glyphs.empty();
}

void DrawGlyphDissolve(IslandRenderer& r, const GlyphEntry& g, D2D1_POINT_2F origin, float progress, float strength,
                       ID2D1Brush* brush, float opacity) {
    ID2D1RenderTarget* t = r.Target();
    if (!t || !brush || !g.layout) return;
    const DissolvePlan plan = PlanGlyphDissolve(progress, strength, g.random, g.width, g.height, origin.x, origin.y, opacity);
    if (plan.kind == DissolvePlan::Kind::Nothing) return;
    if (plan.kind == DissolvePlan::Kind::Plain) {
        brush->SetOpacity(opacity);
        t->DrawTextLayout(origin, g.layout.Get(), brush);
        return;
    }
    D2D1_MATRIX_3X2_F saved;
    t->GetTransform(&saved);
    const D2D1_POINT_2F pivot = D2D1::Point2F(plan.pivotX, plan.pivotY);
    for (const DissolveCopy& k : plan.copies) {
        if (!k.drawn) continue;
        brush->SetOpacity(k.opacity);
        // Direct2D applies the leftmost matrix first: scale and rotate about the pivot, shift,
        // then the transform the caller had set.
        t->SetTransform(D2D1::Matrix3x2F::Scale(k.scaleX, k.scaleY, pivot) * D2D1::Matrix3x2F::Rotation(k.angle, pivot) *
                        D2D1::Matrix3x2F::Translation(k.dx, k.dy) * D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0]);
        t->DrawTextLayout(origin, g.layout.Get(), brush);
    }
    // Later drawing relies on the caller's transform, so it is put back once the copies are done.
    t->SetTransform(saved);
    brush->SetOpacity(opacity);
}
