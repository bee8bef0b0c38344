#pragma once
// What the pill's views share inside one frame: the content rectangle and its grid in layout
// units, the frame's records, and the small drawing steps several views repeat.
#include <string>

#include "island_kinds.h"
#include "settings/island_settings.h"
#include "state/live_state.h"
#include "state/lookup_input.h"
#include "render/island_renderer.h"

struct ViewContext {
    IslandRenderer& r;
    const IslandSettings& s;
    const FrameSnapshot& live;
    const LookupInputRecord& input;
    double now = 0;
    bool closing = false;  // the pill is closing toward nothing
    float pop = 1;         // the frame's pop scale
    float L = 0, T = 0, R = 0, B = 0, cx = 0, cy = 0, W = 0, H = 0;
    // The grid: the tile square and the text column.
    float tileSide() const { return H - 16; }
    D2D1_RECT_F tile() const {
        const float S = tileSide();
        return D2D1::RectF(L + 14, cy - S / 2, L + 14 + S, cy + S / 2);
    }
    float textLeft() const { return tile().right + 14; }
    ID2D1RenderTarget* target() const { return r.Target(); }
};

// Steps of the views.
void FillTile(const ViewContext& v, const D2D1_RECT_F& rect, float radius);
// One icon-font code point centred in `box`, primary text at 0.95 then 0.9; left out when no
// icon font is installed.
void DrawIconGlyph(const ViewContext& v, wchar_t code, const D2D1_RECT_F& box, float opacity = 0.95f);
void DrawTextIn(const ViewContext& v, const std::wstring& text, TextFormatId format, const D2D1_RECT_F& rect,
                ID2D1SolidColorBrush* brush, bool clip = true);
void FillCircle(const ViewContext& v, D2D1_POINT_2F centre, float radius, IslandColor colour);
void DrawRoundedImage(const ViewContext& v, const BitmapPixels* image, const D2D1_RECT_F& rect, float radius,
                      BitmapSlot& slot, float opacity);
void SetOpacity(ID2D1SolidColorBrush* brush, float opacity);

enum class LookupIconKind : int { Search = 0, Recent = 1, Clipboard = 2, Enter = 3 };
void DrawLookupIcon(IslandRenderer& r, D2D1_POINT_2F centre, float size, LookupIconKind kind, ID2D1Brush* brush);

// The views, each a step of the frame painter.
void DrawStatusView(const ViewContext& v, ActivityKind kind);
void DrawLookupView(const ViewContext& v);
void DrawSongRecognitionView(const ViewContext& v);
void DrawGameOverlay(const ViewContext& v);
// The remaining display time of a status activity as a thin line under the text column.
void DrawCountdownLine(const ViewContext& v, float x0, float x1, float y, float fraction);
