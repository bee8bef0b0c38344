#pragma once
// Two thin painting contexts over a Direct2D render target for the dock's panels: glyphs
// stroked from arcs and polylines, and text in single lines, icon-font glyphs and wrapped,
// trimmed blocks. Graphics failures draw nothing and return normally.
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vm {

// The asked family when installed, else the first installed of the usual UI fonts (the
// Segoe families are missing under Wine, and a missing family draws nothing).
std::wstring installed_family(IDWriteFactory* dwrite, const std::wstring& wanted);

struct PainterPoint {
    float x = 0, y = 0;
};

// Start and end of an arc whose angles run clockwise from twelve o'clock (unscaled).
struct ArcEnds {
    PainterPoint start, end;
};
ArcEnds arc_ends(float cx, float cy, float radius, float start_deg, float end_deg);

// One segment of a glyph figure: a line to `end`, or a cubic Bézier through c1 and c2 to it.
struct GlyphSegment {
    PainterPoint end;
    bool curve = false;
    PainterPoint c1{}, c2{};
};

class GlyphPainter {
public:
    GlyphPainter(ID2D1RenderTarget* target, ID2D1Factory* factory, float scale, PainterPoint offset);
    void set_colour(float r, float g, float b, float a) { colour_ = {r, g, b, a}; }
    void stroke_arc(float cx, float cy, float radius, float start_deg, float end_deg, float opacity);
    void stroke_polyline(const std::vector<PainterPoint>& points, float width = 2.0f);
    // A figure from start through the segments; filled when fill_opacity > 0, stroked when
    // stroke_width > 0 (in units).
    void draw_figure(PainterPoint start, const std::vector<GlyphSegment>& segments, bool closed,
                     float fill_opacity, float stroke_width);
    void fill_circle(float cx, float cy, float radius, float opacity);
    void stroke_rounded_rect(float left, float top, float right, float bottom, float radius,
                             float width);

private:
    D2D1_POINT_2F map(PainterPoint p) const;
    ID2D1RenderTarget* target_;
    Microsoft::WRL::ComPtr<ID2D1Factory> factory_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush_;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> stroke_;
    D2D1_COLOR_F colour_{1, 1, 1, 1};
    float scale_;
    PainterPoint offset_;
};

// Text layouts kept from one frame to the next, so that a text is laid out once per change of
// its text or its box, never per frame; a layout no frame drew since the last call to
// next_frame goes at the next.
class TextLayoutCache {
public:
    // font slot, text, size, box width and height, weight, alignment, wrapped and trimmed
    using Key = std::tuple<int, std::string, float, float, float, int, int, bool>;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> find(const Key& key);
    void put(Key key, Microsoft::WRL::ComPtr<IDWriteTextLayout> layout);
    void next_frame();
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    std::size_t made() const { return made_; }  // layouts put since the cache was made

private:
    struct Entry {
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        unsigned frame = 0;
    };
    std::map<Key, Entry> entries_;
    unsigned frame_ = 0;
    std::size_t made_ = 0;
};

class TextPainter {
public:
    // families[0] the text font, families[1] the icon font. With a cache, layouts are kept in
    // it; without, each draw lays its text out.
    TextPainter(IDWriteFactory* dwrite, ID2D1RenderTarget* target, std::wstring text_family,
                std::wstring icon_family, TextLayoutCache* cache = nullptr);
    Microsoft::WRL::ComPtr<IDWriteTextFormat> create_text_format(int slot, float size,
                                                                 DWRITE_FONT_WEIGHT weight,
                                                                 DWRITE_TEXT_ALIGNMENT align);
    void draw_text_line(std::string_view text, const D2D1_RECT_F& rect, float size,
                        DWRITE_FONT_WEIGHT weight, DWRITE_TEXT_ALIGNMENT align,
                        const D2D1_COLOR_F& colour);
    void draw_icon_glyph(std::string_view glyph, float cx, float cy, float size,
                         const D2D1_COLOR_F& colour);
    void draw_text_trimmed(std::string_view text, const D2D1_RECT_F& rect, float size,
                           const D2D1_COLOR_F& colour);

private:
    Microsoft::WRL::ComPtr<IDWriteFactory> dwrite_;
    ID2D1RenderTarget* target_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush_;
    std::wstring families_[2];
    TextLayoutCache* cache_;

    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout(TextLayoutCache::Key key, IDWriteTextFormat* format);
};

}  // namespace vm
