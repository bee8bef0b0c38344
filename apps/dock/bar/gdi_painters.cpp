/*
 * Turns unscaled glyph coordinates and UTF-8 text into Direct2D calls. The glyph methods build a
 * path geometry, passing points through one scale-and-offset step, close its sink, then set the
 * shared brush's colour just before drawing. The text methods describe a layout by a key, look it
 * up in the optional cache, and on a miss build a format and a layout from that key. Missing
 * targets, factories or brushes end a draw early. The cache relies on its owner calling next_frame
 * once per frame, since that call decides which layouts survive.
 */
#include "bar/gdi_painters.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace vm {

using Microsoft::WRL::ComPtr;

// Tries the wanted name first, then the fallbacks in list order. With no factory, no font
// collection or no match, the wanted name comes back unchanged, so the result is not proof that
// the font exists.
std::wstring installed_family(IDWriteFactory* f, const std::wstring& wanted) {
    if (!f) return wanted;
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(f->GetSystemFontCollection(fonts.GetAddressOf(), FALSE)) || !fonts) return wanted;
    const wchar_t* list[] = {wanted.c_str(), L"Segoe UI", L"Tahoma", L"Arial", L"DejaVu Sans",
                             L"Liberation Sans"};
    for (const wchar_t* name : list) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        // FindFamilyName can succeed without finding the family, so both the result code and
        // `exists` have to be checked.
        if (SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists) return name;
    }
    return wanted;
}

// Sine drives x and negated cosine drives y because angles start at the top and y grows downwards:
// 0 degrees gives (cx, cy - r) and 90 degrees gives (cx + r, cy).
ArcEnds arc_ends(float cx, float cy, float r, float start_deg, float end_deg) {
    constexpr float kRad = 3.14159265358979f / 180.0f;
    const float a = start_deg * kRad, b = end_deg * kRad;
    return {{cx + r * std::sin(a), cy - r * std::cos(a)}, {cx + r * std::sin(b), cy - r * std::cos(b)}};
}

// The target is kept as a plain pointer and must outlive the painter, while the factory is held by
// reference count. A brush that could not be created stays null, which the drawing methods test
// for.
GlyphPainter::GlyphPainter(ID2D1RenderTarget* target, ID2D1Factory* factory, float scale,
                           PainterPoint offset)
    : target_(target), factory_(factory), scale_(scale), offset_(offset) {
    if (target_) target_->CreateSolidColorBrush(colour_, brush_.GetAddressOf());
    if (factory_) {
        D2D1_STROKE_STYLE_PROPERTIES props = D2D1::StrokeStyleProperties(
            D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND);
        // If this fails stroke_ stays null, which DrawGeometry accepts as the default stroke, so
        // lines still appear but without round caps and joins.
        factory_->CreateStrokeStyle(props, nullptr, 0, stroke_.GetAddressOf());
    }
}

// Scales first and then adds the offset, so the offset is in target units. With scale 2 and offset
// (10, 0), the point (3, 4) lands on (16, 8).
D2D1_POINT_2F GlyphPainter::map(PainterPoint p) const {
    return D2D1::Point2F(p.x * scale_ + offset_.x, p.y * scale_ + offset_.y);
}

void GlyphPainter::stroke_arc(float cx, float cy, float radius, float start_deg, float end_deg,
                              float opacity) {
    if (!target_ || !factory_ || !brush_) return;
    const ArcEnds ends = arc_ends(cx, cy, radius, start_deg, end_deg);
    ComPtr<ID2D1PathGeometry> path;
    if (FAILED(factory_->CreatePathGeometry(path.GetAddressOf()))) return;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(path->Open(sink.GetAddressOf()))) return;
    sink->BeginFigure(map(ends.start), D2D1_FIGURE_BEGIN_HOLLOW);
    // The small clockwise arc as cubic Béziers of at most 90 degrees each: Wine's Direct2D
    // drops arc segments, and the curves are indistinguishable from the arc elsewhere.
    constexpr float kRad = 3.14159265358979f / 180.0f;
    // fmod keeps the sign of its input, so negative sweeps are lifted into 0 to 360 before the
    // small arc is chosen. From 300 to 60 degrees: -240 becomes 120 and stays clockwise. From 0 to
    // 270 degrees: 270 becomes -90 and runs anticlockwise.
    float sweep = std::fmod(end_deg - start_deg, 360.0f);
    if (sweep < 0) sweep += 360.0f;
    if (sweep > 180.0f) sweep -= 360.0f;  // the small arc, as the arc segment would choose
    // At least one part, so that a zero sweep does not divide by zero below. A sweep of 120 gives
    // two parts of 60 degrees.
    const int parts = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90.0f)));
    const float step = sweep / static_cast<float>(parts);
    // Control point distance, as a fraction of the radius, for a curve spanning `step`; 60 degrees
    // gives about 0.357. It takes the sign of the step, which turns the tangents round for
    // anticlockwise arcs.
    const float k = 4.0f / 3.0f * std::tan(step * kRad / 4.0f);
    for (int i = 0; i < parts; ++i) {
        const float a0 = (start_deg + step * static_cast<float>(i)) * kRad;
        const float a1 = a0 + step * kRad;
        const PainterPoint p0{cx + radius * std::sin(a0), cy - radius * std::cos(a0)};
        const PainterPoint p3{cx + radius * std::sin(a1), cy - radius * std::cos(a1)};
        // Tangent of a clockwise angle a: (cos a, sin a).
        const PainterPoint p1{p0.x + k * radius * std::cos(a0), p0.y + k * radius * std::sin(a0)};
        const PainterPoint p2{p3.x - k * radius * std::cos(a1), p3.y - k * radius * std::sin(a1)};
        sink->AddBezier(D2D1::BezierSegment(map(p1), map(p2), map(p3)));
    }
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    // A path geometry can be drawn only once its sink has closed successfully.
    if (FAILED(sink->Close())) return;
    // Opacity is applied to a copy, so colour_ keeps its own alpha for the next shape.
    D2D1_COLOR_F c = colour_;
    c.a *= opacity;
    brush_->SetColor(c);
    target_->DrawGeometry(path.Get(), brush_.Get(), 2.0f * scale_, stroke_.Get());
}

// Needs two points or more; fewer draw nothing. The line stays open, so a closed outline has to
// repeat its first point or go through draw_figure.
void GlyphPainter::stroke_polyline(const std::vector<PainterPoint>& points, float width) {
    if (!target_ || !factory_ || !brush_ || points.size() < 2) return;
    ComPtr<ID2D1PathGeometry> path;
    if (FAILED(factory_->CreatePathGeometry(path.GetAddressOf()))) return;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(path->Open(sink.GetAddressOf()))) return;
    sink->BeginFigure(map(points[0]), D2D1_FIGURE_BEGIN_HOLLOW);
    for (std::size_t i = 1; i < points.size(); ++i) sink->AddLine(map(points[i]));
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    if (FAILED(sink->Close())) return;
    brush_->SetColor(colour_);
    target_->DrawGeometry(path.Get(), brush_.Get(), width * scale_, stroke_.Get());
}

// One geometry serves both the fill and the outline. The fill comes first, so the stroke lies over
// its edge, and fill_opacity affects the fill alone. If neither value is above zero, the path is
// built but nothing is painted.
void GlyphPainter::draw_figure(PainterPoint start, const std::vector<GlyphSegment>& segments,
                               bool closed, float fill_opacity, float stroke_width) {
    if (!target_ || !factory_ || !brush_) return;
    ComPtr<ID2D1PathGeometry> path;
    if (FAILED(factory_->CreatePathGeometry(path.GetAddressOf()))) return;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(path->Open(sink.GetAddressOf()))) return;
    sink->BeginFigure(map(start), fill_opacity > 0 ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    for (const GlyphSegment& s : segments) {
        if (s.curve) sink->AddBezier(D2D1::BezierSegment(map(s.c1), map(s.c2), map(s.end)));
        else sink->AddLine(map(s.end));
    }
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    if (FAILED(sink->Close())) return;
    if (fill_opacity > 0) {
        D2D1_COLOR_F c = colour_;
        c.a *= fill_opacity;
        brush_->SetColor(c);
        target_->FillGeometry(path.Get(), brush_.Get());
    }
    if (stroke_width > 0) {
        brush_->SetColor(colour_);
        target_->DrawGeometry(path.Get(), brush_.Get(), stroke_width * scale_, stroke_.Get());
    }
}

// Circles and corners as Béziers: Wine's Direct2D drops arc segments.
void GlyphPainter::fill_circle(float cx, float cy, float r, float opacity) {
    // The value stroke_arc would compute for a 90-degree step, 4/3 * tan(22.5 degrees). With r =
    // 10 the control points lie about 5.52 from the ends of each quarter.
    constexpr float k = 0.5522847f;
    const float d = k * r;
    const std::vector<GlyphSegment> quarter = {
        {{cx + r, cy}, true, {cx + d, cy - r}, {cx + r, cy - d}},
        {{cx, cy + r}, true, {cx + r, cy + d}, {cx + d, cy + r}},
        {{cx - r, cy}, true, {cx - d, cy + r}, {cx - r, cy + d}},
        {{cx, cy - r}, true, {cx - r, cy - d}, {cx - d, cy - r}},
    };
    // The figure starts at the top, where the fourth quarter ends; a stroke width of zero leaves
    // it without an outline.
    draw_figure({cx, cy - r}, quarter, true, opacity, 0);
}

void GlyphPainter::stroke_rounded_rect(float l, float t, float r, float b, float radius, float width) {
    constexpr float k = 0.5522847f;
    // Limits the radius to half the shorter side so that opposite corners cannot overlap: a 20 by
    // 8 box asked for radius 6 gets 4.
    radius = std::min({radius, (r - l) / 2.0f, (b - t) / 2.0f});
    // Control points are measured here from the box corner, not from the curve's end, hence 1 - k.
    // A radius of 4 puts them about 1.79 from the corner.
    const float d = radius * (1 - k);
    const std::vector<GlyphSegment> segs = {
        {{r - radius, t}},
        {{r, t + radius}, true, {r - d, t}, {r, t + d}},
        {{r, b - radius}},
        {{r - radius, b}, true, {r, b - d}, {r - d, b}},
        {{l + radius, b}},
        {{l, b - radius}, true, {l + d, b}, {l, b - d}},
        {{l, t + radius}},
        {{l + radius, t}, true, {l, t + d}, {l + d, t}},
    };
    draw_figure({l + radius, t}, segs, true, 0, width);
}

// A hit also stamps the entry with the current frame, which is what keeps it through the coming
// next_frame. A lookup therefore counts as a use.
ComPtr<IDWriteTextLayout> TextLayoutCache::find(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.frame = frame_;
    return it->second.layout;
}

// An entry with the same key is replaced, and made_ still goes up. The new entry carries the
// current frame, so it survives the first next_frame after it.
void TextLayoutCache::put(Key key, ComPtr<IDWriteTextLayout> layout) {
    entries_[std::move(key)] = Entry{std::move(layout), frame_};
    ++made_;
}

void TextLayoutCache::next_frame() {
    // The sweep must run before the counter moves, or every entry would look old. A layout used in
    // frame 5 stays when 5 ends; if unused in frame 6, it goes when 6 ends. Two calls with no
    // drawing between them empty the cache.
    std::erase_if(entries_, [this](const auto& e) { return e.second.frame != frame_; });
    ++frame_;
}

TextPainter::TextPainter(IDWriteFactory* dwrite, ID2D1RenderTarget* target,
                         std::wstring text_family, std::wstring icon_family, TextLayoutCache* cache)
    : dwrite_(dwrite), target_(target), cache_(cache) {
    // Only the text family gets a fallback; the icon family is used as given.
    families_[0] = installed_family(dwrite, text_family);
    families_[1] = std::move(icon_family);
    if (target_) target_->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), brush_.GetAddressOf());
}

// Slot 1 selects the icon family and any other value the text family. The format starts as a
// single, vertically centred line; draw_text_trimmed changes that on its own fresh copy.
ComPtr<IDWriteTextFormat> TextPainter::create_text_format(int slot, float size,
                                                          DWRITE_FONT_WEIGHT weight,
                                                          DWRITE_TEXT_ALIGNMENT align) {
    ComPtr<IDWriteTextFormat> format;
    if (!dwrite_) return format;
    const std::wstring& family = families_[slot == 1 ? 1 : 0];
    if (FAILED(dwrite_->CreateTextFormat(family.c_str(), nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                         DWRITE_FONT_STRETCH_NORMAL, size, L"en-us",
                                         format.GetAddressOf())))
        return nullptr;
    format->SetTextAlignment(align);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    return format;
}

// Text and box come from the key, but font, size, weight and alignment come from the format, so
// the two must agree or the cache would hand out a wrong layout. Callers have already checked
// dwrite_.
ComPtr<IDWriteTextLayout> TextPainter::layout(TextLayoutCache::Key key, IDWriteTextFormat* format) {
    const std::wstring wide = utf8_to_wide(std::get<1>(key));
    ComPtr<IDWriteTextLayout> made;
    if (FAILED(dwrite_->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), format, std::get<3>(key),
                                         std::get<4>(key), made.GetAddressOf())))
        return nullptr;
    // The key is given away here, after its last read. Failed layouts are not stored, so the next
    // draw tries again.
    if (cache_) cache_->put(std::move(key), made);
    return made;
}

void TextPainter::draw_text_line(std::string_view text, const D2D1_RECT_F& rect, float size,
                                 DWRITE_FONT_WEIGHT weight, DWRITE_TEXT_ALIGNMENT align,
                                 const D2D1_COLOR_F& colour) {
    if (!target_ || !brush_ || !dwrite_) return;
    // Position and colour are left out of the key, so text that moves or changes colour reuses its
    // layout. Only the width and height of the box count.
    TextLayoutCache::Key key{0, std::string(text), size, rect.right - rect.left, rect.bottom - rect.top,
                             static_cast<int>(weight), static_cast<int>(align), false};
    ComPtr<IDWriteTextLayout> laid = cache_ ? cache_->find(key) : nullptr;
    if (!laid) {
        ComPtr<IDWriteTextFormat> format = create_text_format(0, size, weight, align);
        if (!format) return;
        laid = layout(std::move(key), format.Get());
    }
    if (!laid) return;
    brush_->SetColor(colour);
    target_->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), laid.Get(), brush_.Get(), D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

void TextPainter::draw_icon_glyph(std::string_view glyph, float cx, float cy, float size,
                                  const D2D1_COLOR_F& colour) {
    if (!target_ || !brush_ || !dwrite_) return;
    // The glyph is centred in a square of 2.4 times its size, leaving room for shapes that exceed
    // the font size. Size 20 gives half = 24, with the box starting at (cx - 24, cy - 24).
    const float half = 1.2f * size;
    TextLayoutCache::Key key{1, std::string(glyph), size, 2 * half, 2 * half, DWRITE_FONT_WEIGHT_NORMAL,
                             DWRITE_TEXT_ALIGNMENT_CENTER, false};
    ComPtr<IDWriteTextLayout> laid = cache_ ? cache_->find(key) : nullptr;
    if (!laid) {
        ComPtr<IDWriteTextFormat> format =
            create_text_format(1, size, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_CENTER);
        if (!format) return;
        laid = layout(std::move(key), format.Get());
    }
    if (!laid) return;
    brush_->SetColor(colour);
    target_->DrawTextLayout(D2D1::Point2F(cx - half, cy - half), laid.Get(), brush_.Get(), D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

void TextPainter::draw_text_trimmed(std::string_view text, const D2D1_RECT_F& rect, float size,
                                    const D2D1_COLOR_F& colour) {
    if (!target_ || !brush_ || !dwrite_) return;
    // The final `true` keeps this wrapped layout apart from a single line with the same text,
    // size, box, weight and alignment.
    TextLayoutCache::Key key{0, std::string(text), size, rect.right - rect.left, rect.bottom - rect.top,
                             DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING, true};
    ComPtr<IDWriteTextLayout> laid = cache_ ? cache_->find(key) : nullptr;
    if (!laid) {
        ComPtr<IDWriteTextFormat> format =
            create_text_format(0, size, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_TEXT_ALIGNMENT_LEADING);
        if (!format) return;
        // These settings must precede layout(), because a layout takes over the format's
        // properties when it is created.
        format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        ComPtr<IDWriteInlineObject> sign;
        dwrite_->CreateEllipsisTrimmingSign(format.Get(), sign.GetAddressOf());
        DWRITE_TRIMMING trimming = {DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        format->SetTrimming(&trimming, sign.Get());
        laid = layout(std::move(key), format.Get());
    }
    if (!laid) return;
    brush_->SetColor(colour);
    // Push and pop must stay paired on the target, so no return may come between them.
    target_->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    target_->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), laid.Get(), brush_.Get(),
                            D2D1_DRAW_TEXT_OPTIONS_CLIP);
    target_->PopAxisAlignedClip();
}

}  // namespace vm
