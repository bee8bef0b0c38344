// The File Tray page: header with title, count, paste and clear buttons and the pager, the
// newest items as rows, the scrollbar, and the dashed drop zone of an empty tray. Hover and
// paging come from the pointer handling's atomics. A resource that cannot be made leaves out
// only what needs it.
#include "file_tray/tray_page.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "file_tray/tray_rules.h"
#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "render/text_formats.h"
#include "settings/translate.h"

using Microsoft::WRL::ComPtr;

namespace {
// Both the clear button and the row crosses turn to this colour under the pointer. Their backing
// discs reuse it through WithAlpha, so the alpha of 1 here counts only for the icon strokes.
const IslandColor kAlertRed{1.0f, 0.38f, 0.36f, 1.0f};

// Replaces the alpha rather than multiplying it. The colour arrives by value, so the page's own
// colour stays as it was, and the clamp lets callers pass a product that may exceed 1.
IslandColor WithAlpha(IslandColor c, float alpha) {
    c.a = Clamp01(alpha);
    return c;
}

// Comes back empty when there is no factory or the creation fails. Direct2D takes a null stroke
// style as a plain solid stroke, so callers pass the result on unchecked and lose only the round
// ends.
ComPtr<ID2D1StrokeStyle> RoundStyle(IslandRenderer& r) {
    ComPtr<ID2D1StrokeStyle> style;
    if (!r.Factory()) return style;
    const D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                         D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f};
    r.Factory()->CreateStrokeStyle(p, nullptr, 0, style.GetAddressOf());
    return style;
}

void Line(ID2D1RenderTarget* t, float x0, float y0, float x1, float y1, ID2D1Brush* b, float w, ID2D1StrokeStyle* s) {
    t->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), b, w, s);
}

// Skips a null brush, which is why callers can hand over the result of SolidBrush directly.
void FillRounded(ID2D1RenderTarget* t, const D2D1_RECT_F& rect, float radius, ID2D1Brush* b) {
    if (b) t->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), b);
}

// Laid out once per text and box (a tray item's name comes from outside).
void Text(IslandRenderer& r, const std::wstring& text, IDWriteTextFormat* f, const D2D1_RECT_F& rect, ID2D1Brush* b,
          bool clip = false) {
    r.DrawTextBox(text, f, rect, b, clip);
}

// The opacity stays on the brush after the call, so whoever changes a role brush has to set it
// back for the next text drawn with it.
void SetOpacity(ID2D1Brush* b, float o) {
    if (b) b->SetOpacity(o);
}

void DrawPasteIcon(IslandRenderer& r, float cx, float cy, ID2D1Brush* brush, ID2D1StrokeStyle* style) {
    ID2D1RenderTarget* t = r.Target();
    const float s = 24, w = std::max(0.075f * s, 1.2f);
    t->DrawRoundedRectangle(
        D2D1::RoundedRect(D2D1::RectF(cx - 0.25f * s, cy - 0.24f * s, cx + 0.25f * s, cy + 0.31f * s), 0.07f * s,
                          0.07f * s),
        brush, w, style);
    // The filled clip straddles the board's top edge: it runs from cy - 7.68 to cy - 3.6 while the
    // edge lies at cy - 5.76.
    FillRounded(t, D2D1::RectF(cx - 0.11f * s, cy - 0.32f * s, cx + 0.11f * s, cy - 0.15f * s), 0.05f * s, brush);
    Line(t, cx - 0.12f * s, cy, cx + 0.12f * s, cy, brush, 0.85f * w, style);
    Line(t, cx - 0.12f * s, cy + 0.14f * s, cx + 0.05f * s, cy + 0.14f * s, brush, 0.85f * w, style);
}

// Built from separate strokes, so when the path for the can's body cannot be made, the lid, handle
// and ribs still appear. As with the paste icon, the caller guarantees a brush.
void DrawClearIcon(IslandRenderer& r, float cx, float cy, ID2D1Brush* brush, ID2D1StrokeStyle* style) {
    ID2D1RenderTarget* t = r.Target();
    const float s = 24, w = std::max(0.075f * s, 1.2f);
    Line(t, cx - 0.31f * s, cy - 0.17f * s, cx + 0.31f * s, cy - 0.17f * s, brush, w, style);
    t->DrawRoundedRectangle(
        D2D1::RoundedRect(D2D1::RectF(cx - 0.11f * s, cy - 0.30f * s, cx + 0.11f * s, cy - 0.17f * s), 0.04f * s,
                          0.04f * s),
        brush, w, style);
    ComPtr<ID2D1PathGeometry> can;
    if (r.Factory() && SUCCEEDED(r.Factory()->CreatePathGeometry(can.GetAddressOf()))) {
        ComPtr<ID2D1GeometrySink> sink;
        if (SUCCEEDED(can->Open(sink.GetAddressOf()))) {
            // The figure starts at the upper left, goes down, across and up again, and is ended
            // open, since the lid line above already closes the shape. The half width shrinks from
            // 5.52 at the top to 4.32 at the bottom.
            sink->BeginFigure(D2D1::Point2F(cx - 0.23f * s, cy - 0.07f * s), D2D1_FIGURE_BEGIN_HOLLOW);
            const D2D1_POINT_2F points[] = {D2D1::Point2F(cx - 0.18f * s, cy + 0.30f * s),
                                            D2D1::Point2F(cx + 0.18f * s, cy + 0.30f * s),
                                            D2D1::Point2F(cx + 0.23f * s, cy - 0.07f * s)};
            sink->AddLines(points, 3);
            sink->EndFigure(D2D1_FIGURE_END_OPEN);
            // A path geometry can be drawn only after its sink has been closed successfully, so a
            // failed Close leaves the body out.
            if (SUCCEEDED(sink->Close())) t->DrawGeometry(can.Get(), brush, w, style);
        }
    }
    Line(t, cx - 0.08f * s, cy + 0.03f * s, cx - 0.08f * s, cy + 0.20f * s, brush, 0.85f * w, style);
    Line(t, cx + 0.08f * s, cy + 0.03f * s, cx + 0.08f * s, cy + 0.20f * s, brush, 0.85f * w, style);
}

// Stands in for the rows when the tray has no items. The zone starts at the same 46 units below
// the page top as the first row would.
void DrawEmptyZone(IslandRenderer& r, const D2D1_RECT_F& rect) {
    ID2D1RenderTarget* t = r.Target();
    const D2D1_RECT_F zone = D2D1::RectF(rect.left + 26, rect.top + 46, rect.right - 26, rect.bottom - 16);
    ComPtr<ID2D1StrokeStyle> dashed;
    if (r.Factory()) {
        const D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_ROUND,
                                             D2D1_LINE_JOIN_MITER, 10.0f, D2D1_DASH_STYLE_DASH, 0.0f};
        r.Factory()->CreateStrokeStyle(p, nullptr, 0, dashed.GetAddressOf());
    }
    const IslandColor divider = r.page.divider;
    // Without the dashed style the outline is left out altogether, because a null style would draw
    // it as a solid frame. The divider colour is strengthened by 1.6 and capped at 1, so 0.1
    // becomes 0.16.
    if (ID2D1SolidColorBrush* b = r.SolidBrush(WithAlpha(divider, divider.a * 1.6f)); b && dashed)
        t->DrawRoundedRectangle(D2D1::RoundedRect(zone, 12, 12), b, 1.4f, dashed.Get());
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    SetOpacity(secondary, 0.8f);
    IDWriteTextFormat* value = r.Format(PageValueFormat);
    // Alignment is state of the format object, so it is centred for this one text and put back to
    // leading right after.
    if (value) value->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    Text(r, TranslateText(L"Drag files here"), value, zone, secondary);
    if (value) value->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    // The page returns straight after this function and does not reach its own closing resets, so
    // the secondary brush gets its resting opacity here.
    SetOpacity(secondary, 0.75f);
}
}  // namespace

// A disabled arrow ignores the pointer: it gets neither the disc nor the accent colour.
void DrawTrayPagerArrow(IslandRenderer& r, D2D1_POINT_2F c, int direction, bool enabled, bool hovered) {
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    const float content = r.page.contentOpacity;
    if (enabled && hovered)
        if (ID2D1SolidColorBrush* b = r.SolidBrush(WithAlpha(r.page.accent, content * 0.2f)))
            t->FillEllipse(D2D1::Ellipse(c, 9, 9), b);
    // The state picks the colour first and the page's fade is multiplied in afterwards, so a
    // disabled arrow at half content opacity ends at 0.3 * 0.5 = 0.15.
    IslandColor colour = !enabled ? WithAlpha(r.page.foreground, 0.3f) : hovered ? r.page.accent : r.page.foreground;
    colour.a = Clamp01(colour.a * content);
    ID2D1SolidColorBrush* b = r.SolidBrush(colour);
    ID2D1StrokeStyle* style = r.RoundStrokeStyle();
    if (!b) return;
    // The sign of d decides which side the tip is on: for -1 both strokes meet 2.376 left of the
    // centre, for +1 the same distance right of it.
    const float d = float(direction) * 3.96f * 0.6f;
    Line(t, c.x - d, c.y - 5.148f, c.x + d, c.y, b, 1.62f, style);
    Line(t, c.x + d, c.y, c.x - d, c.y + 5.148f, b, 1.62f, style);
}

// Draws from the header downwards and leaves after the empty zone when there are no items. Formats
// and role brushes are changed along the way, so each section restores what a later one relies on.
void DrawFileTrayPage(IslandRenderer& r, const FrameSnapshot& live, const D2D1_RECT_F& rect,
                      const IslandSettings& settings) {
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const float content = r.page.contentOpacity;
    const std::vector<TrayItem>& items = live.fileTray;
    const int n = int(items.size());
    // Each atomic is read once, so the whole frame works with one value even if the pointer moves
    // meanwhile. In hoverControl, -2 is clear, -3 paste, -4 and -5 the left and right arrows, and
    // 0 upwards the cross of that row.
    const int hoverControl = TrayHoverControl, hoverRow = TrayHoverRow, firstVisible = TrayFirstVisible;
    const bool pager = settings.fileTrayPager, scrollbar = settings.fileTrayScroll;
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    IDWriteTextFormat* caption = r.Format(PageCaptionFormat);
    IDWriteTextFormat* label = r.Format(PageLabelFormat);

    SetOpacity(primary, 0.96f);
    if (label) {
        label->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        Text(r, TranslateText(L"File Tray"), label, D2D1::RectF(L + 26, T + 18, R - 26, T + 38), primary);
        label->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }
    const float cy = T + 28;
    const float clearX = R - 38, pasteX = R - 66;
    // Paging moves within windows of three items, so with three or fewer there is nowhere to go.
    const bool pagerShown = pager && n >= 4;

    if (n > 0 && caption) {
        caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
        caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);  // on the title's line
        SetOpacity(secondary, 0.75f);
        const std::wstring count = TrayCountText(size_t(n), TranslateText(L"item"), TranslateText(L"items"));
        // The right edge gives way to what follows: the left arrow's disc begins at R - 156 and,
        // without a pager, the paste button's backing at R - 78.
        Text(r, count, caption, D2D1::RectF(L + 26, T + 18, pagerShown ? R - 164 : R - 86, T + 38), secondary);
        caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    }

    ComPtr<ID2D1StrokeStyle> round = RoundStyle(r);
    {
        const bool hovered = hoverControl == -3;
        if (hovered)
            FillRounded(t, D2D1::RectF(R - 78, T + 16, R - 54, T + 40), 7.68f,
                        r.SolidBrush(WithAlpha(r.page.accent, content * 0.2f)));
        IslandColor icon = hovered ? r.page.accent : r.page.foreground;
        icon.a = Clamp01(icon.a * content);
        if (ID2D1SolidColorBrush* b = r.SolidBrush(icon)) DrawPasteIcon(r, pasteX, cy, b, round.Get());
    }
    {
        // With an empty tray the button shows no hover and its icon is dimmed to 0.35, as there is
        // nothing to clear.
        const bool hovered = hoverControl == -2 && n > 0;
        if (hovered)
            FillRounded(t, D2D1::RectF(R - 50, T + 16, R - 26, T + 40), 7.68f,
                        r.SolidBrush(WithAlpha(kAlertRed, content * 0.2f)));
        IslandColor icon = n == 0 ? WithAlpha(r.page.foreground, 0.35f) : hovered ? kAlertRed : r.page.foreground;
        icon.a = Clamp01(icon.a * content);
        if (ID2D1SolidColorBrush* b = r.SolidBrush(icon)) DrawClearIcon(r, clearX, cy, b, round.Get());
    }

    // The stored position can lie past the end once items have gone, so it is clamped for drawing:
    // position 6 with 5 items gives 2.
    const int first = TrayFirstShown(firstVisible, n);
    if (pagerShown) {
        DrawTrayPagerArrow(r, D2D1::Point2F(R - 147, cy), -1, first > 0, hoverControl == -4);
        // The last window starts at n - 3, so with 5 items the right arrow is disabled once first
        // is 2.
        DrawTrayPagerArrow(r, D2D1::Point2F(R - 95, cy), 1, first < n - 3, hoverControl == -5);
        if (caption) {
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            SetOpacity(primary, 0.9f);
            // Takes the unclamped position because TrayPagerLabel clamps it itself. The box fills
            // exactly the gap between the two arrow discs, R - 138 to R - 104.
            Text(r, TrayPagerLabel(firstVisible, n), caption, D2D1::RectF(R - 138, T + 19, R - 104, T + 37), primary,
                 true);
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
            SetOpacity(primary, 0.96f);
        }
    }

    if (n == 0) {
        DrawEmptyZone(r, rect);
        return;
    }

    const int visible = TrayVisibleRows(T, B);
    // Maps each drawn row to an index in the list, newest on top. From here on, row means the
    // place on the page, which is what both hover values are compared with, and rows[i] the item.
    const std::vector<int> rows = TrayRowItems(n, firstVisible, visible);
    IDWriteTextFormat* iconFormat = r.Format(PageIconFormat);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TrayItem& item = items[size_t(rows[i])];
        // A row is 30 high with a gap of 6, the same 36 step that TrayVisibleRows divides by.
        const float y = T + 46 + 36 * float(i);
        const int row = int(i);
        ID2D1SolidColorBrush* tile = row == hoverRow ? r.page.hoveredCardBrush : r.page.cardBrush;
        FillRounded(t, D2D1::RectF(L + 26, y, R - 26, y + 30), 9, tile);

        const D2D1_RECT_F iconBox = D2D1::RectF(L + 34, y + 6, L + 52, y + 24);
        if (item.icon) {
            // The bitmap slot is keyed by the path, not the row, so paging does not hand an item
            // another one's slot.
            r.DrawPixels(item.icon.get(), iconBox, r.page.bitmaps[L"tray:" + item.path], 0.98f);
        } else if (iconFormat && r.page.glyphBrush) {
            // A text item is recognised before the folder flag is looked at; what remains is an
            // ordinary file.
            const wchar_t glyph = item.kind == 1 ? L'\uE8D2' : item.folder ? L'\uE8B7' : L'\uE7C3';
            r.page.glyphBrush->SetOpacity(0.85f);
            Text(r, std::wstring(1, glyph), iconFormat, iconBox, r.page.glyphBrush);
            r.page.glyphBrush->SetOpacity(1.0f);
        }

        const D2D1_POINT_2F x = D2D1::Point2F(R - 42, y + 15);
        IslandColor cross;
        // Row numbers start at 0 and the header buttons are negative, so the two cannot be
        // confused.
        if (hoverControl == row) {
            if (ID2D1SolidColorBrush* disc = r.SolidBrush(WithAlpha(kAlertRed, content * 0.22f)))
                t->FillEllipse(D2D1::Ellipse(x, 9, 9), disc);
            cross = kAlertRed;
        } else {
            cross = WithAlpha(r.page.foreground, row == hoverRow ? 0.85f : 0.55f);
        }
        cross.a = Clamp01(cross.a * content);
        if (ID2D1SolidColorBrush* b = r.SolidBrush(cross)) {
            Line(t, x.x - 3.96f, x.y - 3.96f, x.x + 3.96f, x.y + 3.96f, b, 1.53f, round.Get());
            Line(t, x.x + 3.96f, x.y - 3.96f, x.x - 3.96f, x.y + 3.96f, b, 1.53f, round.Get());
        }

        if (caption) {
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            SetOpacity(primary, 0.94f);
            // The columns are kept apart by fixed edges: the name ends at R - 125, the size or
            // length spans R - 121 to R - 55, and the cross's disc starts at R - 51.
            Text(r, item.label, caption, D2D1::RectF(L + 58, y, R - 125, y + 30), primary, true);
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
            SetOpacity(secondary, 0.7f);
            Text(r, TrayInfoText(item), caption, D2D1::RectF(R - 121, y, R - 55, y + 30), secondary);
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        }
    }

    if (n >= 4 && scrollbar) {
        // At least one row is assumed, matching TrayRowItems, which yields one even on a page too
        // short for it.
        const int v = std::max(1, visible);
        const float H = 30.0f * float(v) + 6.0f * float(v - 1);
        FillRounded(t, D2D1::RectF(R - 21, T + 46, R - 18, T + 46 + H), 1.5f, r.SolidBrush(r.page.track));
        // With 3 visible rows H is 102, so 6 items give a thumb of 51. The minimum of 14 keeps it
        // visible in a long list.
        const float h = std::max(float(v) * H / float(n), 14.0f);
        // The free travel H - h is shared over n - 3 steps, which is at least 1 here because n is
        // 4 or more. With 6 items, first 3 puts the thumb at the very bottom.
        const float top = T + 46 + (H - h) * float(first) / float(n - 3);
        FillRounded(t, D2D1::RectF(R - 21, top, R - 18, top + h), 1.5f,
                    r.SolidBrush(WithAlpha(r.page.accent, content * 0.8f)));
    }
    // The rows leave 0.94 and 0.7 on the shared role brushes, so the resting values are set again.
    SetOpacity(primary, 0.96f);
    SetOpacity(secondary, 0.75f);
}
