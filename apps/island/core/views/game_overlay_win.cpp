// The game overlay: frame rate, CPU, RAM, GPU and disk load as a row of small tiles in the
// idle pill. Unknown readings show "--" and an empty bar.
#include <algorithm>

#include "state/island_shared.h"
#include "views/view_context.h"
#include "views/view_rules.h"

// Draws one rounded tile for each entry of the layout that PlanGameOverlay returns, at the place
// and width given there. A frame rate tile gets a large value and no bar, and leaves the loop body
// early; the other kinds get a name, a value and a load bar coloured by their tone. The text
// formats and role brushes are shared with other drawing code, so alignment and opacity are set
// just before use and put back afterwards.
void DrawGameOverlay(const ViewContext& v) {
    const OverlayLayout plan = PlanGameOverlay(v.s, v.live.system, v.L, v.R);
    const float yt = v.T + plan.v, yb = v.B - plan.v;
    const FramePalette& pal = v.r.palette;
    ID2D1SolidColorBrush* wash = v.r.Roles().wash.Get();
    ID2D1SolidColorBrush* primary = v.r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = v.r.Roles().secondary.Get();
    IDWriteTextFormat* small = v.r.Format(TextFormatId::Small);
    IDWriteTextFormat* label = v.r.Format(TextFormatId::Label);
    const bool names = v.s.showMetricText;
    // A format keeps its alignment between draws, so this is paired with the reset below.
    auto leadingCentred = [](IDWriteTextFormat* f) {
        if (!f) return;
        f->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        f->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    };
    auto reset = [](IDWriteTextFormat* f) {
        if (!f) return;
        f->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        f->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    };
    for (const OverlayTile& tile : plan.tiles) {
        const float x = tile.x, w = tile.width;
        if (wash) v.target()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x, yt, x + w, yb), plan.radius, plan.radius), wash);
        if (tile.kind == OverlayTile::Kind::Fps) {
            const IslandColor b = pal.bloomColor;
            v.r.DrawGlyph(D2D1::Point2F(x + 15, yt + 15), 15, GlyphKind::Gauge,
                          v.r.SolidBrush({b.r, b.g, b.b, 0.9f * pal.pillOpacity}));
            if (names && small) {
                leadingCentred(small);
                SetOpacity(secondary, 0.58f);
                DrawTextIn(v, tile.name, TextFormatId::Small, D2D1::RectF(x + 28, yt + 2, x + w - 9, yt + 16), secondary);
                reset(small);
            }
            // Falls back to the label format when there is no heading format.
            const TextFormatId valueFormat = v.r.Format(TextFormatId::Heading) ? TextFormatId::Heading : TextFormatId::Label;
            IDWriteTextFormat* vf = v.r.Format(valueFormat);
            if (vf) {
                vf->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
                SetOpacity(primary, 0.97f);
                // With names shown the value starts at yt + 16, right under the name's box;
                // without them it takes the height from the tile's top.
                DrawTextIn(v, tile.value, valueFormat, D2D1::RectF(x + 28, names ? yt + 16 : yt, x + w - 9, yb - 3), primary);
                // The two formats rest at different alignments: the heading is centred, the label
                // is leading.
                vf->SetTextAlignment(valueFormat == TextFormatId::Heading ? DWRITE_TEXT_ALIGNMENT_CENTER
                                                                          : DWRITE_TEXT_ALIGNMENT_LEADING);
            }
            continue;
        }
        IslandColor colour = tile.tone == OverlayTile::Tone::Red     ? IslandColor{1.0f, 0.35f, 0.32f, 1}
                             : tile.tone == OverlayTile::Tone::Amber ? IslandColor{1.0f, 0.69f, 0.13f, 1}
                                                                     : pal.bloomColor;
        // The cap matters once pillOpacity exceeds about 1.18, where the product would pass 1.
        v.r.DrawGlyph(D2D1::Point2F(x + 15, yt + 15), 14, GlyphKind(tile.glyph),
                      v.r.SolidBrush({colour.r, colour.g, colour.b, std::min(0.85f * pal.pillOpacity, 1.0f)}));
        if (names && small) {
            leadingCentred(small);
            SetOpacity(secondary, 0.58f);
            DrawTextIn(v, tile.name, TextFormatId::Small, D2D1::RectF(x + 28, yt + 2, x + w - 8, yt + 16), secondary);
        }
        if (label) {
            leadingCentred(label);
            SetOpacity(primary, 0.95f);
            DrawTextIn(v, tile.value, TextFormatId::Label, D2D1::RectF(x + 28, names ? yt + 17 : yt + 4, x + w - 8, yb - 8), primary);
        }
        // The bar is 2.5 units high, so the radius of 1.25 gives it fully round ends.
        const D2D1_RECT_F bar = D2D1::RectF(x + 13, yb - 7, x + w - 13, yb - 4.5f);
        if (ID2D1SolidColorBrush* track = v.r.Roles().tile.Get()) {
            v.target()->FillRoundedRectangle(D2D1::RoundedRect(bar, 1.25f, 1.25f), track);
        }
        // The track is inset by 13 on both sides: a tile 86 wide has a track of 60, and a fraction
        // of 0.5 fills 30. Fills of half a unit or less are not drawn.
        const float fill = (w - 26) * tile.fraction;
        if (fill > 0.5f) {
            if (ID2D1SolidColorBrush* brush = v.r.SolidBrush({colour.r, colour.g, colour.b, 0.95f})) {
                v.target()->FillRoundedRectangle(
                    D2D1::RoundedRect(D2D1::RectF(bar.left, bar.top, bar.left + fill, bar.bottom), 1.25f, 1.25f), brush);
            }
        }
        reset(small);
        reset(label);
        SetOpacity(primary, 0.9f);
        SetOpacity(secondary, 0.58f);
    }
    // The frame rate branch skips the restore at the end of the loop body, so this one covers a
    // row that ends with such a tile.
    SetOpacity(primary, 0.9f);
    SetOpacity(secondary, 0.58f);
}
