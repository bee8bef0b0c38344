// The quick-lookup panel (input field, suggestion rows, result card) and the song
// recognition view. The caret's place comes from CaretX, which measures clusters where the
// platform refuses hit tests.
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "settings/translate.h"
#include "views/page_frame.h"
#include "views/view_context.h"
#include "views/view_rules.h"

namespace {

// Draws the quick-lookup panel and the song recognition view. DrawLookupView works out how far the
// panel has opened, clips to its shape, draws the input field and then picks the body by the
// lookup phase: suggestion rows at 0, a result card at 2, a status line otherwise.
// DrawSongRecognitionView chooses its tile picture, captions and progress bar by the song state in
// the same way. Both paint with brushes and text formats that the renderer shares, so opacity and
// alignment are set before a draw, and later code relies on the resting values being put back.
ID2D1SolidColorBrush* Primary(const ViewContext& v) { return v.r.Roles().primary.Get(); }
ID2D1SolidColorBrush* Secondary(const ViewContext& v) { return v.r.Roles().secondary.Get(); }
ID2D1SolidColorBrush* Accent(const ViewContext& v) { return v.r.Roles().accent.Get(); }

// A missing layout or brush skips the draw, so callers can pass on what they got without checking
// it.
void DrawLayout(const ViewContext& v, IDWriteTextLayout* layout, float x, float y, ID2D1Brush* brush) {
    if (layout && brush) v.target()->DrawTextLayout(D2D1::Point2F(x, y), layout, brush);
}

// A trimmed single line drawn at (x, middle - height / 2); returns its width.
float LineAt(const ViewContext& v, const std::wstring& text, TextFormatId id, float width, float x, float middle,
             ID2D1Brush* brush) {
    // Zeroed so that the position and the returned width are defined even if no metrics get
    // written.
    DWRITE_TEXT_METRICS m{};
    ComPtr<IDWriteTextLayout> layout = v.r.LineLayout(text, v.r.Format(id), width, &m, true);
    DrawLayout(v, layout.Get(), x, middle - m.height / 2, brush);
    return m.width;
}

// The field spans T + 12 to T + 48, and its icon, key cap, text and caret are all centred on the
// middle line at T + 30.
void DrawInputField(const ViewContext& v) {
    const float L = v.L, T = v.T, R = v.R;
    if (ID2D1SolidColorBrush* tile = v.r.Roles().tile.Get()) {
        v.target()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(L + 16, T + 12, R - 16, T + 48), 12, 12), tile);
    }
    const float yf = T + 30;
    SetOpacity(Accent(v), 0.95f);
    DrawLookupIcon(v.r, D2D1::Point2F(L + 35, yf), 16, LookupIconKind::Search, Accent(v));
    SetOpacity(Accent(v), 1.0f);
    const D2D1_RECT_F cap = D2D1::RectF(R - 60, yf - 10, R - 28, yf + 10);
    if (ID2D1SolidColorBrush* divider = v.r.SolidBrush(v.r.palette.dividerColor)) {
        v.target()->FillRoundedRectangle(D2D1::RoundedRect(cap, 6, 6), divider);
    }
    SetOpacity(Secondary(v), 0.75f);
    const std::wstring& typed = v.input.text;
    // The key cap shows what a key press would do: the Enter sign once something is typed, "Esc"
    // while the field is empty.
    if (!typed.empty()) {
        DrawLookupIcon(v.r, D2D1::Point2F((cap.left + cap.right) / 2, yf), 12, LookupIconKind::Enter, Secondary(v));
    } else if (IDWriteTextFormat* small = v.r.Format(TextFormatId::Small)) {
        small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        DrawTextIn(v, L"Esc", TextFormatId::Small, cap, Secondary(v));
        // The small format is shared, so centring left on would shift the next text drawn with it.
        small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    }
    // The text area scrolls so that the caret stays 6 units inside its right end.
    const float xa = L + 54;
    const D2D1_RECT_F area = D2D1::RectF(xa, T + 12, R - 70, T + 48);
    // This clip must be popped at the end, so nothing in between may return early.
    v.target()->PushAxisAlignedClip(area, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // Both stay 0 for an empty field, which puts the caret at xa + 1, just before the placeholder
    // text at xa + 6.
    float caretX = 0, scroll = 0;
    if (!typed.empty()) {
        DWRITE_TEXT_METRICS m{};
        ComPtr<IDWriteTextLayout> layout = v.r.LineLayout(typed, v.r.Format(TextFormatId::Label), 4096, &m, false);
        // The caret index is limited to the text length, so an index past the end lands after the
        // last character.
        caretX = v.r.CaretX(layout.Get(), std::min<unsigned>(v.input.caret, unsigned(typed.size())));
        // In an area 200 wide the room is 194: a caret at 250 scrolls the text left by 56, and one
        // at 100 leaves it unscrolled. The floor of 8 keeps the room positive in a very narrow
        // panel.
        const float room = std::max(R - 70 - xa, 8.0f) - 6;
        scroll = caretX > room ? caretX - room : 0;
        const float origin = xa - scroll;
        if (v.input.selectAll) {
            const IslandColor b = v.r.palette.bloomColor;
            if (ID2D1SolidColorBrush* hl = v.r.SolidBrush({b.r, b.g, b.b, 0.32f})) {
                // Uses the width with trailing whitespace, since the plain width would leave
                // selected spaces at the end without a highlight.
                v.target()->FillRoundedRectangle(
                    D2D1::RoundedRect(D2D1::RectF(origin - 2, yf - 10, origin + m.widthIncludingTrailingWhitespace + 2, yf + 10), 4, 4), hl);
            }
        }
        SetOpacity(Primary(v), 0.98f);
        DrawLayout(v, layout.Get(), origin, yf - m.height / 2, Primary(v));
    } else {
        DWRITE_TEXT_METRICS m{};
        ComPtr<IDWriteTextLayout> layout =
            v.r.LineLayout(TranslateText(L"Search a word or phrase"), v.r.Format(TextFormatId::Label), 4096, &m, false);
        SetOpacity(Secondary(v), 0.5f);
        DrawLayout(v, layout.Get(), xa + 6, yf - m.height / 2, Secondary(v));
    }
    // The caret is lit for the first 0.55 of each second since caretBlinkStart: 2.3 s after it the
    // caret shows, at 2.7 s it does not. A full selection hides it.
    if (!v.input.selectAll && std::fmod(std::max(v.now - v.input.caretBlinkStart, 0.0), 1.0) < 0.55 && Accent(v)) {
        const float x = xa + 1 + caretX - scroll;
        Accent(v)->SetOpacity(0.95f);
        v.target()->DrawLine(D2D1::Point2F(x, yf - 9), D2D1::Point2F(x, yf + 9), Accent(v), 1.6f, v.r.RoundStrokeStyle());
        Accent(v)->SetOpacity(1.0f);
    }
    v.target()->PopAxisAlignedClip();
    SetOpacity(Secondary(v), 0.75f);
}

void DrawResult(const ViewContext& v, float x0, float x1, float y0) {
    const LookupState& lk = v.live.lookup;
    const float t = std::clamp(v.s.textScale, 0.7f, 1.6f);
    const float hw = 20 * std::max(t, 1.0f);
    SetOpacity(Primary(v), 0.97f);
    DrawTextIn(v, lk.title, TextFormatId::Label, D2D1::RectF(x0, y0, x1 - 80, y0 + hw), Primary(v));
    if (!lk.source.empty()) {
        if (IDWriteTextFormat* small = v.r.Format(TextFormatId::Small)) {
            small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
            SetOpacity(Accent(v), 0.9f);
            DrawTextIn(v, lk.source, TextFormatId::Small, D2D1::RectF(x1 - 74, y0 + 3, x1, y0 + hw), Accent(v));
            small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            SetOpacity(Accent(v), 1.0f);
        }
    }
    // The card's base moves down when there is a subtitle: at scale 1 it is y0 + 22 without one
    // and y0 + 35 with one.
    float yc = y0 + hw + 2;
    if (!lk.subtitle.empty()) {
        SetOpacity(Secondary(v), 0.78f);
        DrawTextIn(v, lk.subtitle, TextFormatId::Small, D2D1::RectF(x0, y0 + hw - 2, x1, y0 + hw + 15 * std::max(t, 1.0f) - 2), Secondary(v));
        yc = y0 + hw + 15 * std::max(t, 1.0f);
    }
    const IslandRenderer::LookupCardLayout& card = v.r.LookupCardTexts(lk.definition, lk.example, v.s);
    // A definition 40 high and an example 20 high give 40 + 20 + 5 = 65. The wash adds 18 for
    // margins of 9 above and below the texts, so it is 83 high.
    float D = card.definitionHeight;
    if (!card.example.empty()) D += card.exampleHeight + 5;
    if (ID2D1SolidColorBrush* wash = v.r.Roles().wash.Get()) {
        v.target()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, yc + 6, x1, yc + 6 + D + 18), 10, 10), wash);
    }
    // The card's texts are laid out once per answer and box.
    auto draw = [&](const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect, ID2D1SolidColorBrush* brush) {
        v.r.DrawTextBox(text, format, rect, brush, false);
    };
    SetOpacity(Primary(v), 0.92f);
    draw(card.definition, v.r.CardDefinitionFormat(), D2D1::RectF(x0 + 9, yc + 15, x1 - 9, yc + 15 + card.definitionHeight + 2), Primary(v));
    if (!card.example.empty()) {
        // Uses the same gap of 5 that was added to D; changing one without the other would break
        // the card's lower margin.
        const float ye = yc + 15 + card.definitionHeight + 5;
        SetOpacity(Secondary(v), 0.7f);
        draw(card.example, v.r.CardExampleFormat(), D2D1::RectF(x0 + 9, ye, x1 - 9, ye + card.exampleHeight + 2), Secondary(v));
    }
}

// Draws the suggestions, or a hint line when there are none. The rows are built from the same
// inputs as in DrawLookupView, which sizes the panel by their count, so the two calls must stay
// alike.
void DrawRows(const ViewContext& v, float x0, float x1, float y0) {
    const std::vector<LookupSuggestion> rows = BuildLookupSuggestions(v.live.recentLookups, v.input);
    if (rows.empty()) {
        DWRITE_TEXT_METRICS m{};
        ComPtr<IDWriteTextLayout> layout = v.r.LineLayout(TranslateText(L"Type a word or phrase, then press Enter"),
                                                              v.r.Format(TextFormatId::Small), x1 - x0 - 8, &m, true);
        SetOpacity(Secondary(v), 0.6f);
        DrawLayout(v, layout.Get(), x0 + 4, y0 + (30 - m.height) / 2, Secondary(v));
        SetOpacity(Secondary(v), 0.75f);
        return;
    }
    float start = y0;
    if (GetLookupQuery(v.input).empty()) {
        if (IDWriteTextFormat* small = v.r.Format(TextFormatId::Small)) {
            SetOpacity(Secondary(v), 0.55f);
            small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            const D2D1_RECT_F header = D2D1::RectF(x0 + 4, y0, x1 - 4, y0 + 18);
            DrawTextIn(v, TranslateText(L"Recent"), TextFormatId::Small, header, Secondary(v));
            // "Clear" shares the header's box, aligned to its right end, and appears only when at
            // least one row is a recent lookup.
            const bool anyRecent = std::any_of(rows.begin(), rows.end(), [](const LookupSuggestion& r) {
                return r.kind == LookupSuggestionKind::Recent;
            });
            if (anyRecent) {
                small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
                DrawTextIn(v, TranslateText(L"Clear"), TextFormatId::Small, header, Secondary(v));
            }
            small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        }
        // Added even when the small format is missing, so the rows keep their place whether or not
        // the header could be drawn.
        start += 18;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const LookupSuggestion& row = rows[i];
        // Rows are 32 high with a gap of 3. Under the header, row 2 starts at y0 + 18 + 70 = y0 +
        // 88.
        const float y = start + 35 * float(i);
        // An index outside the list, such as -1, selects no row.
        const bool selected = int(i) == v.input.selectedRow;
        if (selected) {
            if (ID2D1SolidColorBrush* wash = v.r.Roles().wash.Get()) {
                v.target()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y, x1, y + 32), 10, 10), wash);
            }
        }
        // A selected row keeps 34 units free at its right end for the Enter sign centred at x1 -
        // 17.
        const float e = selected ? 34.0f : 10.0f;
        const bool recent = row.kind == LookupSuggestionKind::Recent;
        ID2D1SolidColorBrush* iconBrush = recent ? Secondary(v) : Accent(v);
        SetOpacity(iconBrush, recent ? 0.7f : 0.92f);
        const LookupIconKind icon = row.kind == LookupSuggestionKind::Query ? LookupIconKind::Search
                                    : row.kind == LookupSuggestionKind::Clipboard ? LookupIconKind::Clipboard
                                                                                  : LookupIconKind::Recent;
        DrawLookupIcon(v.r, D2D1::Point2F(x0 + 17, y + 16), 14, icon, iconBrush);
        // Puts back the resting opacity of whichever brush was used: 0.75 for the secondary one, 1
        // for the accent.
        SetOpacity(iconBrush, recent ? 0.75f : 1.0f);
        const std::wstring text = row.kind == LookupSuggestionKind::Query
                                      ? std::wstring(TranslateText(L"Look up")) + L" \u201C" + row.query + L"\u201D"
                                      : row.text;
        const float room = std::max(x1 - e - (x0 + 34), 10.0f);
        DWRITE_TEXT_METRICS full{};
        // Only the metrics are wanted here: the very wide box gives the text's natural width
        // before it is fitted to the row.
        v.r.LineLayout(text, v.r.Format(TextFormatId::Label), 4096, &full, false);
        // Text with a hint may take at most 62% of the room. With a room of 300 and text 250 wide
        // it gets 186, which leaves 300 - 186 - 10 = 104 for the hint.
        const float wt = std::min(room * (row.hint.empty() ? 1.0f : 0.62f), full.width);
        SetOpacity(Primary(v), 0.96f);
        // The extra half unit keeps rounding from trimming text that just fits.
        LineAt(v, text, TextFormatId::Label, wt + 0.5f, x0 + 34, y + 16, Primary(v));
        if (!row.hint.empty()) {
            const float d = x1 - e - (x0 + 34 + wt + 10);
            // A hint with 40 units or less would be trimmed to almost nothing, so it is left out.
            if (d > 40) {
                const bool clip = row.kind == LookupSuggestionKind::Clipboard;
                ID2D1SolidColorBrush* hintBrush = clip ? Accent(v) : Secondary(v);
                SetOpacity(hintBrush, clip ? 0.85f : 0.62f);
                LineAt(v, row.hint, TextFormatId::Small, d, x0 + 34 + wt + 10, y + 16, hintBrush);
                SetOpacity(hintBrush, clip ? 1.0f : 0.75f);
            }
        }
        if (selected) {
            SetOpacity(Secondary(v), 0.8f);
            DrawLookupIcon(v.r, D2D1::Point2F(x1 - 17, y + 16), 12, LookupIconKind::Enter, Secondary(v));
            SetOpacity(Secondary(v), 0.75f);
        }
    }
    SetOpacity(Primary(v), 0.96f);
}

}  // namespace

// Draws an icon from strokes placed as fractions of its size z around the centre c, so one set of
// numbers serves all sizes. Opacity is left to the caller, who must set it on the brush first.
void DrawLookupIcon(IslandRenderer& r, D2D1_POINT_2F c, float z, LookupIconKind kind, ID2D1Brush* brush) {
    ID2D1RenderTarget* t = r.Target();
    if (!t || !brush) return;
    // The floor keeps small icons readable: size 16 gets a stroke of 1.6, while size 12 gets 1.3
    // instead of 1.2.
    const float b = std::max(0.1f * z, 1.3f);
    ID2D1StrokeStyle* round = r.RoundStrokeStyle();
    const float x = c.x, y = c.y;
    auto line = [&](float x0, float y0, float x1, float y1, float w) {
        t->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), brush, w, round);
    };
    switch (kind) {
        case LookupIconKind::Search: {
            const float ox = x - 0.08f * z, oy = y - 0.08f * z;
            t->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(ox, oy), 0.3f * z, 0.3f * z), brush, b, round);
            // The handle starts on the lens ring: 0.216 along both axes is a distance of about
            // 0.305, close to the ring's radius of 0.3.
            line(ox + 0.216f * z, oy + 0.216f * z, x + 0.4f * z, y + 0.4f * z, b);
            break;
        }
        case LookupIconKind::Recent:
            t->DrawEllipse(D2D1::Ellipse(c, 0.4f * z, 0.4f * z), brush, b, round);
            line(x, y - 0.22f * z, x, y, b);
            line(x, y, x + 0.17f * z, y + 0.1f * z, b);
            break;
        case LookupIconKind::Clipboard:
            t->DrawRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x - 0.3f * z, y - 0.28f * z, x + 0.3f * z, y + 0.4f * z),
                                                      0.08f * z, 0.08f * z), brush, b, round);
            // The filled tab reaches from -0.4 to -0.2 and so overlaps the board's top edge at
            // -0.28.
            t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x - 0.13f * z, y - 0.4f * z, x + 0.13f * z, y - 0.2f * z),
                                                      0.05f * z, 0.05f * z), brush);
            line(x - 0.14f * z, y + 0.06f * z, x + 0.14f * z, y + 0.06f * z, 0.85f * b);
            line(x - 0.14f * z, y + 0.22f * z, x + 0.05f * z, y + 0.22f * z, 0.85f * b);
            break;
        case LookupIconKind::Enter:
            // The Enter arrow runs down and then left; the last two strokes form its head and meet
            // at the left tip.
            line(x + 0.34f * z, y - 0.28f * z, x + 0.34f * z, y + 0.08f * z, b);
            line(x + 0.34f * z, y + 0.08f * z, x - 0.36f * z, y + 0.08f * z, b);
            line(x - 0.36f * z, y + 0.08f * z, x - 0.14f * z, y - 0.12f * z, b);
            line(x - 0.36f * z, y + 0.08f * z, x - 0.14f * z, y + 0.28f * z, b);
            break;
    }
}

void DrawLookupView(const ViewContext& v) {
    // Published before the early return below, so the geometry is current even while the panel is
    // still too low to show anything.
    PublishPillGeometry({v.L, v.T, v.R, v.B, v.s.scale, GetTickCount64()});
    const LookupState& lk = v.live.lookup;
    const std::vector<LookupSuggestion> rows = BuildLookupSuggestions(v.live.recentLookups, v.input);
    // The height the panel needs for its present content, as opposed to v.H, the height it has in
    // this frame.
    const float P = v.r.LookupPanelHeight(lk.phase, lk.definition, lk.example, lk.subtitle, v.s, int(rows.size()),
                                          GetLookupQuery(v.input).empty());
    // The content stays hidden up to 55% of the needed height and fades in over the rest. With P =
    // 200 nothing shows at 110, the ramp is half way at 155 and complete at 200.
    const float reveal = Smoothstep(std::clamp((v.H - 0.55f * P) / (0.45f * P), 0.0f, 1.0f));
    if (reveal <= 0.01f) return;
    const float radius = v.s.shapeNotch ? 16.0f : v.s.shapeW11 ? 8.0f : std::min(44.0f, v.H / 2);
    const D2D1_RECT_F content = D2D1::RectF(v.L, v.T, v.R, v.B);
    ComPtr<ID2D1Geometry> clip = v.r.ShapeGeometry(content, radius, v.s.shapeNotch);
    // The layer gives both the rounded clip and the fade. Without it a plain rectangular clip
    // takes over and the content is drawn at full strength.
    const bool layered = clip && v.r.PushLayer(content, clip.Get(), reveal);
    if (!layered) v.target()->PushAxisAlignedClip(content, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    DrawInputField(v);
    const float x0 = v.L + 16, x1 = v.R - 16, y0 = v.T + 58;
    if (lk.phase == 2) {
        DrawResult(v, x0, x1, y0);
    } else if (lk.phase != 0) {
        const std::wstring text = TranslateText(lk.phase == 1 ? L"Looking up..." : L"No result found");
        DWRITE_TEXT_METRICS m{};
        ComPtr<IDWriteTextLayout> layout = v.r.LineLayout(text, v.r.Format(TextFormatId::Label), x1 - x0 - 8, &m, true);
        SetOpacity(Secondary(v), 0.75f);
        DrawLayout(v, layout.Get(), x0 + 4, y0 + (30 - m.height) / 2, Secondary(v));
    } else {
        DrawRows(v, x0, x1, y0);
    }
    // Must undo the same kind of push as above, since layers and axis-aligned clips are popped by
    // different calls.
    if (layered) v.r.PopLayer();
    else v.target()->PopAxisAlignedClip();
    SetOpacity(Primary(v), 0.96f);
    SetOpacity(Secondary(v), 0.75f);
}

// Draws a square tile at the left and the text beside it. State 2 is a found song and 3 or above
// an error; 0 and 1 are the running states, each with its own bar under the status text.
void DrawSongRecognitionView(const ViewContext& v) {
    const SongRecognitionState& song = v.live.songRecognition;
    const D2D1_RECT_F tile = v.tile();
    const float S = v.tileSide(), rho = 0.3f * S;
    FillTile(v, tile, rho);
    const float xt = v.textLeft(), xr = v.R - 14;
    const float tcx = (tile.left + tile.right) / 2;
    const bool found = song.state == 2, error = song.state >= 3;
    if (found && song.coverArt && !song.coverArt->empty()) {
        // Reached only with usable cover art. A found song without it gets the glyph at 0.95, and
        // an error gets the same glyph dimmed to 0.5.
        DrawRoundedImage(v, song.coverArt.get(), tile, rho, v.r.Slot(BitmapSlotId::SongCover), 1);
    } else if (found || error) {
        DrawIconGlyph(v, 0xE8D6, tile, found ? 0.95f : 0.5f);
    } else if (ID2D1SolidColorBrush* accent = Accent(v)) {
        v.target()->PushAxisAlignedClip(tile, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        const float level = Clamp01(song.inputLevel);
        for (int k = 0; k < 3; ++k) {
            // Three rings run a third of a cycle apart, so one is always starting as another
            // fades. At q = 0.5 and full input level, a ring has radius 0.36 * S and opacity 0.45.
            const float q = float(std::fmod(double(k) / 3 + 0.85 * v.now, 1.0));
            accent->SetOpacity(Clamp01((1 - q) * (0.6f * level + 0.3f)));
            // The radius grows to 0.56 * S, more than half the side, which is why the clip to the
            // tile is needed.
            const float rr = (0.4f * q + 0.16f) * S;
            v.target()->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(tcx, v.cy), rr, rr), accent, 1.6f);
        }
        accent->SetOpacity(0.95f);
        const float dot = (0.06f * level + 0.14f) * S;
        v.target()->FillEllipse(D2D1::Ellipse(D2D1::Point2F(tcx, v.cy), dot, dot), accent);
        accent->SetOpacity(1.0f);
        v.target()->PopAxisAlignedClip();
    }
    IDWriteTextFormat* label = v.r.Format(TextFormatId::Label);
    IDWriteTextFormat* small = v.r.Format(TextFormatId::Small);
    if (found) {
        SetOpacity(Secondary(v), 0.5f);
        DrawTextIn(v, SongFoundCaption(song), TextFormatId::Small, D2D1::RectF(xt, v.cy - 27, xr, v.cy - 12), Secondary(v));
        SetOpacity(Primary(v), 0.96f);
        // The found title and the status text below use the same marquee slot; only one of them is
        // drawn in a frame.
        DrawMarqueeText(v.r, song.title, D2D1::RectF(xt, v.cy - 12, xr, v.cy + 6), label, Primary(v), v.now, 34,
                        v.r.Marquee(MarqueeSlotId::SongTitle));
        SetOpacity(Secondary(v), 0.8f);
        DrawMarqueeText(v.r, song.artist, D2D1::RectF(xt, v.cy + 6, xr, v.cy + 22), small, Secondary(v), v.now, 28,
                        v.r.Marquee(MarqueeSlotId::SongArtist));
    } else {
        SetOpacity(Secondary(v), 0.5f);
        DrawTextIn(v, SongCaption(song), TextFormatId::Small, D2D1::RectF(xt, v.cy - 18, xr, v.cy - 4), Secondary(v));
        SetOpacity(Primary(v), 0.95f);
        DrawMarqueeText(v.r, SongStatus(song, v.now), D2D1::RectF(xt, v.cy - 4, xr, v.cy + 12), label, Primary(v), v.now, 34,
                        v.r.Marquee(MarqueeSlotId::SongTitle));
        if (song.state == 0) {
            // Listening has a known length, so it gets a real fraction; state 1 has none and gets
            // a moving segment instead.
            DrawProgressTrack(v.r, D2D1::RectF(xt, v.cy + 15, xr, v.cy + 19), SongListenFraction(song, v.now), 2);
        } else if (song.state == 1) {
            const D2D1_RECT_F track = D2D1::RectF(xt, v.cy + 15, xr, v.cy + 19);
            FillTile(v, track, 2);
            const float ws = 0.32f * (xr - xt);
            // The segment enters from beyond the left end and leaves past the right one once a
            // second. On a track of 100 it is 32 wide, starts at xt - 32 and is at xt + 34 after
            // half a second.
            const float left = (xr - xt + ws) * float(std::fmod(v.now, 1.0)) + xt - ws;
            // Cuts the segment to the track. At the start of a cycle both ends fall on xt, and the
            // check below then draws nothing.
            const float a = std::max(left, xt), b = std::min(left + ws, xr);
            const IslandColor bloom = v.r.palette.bloomColor;
            if (b > a) {
                if (ID2D1SolidColorBrush* seg = v.r.SolidBrush({bloom.r, bloom.g, bloom.b, 0.95f})) {
                    v.target()->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(a, track.top, b, track.bottom), 2, 2), seg);
                }
            }
        }
    }
    // This view leaves the brushes at 0.9 and 0.58, while the lookup view leaves them at 0.96 and
    // 0.75.
    SetOpacity(Primary(v), 0.9f);
    SetOpacity(Secondary(v), 0.58f);
}
