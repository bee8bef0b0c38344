// Direct2D and DirectWrite for the island. Under Wine, PushLayer ignores its mask and its
// opacity, so a self-test on the first bitmap decides between real layers and drawing into
// a pooled offscreen target composited through the mask; missing font families are replaced
// by installed ones before a format is made, since a missing family draws nothing at all.
#include "render/island_renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "base/win.h"
#include "render/text_fit.h"

namespace {

// Channels pass through unchanged: Direct2D takes brush colours with straight alpha and
// premultiplies them itself when it draws into the premultiplied bitmap.
D2D1_COLOR_F ToD2D(IslandColor c) { return D2D1::ColorF(c.r, c.g, c.b, c.a); }

}  // namespace

// Adds a circular arc as cubic Béziers of at most 90 degrees each; angles in radians,
// clockwise on screen.
void AddArcBeziers(ID2D1GeometrySink* sink, D2D1_POINT_2F centre, float radius, float start, float sweep) {
    // The small subtraction keeps rounding from adding a piece: a quarter turn gives a ratio of
    // about 1, which must stay one segment even if it comes out a hair above. A full circle gives
    // 4, and a zero sweep still gives one segment.
    int parts = std::max(1, int(std::ceil(std::fabs(sweep) / (3.14159265f / 2) - 1e-4f)));
    float step = sweep / float(parts);
    // Distance of the control points from the ends, as a share of the radius, for a cubic that
    // follows the circle. For a quarter turn it is 4/3 * tan(22.5 degrees), about 0.552. It takes
    // the sign of the sweep, so a negative sweep bends the right way too.
    float k = 4.0f / 3.0f * std::tan(step / 4);
    for (int i = 0; i < parts; ++i) {
        float a0 = start + step * float(i), a1 = a0 + step;
        // The start point only serves to place the first control point. It is never sent to the
        // sink, so the figure's current point must already lie at the start of the arc, or the
        // curve is bent.
        D2D1_POINT_2F p0{centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)};
        D2D1_POINT_2F p3{centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)};
        // Both control points lie on the tangents: forward from the start along (-sin, cos), back
        // from the end along the opposite direction. With y pointing down, growing angles turn
        // clockwise.
        D2D1_POINT_2F p1{p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)};
        D2D1_POINT_2F p2{p3.x + k * radius * std::sin(a1), p3.y - k * radius * std::cos(a1)};
        sink->AddBezier(D2D1::BezierSegment(p1, p2, p3));
    }
}

namespace {

void AddArc(ID2D1GeometrySink* sink, D2D1_POINT_2F centre, float radius, float start, float sweep) {
    AddArcBeziers(sink, centre, radius, start, sweep);
}

// Inverts an affine transform in Direct2D's row-vector order; nothing comes back when the matrix
// flattens the plane. The translation is carried through the inverted linear part: for a scale of
// 2 and a move of 10 along x, the result has scale 0.5 and move -5, so 10 maps back to 0.
std::optional<D2D1_MATRIX_3X2_F> Inverse(const D2D1_MATRIX_3X2_F& m) {
    const float det = m._11 * m._22 - m._12 * m._21;
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    D2D1_MATRIX_3X2_F r;
    r._11 = m._22 / det;
    r._12 = -m._12 / det;
    r._21 = -m._21 / det;
    r._22 = m._11 / det;
    r._31 = -(m._31 * r._11 + m._32 * r._21);
    r._32 = -(m._31 * r._12 + m._32 * r._22);
    return r;
}

// The font Windows uses for message boxes, or an empty name when the system call refuses. The
// structure's size has to be filled in before the call.
std::wstring MessageFontName() {
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return {};
    return m.lfMessageFont.lfFaceName;
}

}  // namespace

IslandRenderer::~IslandRenderer() { Release(); }

bool IslandRenderer::Initialize(HWND window) {
    window_ = window;
    // A single-threaded factory does no locking, so all use of it and of the resources made from
    // it has to be serialized by the caller.
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d_.GetAddressOf()))) return false;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(dwrite_.GetAddressOf())))) {
        return false;
    }
    // 96 DPI: one drawing unit is one bitmap pixel.
    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f, D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE);
    // The target has no DC yet. BindDC has to succeed before each round of drawing, which
    // BeginFrame and the layer self-test do for themselves.
    return SUCCEEDED(d2d_->CreateDCRenderTarget(&props, target_.GetAddressOf()));
}

// Makes the bitmap hold at least this size. It only grows: a smaller request changes just the size
// that EndFrame presents. Growing replaces the bitmap, so the earlier pixels are lost. It also
// creates the memory DC, so it has to succeed before BeginFrame can.
bool IslandRenderer::EnsureBitmap(int width, int height) {
    if (dib_ && width <= capWidth_ && height <= capHeight_) {
        width_ = width;
        height_ = height;
        return true;
    }
    int cw = 0, ch = 0;
    // Rounds up to a step and adds one more step as slack, so an animation that grows by a few
    // pixels per frame does not reallocate each time. A request of 300 by 100 gives 384 by 160.
    cw = (width + 63) / 64 * 64 + 64;
    ch = (height + 31) / 32 * 32 + 32;
    // Read before the old bitmap is dropped below, so that mere growth does not repeat the layer
    // self-test.
    const bool first = dib_ == nullptr;
    if (dib_) {
        // GDI does not delete a bitmap that is still selected into a DC, so the DC's original
        // bitmap goes back in first.
        SelectObject(dc_, previous_);
        DeleteObject(dib_);
        // Cleared at once: if the new bitmap cannot be made, the early return above must not
        // accept the old capacity, and Release must not delete the handle a second time.
        dib_ = nullptr;
        bits_ = nullptr;
    }
    if (!dc_) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        if (!dc_) return false;
    }
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(nullptr, cw, ch, &bits);
    if (!dib) return false;
    dib_ = dib;
    bits_ = static_cast<std::uint32_t*>(bits);
    previous_ = SelectObject(dc_, dib_);
    capWidth_ = cw;
    capHeight_ = ch;
    width_ = width;
    height_ = height;
    // Has to come after the bitmap is selected and its pointer and capacity are stored, because
    // the test draws through the DC and reads the pixels back.
    if (first) layersNative_ = SelfTestLayers();
    return true;
}

// Finds out by drawing whether layers honour both their mask and their opacity. A failed step
// answers false, which selects the offscreen path in PushLayer.
bool IslandRenderer::SelfTestLayers() {
    // A 16x16 corner of the DIB: white through an ellipse mask at half opacity. Real layers
    // leave the outside empty and the inside half covered.
    RECT rc{0, 0, 16, 16};
    if (FAILED(target_->BindDC(dc_, &rc))) return false;
    ComPtr<ID2D1EllipseGeometry> mask;
    // The ellipse covers about 1 to 7 on both axes, so the two pixels sampled below, (4, 4) and
    // (12, 12), lie well away from its antialiased edge.
    if (FAILED(d2d_->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(4, 4), 3, 3), mask.GetAddressOf()))) return false;
    ComPtr<ID2D1Layer> layer;
    ComPtr<ID2D1SolidColorBrush> white;
    target_->BeginDraw();
    target_->Clear(D2D1::ColorF(0, 0, 0, 0));
    // If the layer or the brush cannot be made, nothing is drawn, the inside pixel stays empty and
    // the test below fails as it should.
    if (SUCCEEDED(target_->CreateLayer(nullptr, layer.GetAddressOf())) &&
        SUCCEEDED(target_->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), white.GetAddressOf()))) {
        target_->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), mask.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                 D2D1::IdentityMatrix(), 0.5f),
                           layer.Get());
        target_->FillRectangle(D2D1::RectF(0, 0, 16, 16), white.Get());
        target_->PopLayer();
    }
    if (FAILED(target_->EndDraw())) return false;
    // GDI may still hold batched work for the bitmap; it has to finish before the pixels are read
    // directly from memory.
    GdiFlush();
    // Rows are as long as the capacity, not the current width, so the index is row * capacity +
    // column. Alpha is the top byte of each pixel.
    const std::uint32_t inside = bits_[4 * capWidth_ + 4], outside = bits_[12 * capWidth_ + 12];
    const unsigned insideAlpha = inside >> 24;
    // White at half opacity leaves an alpha near 128, and the range leaves room for rounding. An
    // ignored opacity gives 255 inside, and an ignored mask leaves alpha outside; either one
    // rejects native layers.
    return (outside >> 24) == 0 && insideAlpha > 96 && insideAlpha < 160;
}

// Starts drawing for the dirty area alone. On false no drawing has begun, so EndFrame must not
// follow. On true the target is left with one clip pushed, which EndFrame takes off.
bool IslandRenderer::BeginFrame(const IslandRectI& dirty) {
    RECT rc{dirty.left, dirty.top, dirty.right, dirty.bottom};
    // Binding to the dirty rectangle puts the target's origin at that rectangle's corner, not at
    // the window's.
    if (!target_ || !dc_ || FAILED(target_->BindDC(dc_, &rc))) return false;
    // Kept for PushLayer and PopLayer, which size their offscreen targets and the plain fade from
    // it.
    frame_ = dirty;
    backdropShapes.clear();
    target_->BeginDraw();
    // Lets painters keep using window coordinates: with a dirty left edge of 100, a point at x =
    // 120 lands on target pixel 20.
    target_->SetTransform(D2D1::Matrix3x2F::Translation(float(-dirty.left), float(-dirty.top)));
    target_->PushAxisAlignedClip(D2D1::RectF(float(dirty.left), float(dirty.top), float(dirty.right), float(dirty.bottom)),
                                 D2D1_ANTIALIAS_MODE_ALIASED);
    target_->Clear(D2D1::ColorF(0, 0, 0, 0));
    // Rewinding hands out the pooled brushes and layers from the start again. A pointer from
    // SolidBrush therefore holds its colour only until the next frame begins.
    brushCursor_ = 0;
    layerCursor_ = 0;
    return true;
}

// Ends drawing and shows the result. Layers still open are closed first, newest to oldest, because
// pushes and pops on a target must nest: the clip from BeginFrame was pushed before them and so
// comes off last.
bool IslandRenderer::EndFrame(POINT position, BYTE alpha, const IslandRectI& content, const IslandRectI& dirty,
                              bool full, double now) {
    while (!open_.empty()) PopLayer();
    target_->PopAxisAlignedClip();
    // Drawing calls report their errors only here. On failure nothing is presented, so the window
    // keeps its former picture and only the success flag in `present` changes.
    if (FAILED(target_->EndDraw())) {
        present.succeeded = false;
        return false;
    }
    // The size in use, not the capacity, so the slack at the right and bottom of the bitmap is
    // never shown.
    SIZE size{width_, height_};
    POINT source{0, 0};
    // The window's alpha multiplies the alpha of each pixel: with 128 here, an opaque pixel shows
    // at about half strength. Per-pixel blending needs premultiplied colours, which is the format
    // the target was made with.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    RECT dirtyRect{dirty.left, dirty.top, dirty.right, dirty.bottom};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof info;
    info.pptDst = &position;
    info.psize = &size;
    info.hdcSrc = dc_;
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    // Without a rectangle the system takes over the whole window; with one, only that part. The
    // source origin is zero, so window and bitmap coordinates are the same.
    info.prcDirty = full ? nullptr : &dirtyRect;
    if (!UpdateLayeredWindowIndirect(window_, &info)) {
        present.succeeded = false;
        return false;
    }
    // Recorded only after the system took the picture, so position, content and alpha describe
    // what is really on screen.
    present.succeeded = true;
    present.x = position.x;
    present.y = position.y;
    present.content = content;
    present.alpha = alpha;
    if (full) present.lastFull = now;
    return true;
}

// Drops what was made from the target and the factories before those themselves, and the GDI
// objects last. A second call finds the handles cleared, so the destructor may run it again.
void IslandRenderer::Release() {
    open_.clear();
    layerPool_.clear();
    nativeLayers_.clear();
    layerCursor_ = 0;
    brushes_.clear();
    brushCursor_ = 0;
    roles_ = RoleBrushes{};
    page = PageKit{};
    for (auto& e : shapes_) e = ShapeEntry{};
    artworkSlot = appIconSlot = BitmapSlot{};
    for (auto& b : bitmapSlots) b = BitmapSlot{};
    for (auto& m : marquees) m = MarqueeTextState{};
    for (auto& g : gradients) g = GradientSlot{};
    micDotBrush.Reset();
    camDotBrush.Reset();
    fadeSlideLayer.Reset();
    carouselLayer.Reset();
    viewSlots.reset();
    roundStroke_.Reset();
    lyricLayouts_.clear();
    kept_.clear();
    lyricsFormat_.Reset();
    cardDefinition_.Reset();
    cardExample_.Reset();
    card_ = LookupCardLayout{};
    for (auto& f : formats_) f.Reset();
    target_.Reset();
    dwrite_.Reset();
    d2d_.Reset();
    // The bitmap can only be deselected while its DC exists, so both are freed here in that order.
    if (dc_) {
        if (dib_) {
            SelectObject(dc_, previous_);
            DeleteObject(dib_);
            dib_ = nullptr;
        }
        DeleteDC(dc_);
        dc_ = nullptr;
    }
}

// Searches from the innermost layer outwards for an offscreen target. Native layers are passed
// over because they draw into the same target as their parent. Null before Initialize has
// succeeded.
ID2D1RenderTarget* IslandRenderer::Target() const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (!it->native) return it->target.Get();
    }
    return target_.Get();
}

// Hands out a different pooled brush on each call within a frame, so a painter can hold several
// colours at once. The pool grows to the largest number used in one frame. Null when a new brush
// cannot be made.
ID2D1SolidColorBrush* IslandRenderer::SolidBrush(IslandColor colour) {
    if (brushCursor_ == brushes_.size()) {
        ComPtr<ID2D1SolidColorBrush> brush;
        // Made from the frame's target but usable inside offscreen layers as well, since
        // compatible targets share resources with the target they came from.
        if (FAILED(target_->CreateSolidColorBrush(ToD2D(colour), brush.GetAddressOf()))) return nullptr;
        brushes_.push_back(brush);
    }
    ID2D1SolidColorBrush* brush = brushes_[brushCursor_++].Get();
    brush->SetColor(ToD2D(colour));
    // The brush may come back with the opacity a painter set in an earlier frame.
    brush->SetOpacity(1.0f);
    return brush;
}

ID2D1Layer* IslandRenderer::NextLayer() {
    // Pooled like the brushes: a steady frame creates no layer.
    if (!target_) return nullptr;
    // The cursor does not step back when a layer is popped, so nested layers never receive a layer
    // object that is still in use.
    if (layerCursor_ == nativeLayers_.size()) {
        ComPtr<ID2D1Layer> layer;
        if (FAILED(target_->CreateLayer(nullptr, layer.GetAddressOf()))) return nullptr;
        nativeLayers_.push_back(layer);
    }
    return nativeLayers_[layerCursor_++].Get();
}

bool IslandRenderer::PushLayer(ID2D1Geometry* mask, float opacity) {
    // The infinite rectangle stands for no bounds; PopLayer recognizes it by its huge edges.
    return PushLayer(D2D1::InfiniteRect(), mask, opacity);
}

// On false nothing was pushed. The caller must then leave out its PopLayer, or it would close an
// outer layer instead.
bool IslandRenderer::PushLayer(const D2D1_RECT_F& bounds, ID2D1Geometry* mask, float opacity) {
    ID2D1RenderTarget* parent = Target();
    if (!parent) return false;
    OpenLayer layer;
    // Takes a reference, so the mask lives until the pop even if the painter lets go of it
    // earlier.
    layer.mask = mask;
    layer.bounds = bounds;
    layer.opacity = std::clamp(opacity, 0.0f, 1.0f);
    // Saved because the painter may change the transform before the pop, while mask and bounds are
    // meant in the units of this moment.
    parent->GetTransform(&layer.transform);
    if (layersNative_) {
        ID2D1Layer* native = NextLayer();
        if (!native) return false;
        parent->PushLayer(D2D1::LayerParameters(bounds, mask, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                D2D1::IdentityMatrix(), layer.opacity),
                          native);
        layer.native = true;
        open_.push_back(layer);
        return true;
    }
    // Offscreen: one pooled target per nesting depth, the size of the frame's dirty area, drawn
    // under the transform current at the push so the painter's scale and moves carry on inside.
    const size_t depth = open_.size();
    // At least one pixel each way, so an empty dirty area still asks for a valid bitmap.
    const D2D1_SIZE_U pixels{UINT32(std::max(1, frame_.right - frame_.left)), UINT32(std::max(1, frame_.bottom - frame_.top))};
    // Has to happen before the reference below is taken, since resizing can move the elements and
    // leave it dangling.
    if (layerPool_.size() <= depth) layerPool_.resize(depth + 1);
    ComPtr<ID2D1BitmapRenderTarget>& pooled = layerPool_[depth];
    // A target of another size is thrown away. As long as the dirty area keeps its size, the same
    // targets serve frame after frame.
    if (pooled) {
        D2D1_SIZE_U have = pooled->GetPixelSize();
        if (have.width != pixels.width || have.height != pixels.height) pooled.Reset();
    }
    if (!pooled) {
        D2D1_SIZE_F dips{float(pixels.width), float(pixels.height)};
        D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
        if (FAILED(target_->CreateCompatibleRenderTarget(&dips, &pixels, &format,
                                                         D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                         pooled.GetAddressOf()))) {
            return false;
        }
    }
    layer.target = pooled;
    pooled->BeginDraw();
    pooled->SetTransform(layer.transform);
    // The pooled target still holds its last content, from a sibling layer or an earlier frame,
    // which would otherwise show through.
    pooled->Clear(D2D1::ColorF(0, 0, 0, 0));
    open_.push_back(layer);
    return true;
}

// Closes the innermost layer; harmless when none is open. An offscreen layer is painted into its
// parent through a bitmap brush: over the whole area when it has neither mask nor bounds,
// otherwise filling their shape.
void IslandRenderer::PopLayer() {
    if (open_.empty()) return;
    OpenLayer layer = open_.back();
    // Removed before Target() is asked below, so that it names the parent. It also keeps the stack
    // balanced when a later step fails; then only this layer's content is missing.
    open_.pop_back();
    if (layer.native) {
        Target()->PopLayer();
        return;
    }
    // The drawing has to be ended before the bitmap is complete enough to be used as a brush.
    if (FAILED(layer.target->EndDraw())) return;
    ComPtr<ID2D1Bitmap> bitmap;
    if (FAILED(layer.target->GetBitmap(bitmap.GetAddressOf()))) return;
    ID2D1RenderTarget* parent = Target();
    ComPtr<ID2D1BitmapBrush> brush;
    if (FAILED(parent->CreateBitmapBrush(bitmap.Get(), brush.GetAddressOf()))) return;
    // The opacity applies to the finished picture as a whole, so shapes that overlap inside the
    // layer do not show through one another.
    brush->SetOpacity(layer.opacity);
    D2D1_MATRIX_3X2_F saved;
    parent->GetTransform(&saved);
    // The infinite rectangle has edges near 3.4e38, far beyond this limit. Only the left and right
    // edges are tested, so bounds count only when both are finite.
    const bool bounded = layer.bounds.left > -1e30f && layer.bounds.right < 1e30f;
    if (!layer.mask && !bounded) {
        // A layer without a mask or bounds only fades its content: device pixels one to one.
        parent->SetTransform(D2D1::IdentityMatrix());
        parent->FillRectangle(D2D1::RectF(0, 0, float(frame_.right - frame_.left), float(frame_.bottom - frame_.top)),
                              brush.Get());
        parent->SetTransform(saved);
        return;
    }
    // The mask and bounds are shapes under the push's transform; the bitmap stays on the
    // device pixels it was drawn on, so the brush undoes that transform.
    if (auto inverse = Inverse(layer.transform)) brush->SetTransform(*inverse);
    // The brush is subject to this transform too, and its own inverse cancels it. With a scale of
    // 2, bitmap pixel 100 sits at 50 in the brush and is drawn at 100 again, while the shape
    // itself is scaled.
    parent->SetTransform(layer.transform);
    // Starts as the mask and is replaced only when the bounds were applied with success. If the
    // intersection fails, the mask alone clips; without a mask and without a box, nothing is
    // filled.
    ComPtr<ID2D1Geometry> shape = layer.mask;
    if (bounded) {
        ComPtr<ID2D1RectangleGeometry> box;
        if (SUCCEEDED(d2d_->CreateRectangleGeometry(layer.bounds, box.GetAddressOf()))) {
            if (!layer.mask) {
                shape = box;
            } else {
                ComPtr<ID2D1PathGeometry> both;
                ComPtr<ID2D1GeometrySink> sink;
                if (SUCCEEDED(d2d_->CreatePathGeometry(both.GetAddressOf())) && SUCCEEDED(both->Open(sink.GetAddressOf())) &&
                    SUCCEEDED(layer.mask->CombineWithGeometry(box.Get(), D2D1_COMBINE_MODE_INTERSECT, nullptr, sink.Get())) &&
                    SUCCEEDED(sink->Close())) {
                    shape = both;
                }
            }
        }
    }
    if (shape) parent->FillGeometry(shape.Get(), brush.Get());
    parent->SetTransform(saved);
}

// Answers are kept for the whole process and shared by all renderers, so fonts installed later are
// not noticed for names already asked. Without a DirectWrite factory the wanted name is stored as
// it stands, so Initialize should come first. The map has no lock.
std::wstring IslandRenderer::ResolveFamily(const std::wstring& wanted) {
    static std::map<std::wstring, std::wstring> resolved;
    if (auto it = resolved.find(wanted); it != resolved.end()) return it->second;
    ComPtr<IDWriteFontCollection> fonts;
    std::wstring result = wanted;
    if (dwrite_ && SUCCEEDED(dwrite_->GetSystemFontCollection(fonts.GetAddressOf(), FALSE))) {
        bool found = false;
        // The candidates come in order of preference and the first installed one wins.
        for (const std::wstring& family : FontPreference(wanted, MessageFontName())) {
            UINT32 index = 0;
            BOOL exists = FALSE;
            if (SUCCEEDED(fonts->FindFamilyName(family.c_str(), &index, &exists)) && exists) {
                result = family;
                found = true;
                break;
            }
        }
        if (!found && fonts->GetFontFamilyCount() > 0) {
            ComPtr<IDWriteFontFamily> first;
            ComPtr<IDWriteLocalizedStrings> names;
            UINT32 length = 0;
            if (SUCCEEDED(fonts->GetFontFamily(0, first.GetAddressOf())) &&
                SUCCEEDED(first->GetFamilyNames(names.GetAddressOf())) && SUCCEEDED(names->GetStringLength(0, &length))) {
                // DirectWrite reports the length without the terminator but wants room for it; the
                // extra unit is cut off again afterwards.
                std::wstring name(length + 1, L'\0');
                if (SUCCEEDED(names->GetString(0, name.data(), length + 1))) {
                    name.resize(length);
                    result = name;
                }
            }
        }
    }
    resolved[wanted] = result;
    return result;
}

// Cheap to call again with unchanged values. A real rebuild releases the formats, so pointers
// obtained from Format() earlier must be fetched anew. The window scale only influences the boost;
// the sizes themselves follow the text scale.
void IslandRenderer::RebuildTextFormats(float scale, const std::wstring& family, float textScale) {
    if (formatsBuilt_ && std::fabs(scale - builtScale_) < 0.001f && family == builtFamily_ &&
        std::fabs(textScale - builtTextScale_) < 0.001f) {
        return;
    }
    for (MeasuredText& m : memos) m = MeasuredText{};  // widths of the old formats
    formatsBuilt_ = true;
    builtTextScale_ = textScale;
    const float t = ClampTextScale(textScale);
    const float boost = SmallTextBoost(scale, textScale);
    smallTextBoost_ = boost;
    // The measured widths are keyed by raw format pointers, and a new format could land at the
    // address of a released one, so no memo may survive a rebuild.
    for (auto& m : memos) m.valid = false;
    for (auto& f : formats_) f.Reset();
    if (!dwrite_) return;
    // Without a chosen family, large and small text use different cuts of the same design; a
    // chosen family serves both.
    const std::wstring display = family.empty() ? L"Segoe UI Variable Display" : family;
    const std::wstring small = family.empty() ? L"Segoe UI Variable Small" : family;
    UINT32 index = 0;
    BOOL fluent = FALSE;
    ComPtr<IDWriteFontCollection> fonts;
    if (SUCCEEDED(dwrite_->GetSystemFontCollection(fonts.GetAddressOf(), FALSE))) {
        fonts->FindFamilyName(L"Segoe Fluent Icons", &index, &fluent);
    }
    iconFontHasFluent_ = fluent != FALSE;
    BOOL mdl2 = FALSE;
    if (fonts) fonts->FindFamilyName(L"Segoe MDL2 Assets", &index, &mdl2);
    iconFontInstalled_ = iconFontHasFluent_ || mdl2 != FALSE;
    const std::wstring icon = iconFontHasFluent_ ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets";
    struct FormatPlan {
        TextFormatId id;
        // Points at the local strings above, which outlive the table.
        const std::wstring* family;
        const wchar_t* fallback;
        int weight;
        float size;
        bool centred;
    };
    // The icon sizes do not follow the text scale. Only the clock takes the boost, and turns
    // bolder with it: at text scale 1 and boost 1.2 it is 15.6 units at weight 700, without boost
    // 13 units at 600.
    const FormatPlan plans[] = {
        {TextFormatId::Label, &display, L"Segoe UI Variable Display", 600, 13.5f * t, false},
        {TextFormatId::Small, &small, L"Segoe UI Variable Small", 400, 11 * t, false},
        {TextFormatId::Heading, &display, L"Segoe UI Variable Display", 700, 18 * t, true},
        {TextFormatId::Caption, &display, L"Segoe UI Variable Display", 700, 12 * t, true},
        {TextFormatId::Large, &display, L"Segoe UI Variable Display", 700, 42 * t, true},
        {TextFormatId::Clock, &display, L"Segoe UI Variable Display", boost > 1.001f ? 700 : 600, 13 * t * boost, true},
        {TextFormatId::Huge, &display, L"Segoe UI Variable Display", 700, 63 * t, true},
        {TextFormatId::Grid, &display, L"Segoe UI Variable Display", 700, 14.4f * t, true},
        {TextFormatId::Hero, &display, L"Segoe UI Variable Display", 700, 56 * t, true},
        {TextFormatId::Title, &display, L"Segoe UI Variable Display", 600, 16 * t, true},
        {TextFormatId::Icon, &icon, L"Segoe MDL2 Assets", 400, 16, false},
        {TextFormatId::IconLarge, &icon, L"Segoe MDL2 Assets", 400, 18, true},
        {TextFormatId::IconSmall, &icon, L"Segoe MDL2 Assets", 400, 14, true},
    };
    for (const FormatPlan& s : plans) {
        ComPtr<IDWriteTextFormat>& slot = formats_[size_t(s.id)];
        // A format that cannot be made leaves its slot null and the others go on, so Format() can
        // return null.
        if (FAILED(CreateTextFormatWithFallback(*s.family, s.fallback, s.weight, s.size, slot))) continue;
        slot->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        if (s.centred) {
            slot->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            slot->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        }
    }
    // Written only on the full path; the return for a missing factory leaves these two as they
    // were.
    builtScale_ = scale;
    builtFamily_ = family;
}

// On failure the slot is null, whatever it held before. Tries equal to the family are not repeated
// for the fallback, so the same name given twice leads to just that name and then the last resort.
HRESULT IslandRenderer::CreateTextFormatWithFallback(const std::wstring& family, const std::wstring& fallback,
                                                     int weight, float size, ComPtr<IDWriteTextFormat>& slot) {
    slot.Reset();
    if (!dwrite_) return E_POINTER;
    std::vector<std::wstring> tries{family};
    if (!fallback.empty() && fallback != family) tries.push_back(fallback);
    tries.push_back(L"Segoe UI");
    HRESULT hr = E_FAIL;
    for (const std::wstring& f : tries) {
        hr = dwrite_->CreateTextFormat(ResolveFamily(f).c_str(), nullptr, DWRITE_FONT_WEIGHT(weight),
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size, L"",
                                       slot.GetAddressOf());
        if (SUCCEEDED(hr) && slot) return hr;
        slot.Reset();
    }
    // A call that reported success but delivered no format still counts as failure, so callers
    // need to test only the result code.
    return FAILED(hr) ? hr : E_FAIL;
}

// Looks for the same text, format and size first and lays the text out only when none matches. An
// empty text, a null format or a failed layout measures 0, and that 0 is remembered like any other
// width.
float IslandRenderer::MeasureTextCached(const std::wstring& text, IDWriteTextFormat* format, MeasuredText& memo) {
    const float size = format ? format->GetFontSize() : 0;
    for (const MeasuredText::Entry& e : memo.recent) {
        if (e.format == format && e.size == size && e.text == text) {
            memo.text = text;
            memo.width = e.width;
            memo.valid = true;
            return e.width;
        }
    }
    float width = 0;
    if (format && dwrite_ && !text.empty()) {
        ComPtr<IDWriteTextLayout> layout;
        DWRITE_TEXT_METRICS metrics{};
        if (SUCCEEDED(dwrite_->CreateTextLayout(text.c_str(), UINT32(text.size()), format, 4096, 36, layout.GetAddressOf())) &&
            SUCCEEDED(layout->GetMetrics(&metrics))) {
            // Trailing spaces count, so a text that ends in one is measured wider than its visible
            // letters.
            width = std::max(width, metrics.widthIncludingTrailingWhitespace);
        }
    }
    // Holds eight entries and drops the one added first. A hit does not move its entry, so age
    // counts, not use.
    if (memo.recent.size() >= 8) memo.recent.erase(memo.recent.begin());
    memo.recent.push_back({text, format, size, width});
    memo.text = text;
    memo.width = width;
    memo.valid = true;
    return width;
}

// Gives 0 when the caret cannot be placed; callers that must tell this from a real 0 use CaretAt.
float IslandRenderer::CaretX(IDWriteTextLayout* layout, unsigned index) {
    float x = 0;
    CaretAt(layout, index, x);
    return x;
}

bool IslandRenderer::CaretAt(IDWriteTextLayout* layout, unsigned index, float& caret) {
    caret = 0;
    if (!layout) return false;
    FLOAT x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS hit{};
    // A caret at 0 is believed only for the first unit. For a later index it is taken as a sign
    // that hit-testing did not work, and the cluster widths decide.
    if (SUCCEEDED(layout->HitTestTextPosition(index, FALSE, &x, &y, &hit)) && (index == 0 || x > 0)) {
        caret = x;
        return true;
    }
    UINT32 count = 0;
    // Called without a buffer just to learn the count. The call reports a too small buffer then,
    // so its result is not checked.
    layout->GetClusterMetrics(nullptr, 0, &count);
    std::vector<DWRITE_CLUSTER_METRICS> metrics(count);
    if (count == 0 || FAILED(layout->GetClusterMetrics(metrics.data(), count, &count))) return false;
    std::vector<ClusterWidth> clusters;
    for (const auto& m : metrics) clusters.push_back({m.width, m.length});
    caret = CaretFromClusters(clusters, index);
    return true;
}

std::pair<float, float> IslandRenderer::TextRangeExtent(IDWriteTextLayout* layout, unsigned start, unsigned length) {
    // An empty range has a place but no width; a null layout gives zero for both.
    if (!layout || length == 0) return {CaretX(layout, start), 0};
    UINT32 count = 0;
    layout->HitTestTextRange(start, length, 0, 0, nullptr, 0, &count);
    std::vector<DWRITE_HIT_TEST_METRICS> hits(count);
    if (count > 0 && SUCCEEDED(layout->HitTestTextRange(start, length, 0, 0, hits.data(), count, &count)) && count > 0) {
        float left = hits[0].left, right = hits[0].left + hits[0].width;
        // Text of mixed direction can split one range into several boxes; their union is taken.
        for (UINT32 i = 1; i < count; ++i) {
            if (hits[i].top != hits[0].top) break;  // first line only
            left = std::min(left, hits[i].left);
            right = std::max(right, hits[i].left + hits[i].width);
        }
        // A range that came back without width is not trusted and falls through to the carets.
        if (right > left) return {left, right - left};
    }
    // The carets may come in reverse order where text runs right to left: 40 and 25 give a left
    // edge of 25 and a width of 15.
    const float a = CaretX(layout, start), b = CaretX(layout, start + length);
    return {std::min(a, b), std::fabs(b - a)};
}

ComPtr<ID2D1PathGeometry> IslandRenderer::RoundedRectPath(const D2D1_RECT_F& r, float radius) {
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (!d2d_ || FAILED(d2d_->CreatePathGeometry(path.GetAddressOf())) || FAILED(path->Open(sink.GetAddressOf()))) {
        return nullptr;
    }
    const float w = r.right - r.left, h = r.bottom - r.top;
    // Limits the corner to half the shorter side: a box of 100 by 40 with radius 30 gets 20 and
    // becomes a pill. A negative radius counts as 0 and gives sharp corners.
    const float rad = std::max(0.0f, std::min(radius, std::min(w, h) / 2));
    const float pi = 3.14159265f;
    // Runs clockwise from the left end of the top edge. Each line ends exactly where the next arc
    // starts, which AddArcBeziers relies on.
    sink->BeginFigure(D2D1::Point2F(r.left + rad, r.top), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(r.right - rad, r.top));
    if (rad > 0) AddArc(sink.Get(), D2D1::Point2F(r.right - rad, r.top + rad), rad, -pi / 2, pi / 2);
    sink->AddLine(D2D1::Point2F(r.right, r.bottom - rad));
    if (rad > 0) AddArc(sink.Get(), D2D1::Point2F(r.right - rad, r.bottom - rad), rad, 0, pi / 2);
    sink->AddLine(D2D1::Point2F(r.left + rad, r.bottom));
    if (rad > 0) AddArc(sink.Get(), D2D1::Point2F(r.left + rad, r.bottom - rad), rad, pi / 2, pi / 2);
    sink->AddLine(D2D1::Point2F(r.left, r.top + rad));
    if (rad > 0) AddArc(sink.Get(), D2D1::Point2F(r.left + rad, r.top + rad), rad, pi, pi / 2);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // A path can be used only once its sink has closed without error, so a half-built one is never
    // returned.
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

// Leaves `lines` and `height` untouched when it fails. The format has to allow wrapping for the
// width to have an effect on the line count.
bool IslandRenderer::MeasureTextBlock(const std::wstring& text, IDWriteTextFormat* format, float width, unsigned& lines,
                                      float& height) {
    ComPtr<IDWriteTextLayout> layout;
    DWRITE_TEXT_METRICS m{};
    if (!dwrite_ || !format ||
        FAILED(dwrite_->CreateTextLayout(text.c_str(), UINT32(text.size()), format, width, 4096, layout.GetAddressOf())) ||
        FAILED(layout->GetMetrics(&m))) {
        return false;
    }
    lines = m.lineCount;
    height = m.height;
    return true;
}

// Supplies two measurements and leaves the choice of the cut to TrimToLines. Without text, format
// or factory the text comes back whole with height 0.
std::pair<std::wstring, float> IslandRenderer::TrimTextToLines(const std::wstring& text, IDWriteTextFormat* format,
                                                               unsigned mostLines) {
    if (!format || text.empty() || !dwrite_) return {text, 0};
    BlockFn block = [&](const std::wstring& t) -> std::optional<TextBlock> {
        TextBlock b;
        if (!MeasureTextBlock(t, format, 330, b.lines, b.height)) return std::nullopt;
        return b;
    };
    // Counts the code units in the first lines of the untrimmed text: with lines of 40, 38 and 20
    // units, two lines give 78. It wraps at the same width as the measurement above, so both see
    // the same breaks. 0 means it could not tell.
    auto keep = [&](unsigned lines) -> unsigned {
        ComPtr<IDWriteTextLayout> layout;
        if (FAILED(dwrite_->CreateTextLayout(text.c_str(), UINT32(text.size()), format, 330, 4096, layout.GetAddressOf()))) {
            return 0;
        }
        UINT32 count = 0;
        layout->GetLineMetrics(nullptr, 0, &count);
        std::vector<DWRITE_LINE_METRICS> metrics(count);
        if (count == 0 || FAILED(layout->GetLineMetrics(metrics.data(), count, &count))) return 0;
        unsigned units = 0;
        for (unsigned i = 0; i < std::min<unsigned>(lines, count); ++i) units += metrics[i].length;
        return std::min<unsigned>(units, unsigned(text.size()));
    };
    return TrimToLines(text, mostLines, block, keep);
}

// Reads the palette, so the frame's colours have to be filled in before this runs. A brush that
// could not be made stays null and is tried again at the next call.
void IslandRenderer::PrepareRoleBrushes(const IslandSettings& s, IslandColor accent) {
    if (!target_) return;
    // The last argument is false for the brushes with fixed colours, which need no update after
    // they are made.
    auto ensure = [&](ComPtr<ID2D1SolidColorBrush>& brush, IslandColor colour, bool recolour) {
        if (!brush) {
            target_->CreateSolidColorBrush(ToD2D(colour), brush.GetAddressOf());
        } else if (recolour) {
            brush->SetColor(ToD2D(colour));  // opacity stays what its last user set
        }
    };
    IslandColor primary = s.textPrimaryColor, secondary = s.textSecondaryColor;
    // Text opacity is fixed here; an alpha in the user's colours is overridden.
    primary.a = 0.98f;
    secondary.a = 0.9f;
    ensure(roles_.accent, accent, true);
    ensure(roles_.alert, {1.0f, 0.27f, 0.27f, 1.0f}, false);
    ensure(roles_.primary, primary, true);
    ensure(roles_.secondary, secondary, true);
    ensure(roles_.base, {0.01f, 0.01f, 0.012f, s.tintIntensity}, true);
    ensure(roles_.shade, {0, 0, 0, 0.7f}, false);
    ensure(roles_.wash, palette.washColor, true);
    ensure(roles_.tile, palette.tileColor, true);
    IslandColor glyph = palette.primaryTextColor;
    ensure(roles_.glyph, glyph, true);
    // The other role brushes keep the opacity last set on them, but the page painters expect this
    // one at full strength.
    if (roles_.glyph) roles_.glyph->SetOpacity(1.0f);
    // Borrowed pointers: the role brushes own the objects, and a pointer is null where its brush
    // could not be made.
    page.glyphBrush = roles_.glyph.Get();
    page.cardBrush = roles_.wash.Get();
    page.hoveredCardBrush = roles_.tile.Get();
    page.foreground = palette.primaryTextColor;
    page.accent = palette.accent;
    page.divider = palette.dividerColor;
    page.track = palette.tileColor;
    page.contentOpacity = 1;
}

// Tries the family and then the default. The slot stays null when both fail, and the texts are
// then left untrimmed with height 0.
void IslandRenderer::CreateCardTextFormat(const std::wstring& family, DWRITE_FONT_STYLE style, float size,
                                          ComPtr<IDWriteTextFormat>& slot) {
    slot.Reset();
    if (!dwrite_) return;
    for (const std::wstring& f : {ResolveFamily(family), ResolveFamily(L"Segoe UI")}) {
        if (SUCCEEDED(dwrite_->CreateTextFormat(f.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, style,
                                                DWRITE_FONT_STRETCH_NORMAL, size, L"", slot.GetAddressOf()))) {
            break;
        }
        slot.Reset();
    }
    if (slot) {
        slot->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        slot->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        slot->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    }
}

// Keeps two things apart: the formats, remade when text scale or family change, and the trimmed
// texts, redone when either text changes. The result refers to one shared record that the next
// call may overwrite.
const IslandRenderer::LookupCardLayout& IslandRenderer::LookupCardTexts(const std::wstring& definition,
                                                                        const std::wstring& example,
                                                                        const IslandSettings& s) {
    const float t = ClampTextScale(s.textScale);
    if (!(cardDefinition_ && cardExample_ && std::fabs(t - cardTextScale_) < 0.001f && s.fontFamily == cardFamily_)) {
        const std::wstring family = s.fontFamily.empty() ? L"Segoe UI Variable Small" : s.fontFamily;
        // The same texts break differently in another font or size, so the trimmed versions go
        // with the old formats.
        card_.valid = false;
        CreateCardTextFormat(family, DWRITE_FONT_STYLE_NORMAL, 12 * t, cardDefinition_);
        CreateCardTextFormat(family, DWRITE_FONT_STYLE_ITALIC, 11.5f * t, cardExample_);
        cardTextScale_ = t;
        cardFamily_ = s.fontFamily;
    }
    // The separator keeps pairs apart that would join to the same string, such as "ab" with "c"
    // and "a" with "bc".
    std::wstring key = definition + L"\u001F" + example;
    if (card_.valid && card_.key == key) return card_;
    std::tie(card_.definition, card_.definitionHeight) = TrimTextToLines(definition, cardDefinition_.Get(), 4);
    std::tie(card_.example, card_.exampleHeight) = TrimTextToLines(example, cardExample_.Get(), 2);
    card_.key = std::move(key);
    card_.valid = true;
    return card_;
}

float IslandRenderer::LookupPanelHeight(int phase, const std::wstring& definition, const std::wstring& example,
                                        const std::wstring& subtitle, const IslandSettings& s, int rows,
                                        bool queryEmpty) {
    if (phase == 2) {
        const LookupCardLayout& card = LookupCardTexts(definition, example, s);
        // The padding grows with large text but does not shrink with small text.
        const float b = std::max(ClampTextScale(s.textScale), 1.0f);
        float e = card.definitionHeight;
        if (!card.example.empty()) e += card.exampleHeight + 5;
        const float x = subtitle.empty() ? 2 : 15 * b;
        // At text scale 1, a definition of 32 and an example of 15 with a subtitle give 32 + 15 +
        // 5 + 20 + 15 + 48 = 135, and the 46 added below makes 181. Long texts stop at 300.
        const float h = std::clamp(e + 20 * b + x + 48, 54.0f, 300.0f);
        return std::clamp(h + 46, 54.0f, 300.0f);
    }
    if (phase == 0) {
        if (rows <= 0) return 100;
        // Rows of 32 with gaps of 3 between them: three rows take 96 + 6 + 12, which makes 172
        // with a typed query and 190 with an empty one.
        return float(32 * rows + 3 * (rows - 1) + 12 + (queryEmpty ? 76 : 58));
    }
    return 100;
}

// The slot is null when neither family works. Unlike the card formats, this one keeps its text on
// a single line.
void IslandRenderer::CreateHeavyTextFormat(const std::wstring& family, float size, ComPtr<IDWriteTextFormat>& slot) {
    slot.Reset();
    if (!dwrite_) return;
    for (const std::wstring& f : {ResolveFamily(family), ResolveFamily(L"Segoe UI")}) {
        if (SUCCEEDED(dwrite_->CreateTextFormat(f.c_str(), nullptr, DWRITE_FONT_WEIGHT(900), DWRITE_FONT_STYLE_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL, size, L"", slot.GetAddressOf()))) {
            break;
        }
        slot.Reset();
    }
    if (slot) {
        slot->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        slot->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    }
}
