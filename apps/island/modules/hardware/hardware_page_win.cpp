// The hardware monitor page: six tiles of processor, network, memory, graphics and disk use.
#include <algorithm>

#include "hardware/hardware_tiles.h"
#include "render/island_renderer.h"
#include "settings/translate.h"
#include "views/page_frame.h"

namespace {

// Tolerates a missing format or brush and empty text, so the page passes what it has. Clipping
// keeps a long value inside its tile, and the vertical alignment is put back because the format
// object keeps it.
void DrawLine(IslandRenderer& r, const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
              ID2D1Brush* brush) {
    if (!format || !brush || text.empty()) return;
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    r.Target()->DrawText(text.c_str(), UINT32(text.size()), format, rect, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
}

}  // namespace

// Readings become tiles in BuildHardwareTiles; this function only places them, asking
// HardwareTileColour and HardwareBarFill for the load colour and bar length.
void DrawHardwarePage(IslandRenderer& r, const FrameSnapshot& live, const D2D1_RECT_F& rect) {
    ID2D1RenderTarget* target = r.Target();
    if (!target) return;
    const float L = rect.left, T = rect.top, R = rect.right;
    IslandRenderer::PageKit& kit = r.page;
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    IDWriteTextFormat* label = r.Format(PageLabelFormat);
    IDWriteTextFormat* caption = r.Format(PageCaptionFormat);
    IDWriteTextFormat* value = r.Format(PageValueFormat);

    if (label && primary) {
        const std::wstring title = TranslateText(L"Hardware Monitor");
        primary->SetOpacity(0.96f);
        label->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        target->DrawText(title.c_str(), UINT32(title.size()), label, D2D1::RectF(L + 24, T + 16, R - 24, T + 32), primary);
        label->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }

    // Two columns share what is left after 24 units on either side and a gap of 9: a page 400 wide
    // gives tiles of 171.5.
    const float w = ((R - L) - 48 - 9) / 2;
    const auto tiles = BuildHardwareTiles(live.system);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const HardwareTile& tile = tiles[i];
        // i / 2 is a whole-number division, so tile 3 lands in the right column of the second row,
        // at T + 82. The step of 44 is the tile's 38 plus a gap of 6.
        const float x = L + 24 + float(i % 2) * (w + 9), y = T + 38 + float(i / 2) * 44;
        if (kit.cardBrush) target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x, y, x + w, y + 38), 9, 9), kit.cardBrush);
        const IslandColor colour = HardwareTileColour(tile, kit.accent, kit.contentOpacity);
        // The tile carries its glyph as a plain number, so those in BuildHardwareTiles must stay
        // in step with GlyphKind.
        r.DrawGlyph(D2D1::Point2F(x + 16, y + 15), 15, GlyphKind(tile.glyph), r.SolidBrush(colour));
        if (secondary) {
            secondary->SetOpacity(0.6f);
            DrawLine(r, tile.label, caption, D2D1::RectF(x + 30, y + 2, x + w - 9, y + 15), secondary);
        }
        if (primary) {
            primary->SetOpacity(0.95f);
            // With a bar the text box ends at y + 30, clear of the track at y + 32.
            DrawLine(r, tile.value, value, D2D1::RectF(x + 30, y + 15, x + w - 9, tile.hasBar ? y + 30 : y + 34), primary);
        }
        if (!tile.hasBar) continue;
        IslandColor track = kit.track;
        target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x + 30, y + 32, x + w - 9, y + 34.5f), 1.25f, 1.25f),
                                     r.SolidBrush(track));
        // The track spans x + 30 to x + w - 9, and HardwareBarFill subtracts the same 39, so these
        // insets have to change together.
        const float filled = HardwareBarFill(w, tile.fraction);
        if (filled > 0) {
            IslandColor fill = colour;
            fill.a = 0.95f;
            target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x + 30, y + 32, x + 30 + filled, y + 34.5f), 1.25f, 1.25f),
                                         r.SolidBrush(fill));
        }
    }
    // Sets the shared brushes back from the tile opacities of 0.95 and 0.6.
    if (primary) primary->SetOpacity(0.96f);
    if (secondary) secondary->SetOpacity(0.75f);
}
