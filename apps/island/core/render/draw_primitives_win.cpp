// Shapes, gradients, images and glyphs the island's painters share: a 32-entry cache of the
// pill's shape, gradient brushes kept by the key of their stops, device bitmaps kept by image
// id. Whatever cannot be made is left out of the frame; nothing here reports.
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "state/live_state.h"
#include "render/draw_rules.h"
#include "render/island_renderer.h"

namespace {

constexpr float kPi = 3.14159265358979f;

D2D1_COLOR_F ToD2D(IslandColor c) { return D2D1::ColorF(c.r, c.g, c.b, c.a); }

}  // namespace

// Looks the shape up by exact value and builds it only on a miss. The geometry holds absolute
// coordinates, so the same pill moved by a fraction of a unit is a different entry, and an
// animated pill fills the cache with its steps. Returns null when there is no factory or no
// geometry could be made.
ComPtr<ID2D1Geometry> IslandRenderer::ShapeGeometry(const D2D1_RECT_F& rect, float radius, bool notch) {
    if (!d2d_) return nullptr;
    size_t oldest = 0;
    for (size_t i = 0; i < shapes_.size(); ++i) {
        ShapeEntry& e = shapes_[i];
        if (e.geometry && e.rect.left == rect.left && e.rect.top == rect.top && e.rect.right == rect.right &&
            e.rect.bottom == rect.bottom && e.radius == radius && e.notch == notch) {
            // A hit takes a fresh stamp too, which makes the smallest stamp mean least recently
            // used and not just oldest built.
            e.stamp = ++shapeCounter_;
            return e.geometry;
        }
        if (e.stamp < shapes_[oldest].stamp) oldest = i;
    }
    ComPtr<ID2D1Geometry> geometry;
    if (notch) {
        // When the notch path fails, the rounded rectangle below takes its place and is stored
        // with notch set, so later calls with these values get the rounded shape until the slot is
        // reused.
        if (auto path = BuildNotchPath(rect, radius)) geometry = path;
    }
    if (!geometry) {
        ComPtr<ID2D1RoundedRectangleGeometry> rounded;
        if (SUCCEEDED(d2d_->CreateRoundedRectangleGeometry(D2D1::RoundedRect(rect, radius, radius), rounded.GetAddressOf()))) {
            geometry = rounded;
        }
    }
    // Leaving before the slot is touched keeps the old entry usable when creation fails.
    if (!geometry) return nullptr;
    ShapeEntry& slot = shapes_[oldest];
    slot.rect = rect;
    slot.radius = radius;
    slot.notch = notch;
    slot.geometry = geometry;
    slot.stamp = ++shapeCounter_;
    return geometry;
}

size_t IslandRenderer::ShapeCacheSize() const {
    return size_t(std::count_if(shapes_.begin(), shapes_.end(), [](const ShapeEntry& e) { return e.geometry != nullptr; }));
}

// Traces the outline clockwise from the top left: square top corners, and bottom corners rounded
// by d. NotchCornerRadius limits d to half of either side, so the two arcs cannot overlap: a 200
// by 32 notch asked for radius 20 gets 16. Each call builds a new path; ShapeGeometry is what
// caches it.
ComPtr<ID2D1PathGeometry> IslandRenderer::BuildNotchPath(const D2D1_RECT_F& r, float radius) {
    const float d = NotchCornerRadius(r.left, r.top, r.right, r.bottom, radius);
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (!d2d_ || FAILED(d2d_->CreatePathGeometry(path.GetAddressOf())) || FAILED(path->Open(sink.GetAddressOf()))) {
        return nullptr;
    }
    sink->BeginFigure(D2D1::Point2F(r.left, r.top), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(r.right, r.top));
    sink->AddLine(D2D1::Point2F(r.right, r.bottom - d));
    if (d > 0) {
        // The angles are a start and a sweep in radians, with y pointing down: 0 is the right side
        // and a quarter turn reaches the bottom. This arc therefore ends at (right - d, bottom),
        // where the next line starts, and the second one ends on the left edge.
        AddArcBeziers(sink.Get(), D2D1::Point2F(r.right - d, r.bottom - d), d, 0, kPi / 2);
        sink->AddLine(D2D1::Point2F(r.left + d, r.bottom));
        AddArcBeziers(sink.Get(), D2D1::Point2F(r.left + d, r.bottom - d), d, kPi / 2, kPi / 2);
    } else {
        sink->AddLine(D2D1::Point2F(r.left, r.bottom));
    }
    // Closing the figure supplies the left edge, from the end of the last arc up to the top left
    // corner.
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // A path can be drawn only after its sink has closed without error, so a failed Close gives
    // null and callers fall back to a rounded rectangle.
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

// The stroke is centred on the outline, so half of `width` falls outside `rect`. A notch outline
// is built afresh here and does not pass through the shape cache.
void IslandRenderer::StrokeShape(const D2D1_RECT_F& rect, float radius, bool notch, ID2D1Brush* brush, float width) {
    ID2D1RenderTarget* t = Target();
    if (!brush || !t) return;
    if (notch) {
        if (auto path = BuildNotchPath(rect, radius)) {
            t->DrawGeometry(path.Get(), brush, width);
            return;
        }
    }
    t->DrawRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush, width);
}

// Only the stops are part of the key. Direct2D fixes them when the collection is made, while the
// end points can be moved on a live brush, so an animated rectangle with steady colours creates
// nothing. The slot owns the returned brush: the pointer holds until the slot is rebuilt or reset,
// and it is null on failure.
ID2D1LinearGradientBrush* IslandRenderer::LinearGradient(GradientSlot& slot, const D2D1_GRADIENT_STOP* stops,
                                                         unsigned count, D2D1_POINT_2F start, D2D1_POINT_2F end) {
    // The cast below reads Direct2D's stops as GradientStopValue, which works only while both have
    // the same layout. This check catches a change in size but not a change in field order.
    static_assert(sizeof(GradientStopValue) == sizeof(D2D1_GRADIENT_STOP));
    const std::uint64_t key = GradientKey(reinterpret_cast<const GradientStopValue*>(stops), count);
    if (!(slot.linear && slot.key == key)) {
        slot.linear.Reset();
        ComPtr<ID2D1GradientStopCollection> collection;
        if (!target_ || FAILED(target_->CreateGradientStopCollection(stops, count, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                                     collection.GetAddressOf())) ||
            FAILED(target_->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(start, end), collection.Get(),
                                                      slot.linear.GetAddressOf()))) {
            slot.linear.Reset();
            return nullptr;
        }
        // The key is stored only after the brush exists, so a failed attempt is tried again on the
        // next call.
        slot.key = key;
    }
    slot.linear->SetStartPoint(start);
    slot.linear->SetEndPoint(end);
    return slot.linear.Get();
}

// Works like LinearGradient, but takes no count: `stops` must point to at least two entries, and
// just the first two are used. Centre and radii are set on each call and so stay out of the key.
ID2D1RadialGradientBrush* IslandRenderer::RadialGradient(GradientSlot& slot, const D2D1_GRADIENT_STOP* stops,
                                                         D2D1_POINT_2F centre, float rx, float ry) {
    const std::uint64_t key = GradientKey(reinterpret_cast<const GradientStopValue*>(stops), 2);
    if (!(slot.radial && slot.key == key)) {
        slot.radial.Reset();
        ComPtr<ID2D1GradientStopCollection> collection;
        if (!target_ || FAILED(target_->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                                     collection.GetAddressOf())) ||
            FAILED(target_->CreateRadialGradientBrush(
                D2D1::RadialGradientBrushProperties(centre, D2D1::Point2F(0, 0), rx, ry), collection.Get(),
                slot.radial.GetAddressOf()))) {
            slot.radial.Reset();
            return nullptr;
        }
        slot.key = key;
    }
    slot.radial->SetCenter(centre);
    slot.radial->SetGradientOriginOffset(D2D1::Point2F(0, 0));
    slot.radial->SetRadiusX(rx);
    slot.radial->SetRadiusY(ry);
    return slot.radial.Get();
}

// Draws a vertical column of dots 10 units in from the right edge, then the active pill over it at
// the strip position. A single page needs no indicator.
void IslandRenderer::DrawPageIndicator(const D2D1_RECT_F& r, int count) {
    ID2D1RenderTarget* t = Target();
    if (count < 2 || !t) return;
    IslandColor ink = palette.primaryTextColor;
    // The alpha is carried by SetOpacity below, so the colour itself must be opaque or the two
    // would multiply.
    ink.a = 1.0f;
    ID2D1SolidColorBrush* brush = SolidBrush(ink);
    if (!brush) return;
    const float x = r.right - 10;
    // The dots are 9 units apart and centred on the middle of `r`. With three pages y0 is the
    // middle minus 9, which puts the dots at -9, 0 and +9.
    const float y0 = (r.top + r.bottom) / 2 - float(count - 1) * 9 / 2;
    for (int i = 0; i < count; ++i) {
        brush->SetOpacity(PageDotOpacity(host.stripPosition, i, host.globalAlpha));
        t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y0 + 9 * float(i)), 2.5f, 2.5f), brush);
    }
    // The strip may overshoot its ends; the pill follows by at most 0.3 of a step. With three
    // pages p stays within -0.3 to 2.3, so the pill's centre goes no more than 2.7 units past an
    // end dot.
    const float p = std::clamp(host.stripPosition, -0.3f, float(count) - 0.7f);
    const float cy = y0 + 9 * p;
    const float half = PageActivePillHalf(host.stripVelocity);
    brush->SetOpacity(0.9f * host.globalAlpha);
    t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x - 2.5f, cy - half, x + 2.5f, cy + half), 2.5f, 2.5f), brush);
}

// Returns 0 for media without an image. One result is remembered by image id, so drawing the same
// cover again does not read its pixels; this relies on an id never being reused for other pixels.
// As ArtworkFingerprint never yields 0, a zero memo key can stand for "nothing remembered".
// `fingerprints_` counts the real computations.
std::uint64_t IslandRenderer::ArtworkKey(const MediaInfo& media) {
    const BitmapPixels* image = media.thumbnail.get();
    if (!image || image->empty()) return 0;
    if (artworkMemoKey_ != 0 && artworkMemoId_ == image->id) return artworkMemoKey_;
    ++fingerprints_;
    artworkMemoKey_ = ArtworkFingerprint(image->width, image->height, image->pixels.data(), image->pixels.size());
    artworkMemoId_ = image->id;
    return artworkMemoKey_;
}

namespace {

// (Re)makes the slot's bitmap when the image changed; the id is kept even when creation
// fails, so the next try happens only because the bitmap is missing.
void EnsureSlotBitmap(ID2D1RenderTarget* target, const BitmapPixels& image, BitmapSlot& slot) {
    if (slot.bitmap && slot.id == image.id) return;
    slot.bitmap.Reset();
    slot.id = image.id;
    // A short buffer would be read past its end.
    if (!target || !PixelsComplete(image.width, image.height, image.pixels.size())) return;
    // The pixels are read as premultiplied BGRA with rows of width * 4 bytes and no padding. At 96
    // dpi one pixel is one device-independent unit. If CreateBitmap fails the slot's bitmap stays
    // null, which callers test before drawing.
    const D2D1_BITMAP_PROPERTIES props =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    target->CreateBitmap(D2D1::SizeU(image.width, image.height), image.pixels.data(), image.width * 4, &props,
                         slot.bitmap.GetAddressOf());
}

}  // namespace

// Draws the cover cut to a rounded rectangle. Media without cover pixels gets a tinted tile with
// the app icon, or a text mark when there is no icon either. The badge is drawn inside the same
// clip, so the cover's outline cuts it as well.
void IslandRenderer::DrawArtwork(const MediaInfo& media, const D2D1_RECT_F& rect, float radius, bool showBadge) {
    ID2D1RenderTarget* t = Target();
    if (!t) return;
    ComPtr<ID2D1Geometry> geometry = ShapeGeometry(rect, radius, false);
    // Without a geometry or a layer the drawing is clipped to the plain rectangle, so corners
    // become square but nothing spills out. `layered` must survive to the end, because the
    // matching pop depends on which of the two was pushed.
    const bool layered = geometry && PushLayer(rect, geometry.Get(), 1.0f);
    if (!layered) t->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    t = Target();
    const BitmapPixels* art = media.thumbnail.get();
    const BitmapPixels* icon = media.appIcon.get();
    if (art && !art->empty()) {
        EnsureSlotBitmap(target_.Get(), *art, artworkSlot);
        // The tile below is only for media with no cover pixels; when there are pixels but no
        // bitmap could be made, the area is left empty.
        if (artworkSlot.bitmap) t->DrawBitmap(artworkSlot.bitmap.Get(), rect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else {
        if (roles_.accent) {
            roles_.accent->SetOpacity(0.24f);
            t->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), roles_.accent.Get());
            // The accent brush is kept by the renderer and used again, so its opacity is put back
            // to full after the tint.
            roles_.accent->SetOpacity(1.0f);
        }
        if (icon && !icon->empty()) {
            // The icon is inset by 11 on each side: a 48 unit cover shows it 26 units wide. It
            // uses the same slot as the badge, so both share one bitmap.
            DrawPixels(icon, D2D1::RectF(rect.left + 11, rect.top + 11, rect.right - 11, rect.bottom - 11), appIconSlot, 0.95f);
        } else if (IDWriteTextFormat* label = Format(TextFormatId::Label); label && roles_.primary) {
            const std::wstring text = media.sourceBadge.empty() ? std::wstring(L"\u25B6") : media.sourceBadge;
            t->DrawTextW(text.c_str(), UINT32(text.size()), label, rect, roles_.primary.Get());
        }
    }
    if (showBadge && icon && !icon->empty() && host.badgeReveal > 0.01f) {
        // With a radius of 9.5 the badge ends 4 units from the right edge and 3 from the bottom.
        DrawPixelsInCircle(icon, D2D1::Point2F(rect.right - 13.5f, rect.bottom - 12.5f), 9.5f, appIconSlot,
                           host.badgeReveal * 0.98f);
    }
    if (layered) PopLayer();
    else Target()->PopAxisAlignedClip();
}

void IslandRenderer::DrawPixels(const BitmapPixels* image, const D2D1_RECT_F& rect, BitmapSlot& slot, float opacity) {
    ID2D1RenderTarget* t = Target();
    if (!image || image->empty() || !t) return;
    EnsureSlotBitmap(target_.Get(), *image, slot);
    if (slot.bitmap) t->DrawBitmap(slot.bitmap.Get(), rect, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

// Clips the image to a circle through a layer and draws the ring afterwards. When the circle or
// the layer cannot be had, the image is drawn as the full square.
void IslandRenderer::DrawPixelsInCircle(const BitmapPixels* image, D2D1_POINT_2F c, float r, BitmapSlot& slot,
                                        float opacity) {
    if (!image || image->empty() || !Target()) return;
    ComPtr<ID2D1EllipseGeometry> circle;
    d2d_->CreateEllipseGeometry(D2D1::Ellipse(c, r, r), circle.GetAddressOf());
    const D2D1_RECT_F square = D2D1::RectF(c.x - r, c.y - r, c.x + r, c.y + r);
    if (circle && PushLayer(square, circle.Get(), 1.0f)) {
        DrawPixels(image, square, slot, opacity);
        PopLayer();
    } else {
        DrawPixels(image, square, slot, opacity);
    }
    // The ring comes after PopLayer because its stroke is centred on the radius; inside the layer
    // the outer half unit would be cut off.
    ComPtr<ID2D1SolidColorBrush> ring;
    if (SUCCEEDED(Target()->CreateSolidColorBrush(ToD2D(palette.dividerColor), ring.GetAddressOf()))) {
        Target()->DrawEllipse(D2D1::Ellipse(c, r, r), ring.Get(), 1.0f);
    }
}

// Made on first use and kept. It belongs to the factory and not to a render target, so it outlives
// a lost device. A null result can still be passed on: Direct2D then strokes with its default flat
// caps.
ID2D1StrokeStyle* IslandRenderer::RoundStrokeStyle() {
    if (!roundStroke_ && d2d_) {
        d2d_->CreateStrokeStyle(D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                            D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0),
                                nullptr, 0, roundStroke_.GetAddressOf());
    }
    return roundStroke_.Get();
}

// Glyphs are described in units of `s` around the centre `c`, with y pointing down and the shapes
// staying within about 0.44 each way. The brush is used with the opacity the caller gave it. A
// kind without a case draws nothing.
void IslandRenderer::DrawGlyph(D2D1_POINT_2F c, float s, GlyphKind kind, ID2D1Brush* brush) {
    ID2D1RenderTarget* t = Target();
    if (!t || !brush) return;
    // Strokes scale with the glyph but do not get thinner than 1.1: size 20 gives 2.2, while size
    // 8 would give 0.88 and is raised to 1.1.
    const float w = std::max(0.11f * s, 1.1f);
    auto P = [&](float x, float y) { return D2D1::Point2F(c.x + x * s, c.y + y * s); };
    auto line = [&](float x0, float y0, float x1, float y1, float width) { t->DrawLine(P(x0, y0), P(x1, y1), brush, width); };
    auto rrect = [&](float l, float tp, float rt, float b, float rad) {
        return D2D1::RoundedRect(D2D1::RectF(c.x + l * s, c.y + tp * s, c.x + rt * s, c.y + b * s), rad * s, rad * s);
    };
    auto circle = [&](float x, float y, float rad) { return D2D1::Ellipse(P(x, y), rad * s, rad * s); };
    switch (kind) {
        case GlyphKind::Wind: {
            const float lengths[3] = {0.46f, 0.30f, 0.38f};
            const float ys[3] = {-0.22f, 0, 0.22f};
            // The factor 1.9 stretches the lengths over the glyph's width: the longest, 0.46, runs
            // from -0.44 to 0.434, the shortest, 0.30, to 0.13.
            for (int i = 0; i < 3; ++i) line(-0.44f, ys[i], -0.44f + lengths[i] * 1.9f, ys[i], w);
            break;
        }
        case GlyphKind::Temperature:
            t->FillRoundedRectangle(rrect(-0.13f, -0.42f, 0.13f, 0.12f, 0.13f), brush);
            // The bulb's top is at 0.02, above the tube's lower end at 0.12, so the two join
            // without a gap.
            t->FillEllipse(circle(0, 0.24f, 0.22f), brush);
            break;
        case GlyphKind::Humidity: {
            ComPtr<ID2D1PathGeometry> drop;
            ComPtr<ID2D1GeometrySink> sink;
            if (FAILED(d2d_->CreatePathGeometry(drop.GetAddressOf())) || FAILED(drop->Open(sink.GetAddressOf()))) break;
            sink->BeginFigure(P(0, -0.44f), D2D1_FIGURE_BEGIN_FILLED);
            // The second curve mirrors the first, from the tip down the right side to 0.38 and
            // back up the left. The path is built on each call and is skipped if it cannot be
            // opened or closed.
            sink->AddBezier(D2D1::BezierSegment(P(0.34f, -0.02f), P(0.30f, 0.36f), P(0, 0.38f)));
            sink->AddBezier(D2D1::BezierSegment(P(-0.30f, 0.36f), P(-0.34f, -0.02f), P(0, -0.44f)));
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
            if (SUCCEEDED(sink->Close())) t->FillGeometry(drop.Get(), brush);
            break;
        }
        case GlyphKind::Cpu:
            t->DrawRoundedRectangle(rrect(-0.28f, -0.28f, 0.28f, 0.28f, 0.07f), brush, w);
            t->FillRoundedRectangle(rrect(-0.11f, -0.11f, 0.11f, 0.11f, 0.03f), brush);
            // Each offset gives one pin per side, running outwards from the body's edge at 0.28 to
            // 0.42.
            for (float d : {-0.15f, 0.0f, 0.15f}) {
                line(d, -0.28f, d, -0.42f, 0.8f * w);
                line(d, 0.28f, d, 0.42f, 0.8f * w);
                line(-0.28f, d, -0.42f, d, 0.8f * w);
                line(0.28f, d, 0.42f, d, 0.8f * w);
            }
            break;
        case GlyphKind::Memory:
            t->DrawRoundedRectangle(rrect(-0.42f, -0.26f, 0.42f, 0.22f, 0.06f), brush, w);
            for (float x : {-0.32f, -0.16f, 0.0f, 0.16f, 0.32f}) line(x, -0.10f, x, 0.06f, 0.85f * w);
            line(-0.2f, 0.34f, 0.2f, 0.34f, w);
            break;
        case GlyphKind::Gpu:
            t->DrawRoundedRectangle(rrect(-0.44f, -0.24f, 0.44f, 0.26f, 0.06f), brush, w);
            t->DrawEllipse(circle(-0.14f, 0.01f, 0.15f), brush, 0.9f * w);
            t->FillEllipse(circle(-0.14f, 0.01f, 0.045f), brush);
            line(0.16f, -0.10f, 0.32f, -0.10f, 0.8f * w);
            line(0.16f, 0.04f, 0.32f, 0.04f, 0.8f * w);
            break;
        case GlyphKind::Upload:
            // The shaft stops at -0.34, just short of the arrowhead's point at -0.36, so its end
            // does not stick out past the tip.
            line(0, 0.38f, 0, -0.34f, w);
            line(-0.24f, -0.10f, 0, -0.36f, w);
            line(0.24f, -0.10f, 0, -0.36f, w);
            break;
        case GlyphKind::Download:
            line(0, -0.38f, 0, 0.34f, w);
            line(-0.24f, 0.10f, 0, 0.36f, w);
            line(0.24f, 0.10f, 0, 0.36f, w);
            break;
        case GlyphKind::Disk:
            for (float y : {-0.22f, 0.0f, 0.22f}) {
                t->DrawEllipse(D2D1::Ellipse(P(0, y), 0.36f * s, 0.12f * s), brush, 0.9f * w);
            }
            break;
        case GlyphKind::Gauge: {
            t->DrawEllipse(circle(0, 0, 0.4f), brush, w);
            for (int i = 0; i < 5; ++i) {
                // The steps are 72 degrees, from -144 to +144, which spaces the five ticks evenly
                // round the circle. They run inwards from the rim at 0.4 to 0.3.
                const float a = -0.8f * kPi + 0.4f * kPi * float(i);
                line(0.4f * std::cos(a), 0.4f * std::sin(a), 0.3f * std::cos(a), 0.3f * std::sin(a), 0.7f * w);
            }
            t->FillEllipse(circle(0, 0, 0.075f), brush);
            // The needle points up and right at 45 degrees and is 82% of the dial's radius long,
            // 0.328, so it stops short of the rim.
            line(0, 0, 0.7071068f * 0.4f * 0.82f, -0.7071068f * 0.4f * 0.82f, w);
            break;
        }
        default: break;
    }
}
