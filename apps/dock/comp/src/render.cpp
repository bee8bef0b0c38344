// Frames of the composition layer: composed on the CPU from cached pictures into a DIB and
// shown with UpdateLayeredWindowIndirect. Only the part of the window holding something is
// drawn; a frame also clears what the previous one covered.
#include <d3d11.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/win.h"
#include "core.h"
#include "renderer.h"
#include "comp/presenter.h"

namespace vm::comp::detail {

namespace {

Matrix3x2 local_matrix(const Visual* v) {
    Vec3 s = v->scale(), o = v->offset();
    return {s.x, 0, 0, s.y, o.x, o.y};
}

Vec2 visual_size(const Visual* v, Vec2 parent) {
    Vec2 s = v->size(), r = v->relative_size();
    return {s.x + r.x * parent.x, s.y + r.y * parent.y};
}

// A backdrop brush is see-through here: the system's blur comes from a window of the dock's
// own behind the layered window, where the system offers one.
bool draws_nothing(const Brush* b) { return !b || dynamic_cast<const BackdropBrush*>(b); }

uint64_t brush_stamp(const Brush* b) {
    if (!b) return 0;
    uint64_t s = b->stamp();
    if (auto* sb = dynamic_cast<const SurfaceBrush*>(b)) {
        if (sb->surface()) s = std::max(s, sb->surface()->stamp());
    } else if (auto* ng = dynamic_cast<const NineGridBrush*>(b)) {
        s = std::max(s, brush_stamp(ng->source().get()));
    }
    return s;
}

RectF geometry_rect(const RoundedRectangleGeometry& g) {
    Vec2 o = g.offset(), s = g.size();
    return {o.x, o.y, o.x + s.x, o.y + s.y};
}

// Things drawn in a subtree, counting up to limit (group opacity needs a layer from two on).
int count_primitives(const Visual* v, int limit) {
    if (!v->is_visible() || v->opacity() <= 0) return 0;
    int n = 0;
    if (auto* s = dynamic_cast<const SpriteVisual*>(v)) {
        if (!draws_nothing(s->brush().get())) ++n;
        if (s->shadow()) ++n;
    }
    if (auto* sh = dynamic_cast<const ShapeVisual*>(v)) {
        for (auto& shape : sh->shapes()) {
            if (shape->fill_brush()) ++n;
            if (shape->stroke_brush()) ++n;
        }
    }
    for (auto& c : static_cast<const ContainerVisual*>(v)->children().items()) {
        if (n >= limit) break;
        n += count_primitives(c.get(), limit - n);
    }
    return n;
}

RectI intersect_pixels(const RectI& a, const RectI& b) {
    RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.empty() ? RectI{} : r;
}

// What a fully transparent pixel under the alpha floor is shown as: black at the least alpha.
constexpr uint32_t kFloorPixel = 0x01000000u;

// Puts the new picture of region (px covering d, zero elsewhere; kFloorPixel where that leaves
// a pixel of a floor rectangle transparent) into shown (stride pixels a row) and returns the
// rectangle of pixels that changed. scratch holds a floored row.
RectI update_shown(uint32_t* shown, size_t stride, const RectI& region, const RectI& d, const uint32_t* px,
                   const std::vector<RectI>& floor, std::vector<uint32_t>& scratch) {
    int32_t lo_x = region.right, hi_x = region.left, lo_y = region.bottom, hi_y = region.top;
    // One run of a row: writes it and widens the changed rectangle by what differed.
    auto run = [&](uint32_t* at, const uint32_t* from, int32_t x0, int32_t n, int32_t y) {
        if (n <= 0) return;
        int32_t first = -1;
        if (from) {
            if (std::memcmp(at, from, static_cast<size_t>(n) * 4) == 0) return;
            first = 0;
            while (at[first] == from[first]) ++first;
            int32_t last = n - 1;
            while (at[last] == from[last]) --last;
            std::memcpy(at + first, from + first, static_cast<size_t>(last - first + 1) * 4);
            lo_x = std::min(lo_x, x0 + first);
            hi_x = std::max(hi_x, x0 + last + 1);
        } else {
            int32_t i = 0;
            while (i < n && at[i] == 0) ++i;
            if (i == n) return;
            int32_t last = n - 1;
            while (at[last] == 0) --last;
            std::memset(at + i, 0, static_cast<size_t>(last - i + 1) * 4);
            lo_x = std::min(lo_x, x0 + i);
            hi_x = std::max(hi_x, x0 + last + 1);
        }
        lo_y = std::min(lo_y, y);
        hi_y = std::max(hi_y, y + 1);
    };
    const auto floored = [&](int32_t y) {
        return std::any_of(floor.begin(), floor.end(), [&](const RectI& f) {
            return y >= f.top && y < f.bottom && f.left < region.right && f.right > region.left;
        });
    };
    for (int32_t y = region.top; y < region.bottom; ++y) {
        uint32_t* row = shown + static_cast<size_t>(y) * stride;
        const bool drawn = !d.empty() && y >= d.top && y < d.bottom;
        const uint32_t* drawn_row = drawn ? px + static_cast<size_t>(y - d.top) * d.width() : nullptr;
        if (floored(y)) {
            // The row as it is to be shown, then compared as a whole.
            scratch.assign(static_cast<size_t>(region.width()), 0);
            if (drawn) std::memcpy(scratch.data() + (d.left - region.left), drawn_row, static_cast<size_t>(d.width()) * 4);
            for (const RectI& f : floor) {
                if (y < f.top || y >= f.bottom) continue;
                const int32_t lo = std::max(f.left, region.left), n = std::min(f.right, region.right) - lo;
                uint32_t* at = scratch.data() + (lo - region.left);
                // Branchless: the bar's rows under the input window pass here every frame.
                for (int32_t i = 0; i < n; ++i) at[i] = at[i] != 0 ? at[i] : kFloorPixel;
            }
            run(row + region.left, scratch.data(), region.left, region.width(), y);
            continue;
        }
        if (!drawn) {
            run(row + region.left, nullptr, region.left, region.width(), y);
            continue;
        }
        run(row + region.left, nullptr, region.left, d.left - region.left, y);
        run(row + d.left, drawn_row, d.left, d.width(), y);
        run(row + d.right, nullptr, d.right, region.right - d.right, y);
    }
    if (lo_x >= hi_x || lo_y >= hi_y) return {};
    return {lo_x, lo_y, hi_x, hi_y};
}

// Bounds of what the visual itself draws (not its children), in the coordinates w maps into.
RectF own_bounds(const Visual* v, Vec2 size, const Matrix3x2& w) {
    RectF local;
    RectF own{0, 0, size.x, size.y};
    if (auto* s = dynamic_cast<const SpriteVisual*>(v)) {
        if (!draws_nothing(s->brush().get())) local = unite(local, own);
        if (auto& sh = s->shadow()) {
            float e = static_cast<float>(shadow_extent(sh->blur_radius()));
            Vec3 o = sh->offset();
            local = unite(local, {o.x - e, o.y - e, o.x + size.x + e, o.y + size.y + e});
        }
    }
    if (auto* sv = dynamic_cast<const ShapeVisual*>(v)) {
        for (auto& shape : sv->shapes()) {
            if (!shape->geometry()) continue;
            RectF r = geometry_rect(*shape->geometry());
            float half = shape->stroke_brush() ? shape->stroke_thickness() / 2 + 1 : 0;
            local = unite(local, {r.left - half, r.top - half, r.right + half, r.bottom + half});
        }
    }
    return local.empty() ? RectF{} : transform_bounds(w, local);
}

RectF content_bounds(const Visual* v, Vec2 size, const Matrix3x2& w) {
    RectF out = own_bounds(v, size, w);
    for (auto& c : static_cast<const ContainerVisual*>(v)->children().items()) {
        out = unite(out, subtree_bounds(c.get(), size, w));
    }
    return out;
}

// What the visual's clip leaves of b (bounds in the coordinates w maps into).
RectF clipped_bounds(const Visual* v, Vec2 size, const Matrix3x2& w, RectF b) {
    if (auto* ic = dynamic_cast<const InsetClip*>(v->clip().get())) {
        RectF r{ic->left_inset(), ic->top_inset(), size.x - ic->right_inset(), size.y - ic->bottom_inset()};
        return r.empty() ? RectF{} : intersect(b, transform_bounds(w, r));
    }
    // An outside clip keeps what lies beyond its rectangle: it bounds nothing.
    if (auto* gc = dynamic_cast<const GeometricClip*>(v->clip().get()); gc && gc->geometry() && !gc->outside())
        return intersect(b, transform_bounds(w, geometry_rect(*gc->geometry())));
    return b;
}

// Largest change stamp of what the visual itself draws: it, its clip, brushes, shadow, shapes.
uint64_t own_stamp(const Visual* v) {
    uint64_t s = v->stamp();
    if (auto& c = v->clip()) {
        s = std::max(s, c->stamp());
        if (auto* gc = dynamic_cast<const GeometricClip*>(c.get()); gc && gc->geometry())
            s = std::max(s, gc->geometry()->stamp());
    }
    if (auto* sp = dynamic_cast<const SpriteVisual*>(v)) {
        s = std::max(s, brush_stamp(sp->brush().get()));
        if (auto& sh = sp->shadow()) s = std::max({s, sh->stamp(), brush_stamp(sh->mask().get())});
    }
    if (auto* sv = dynamic_cast<const ShapeVisual*>(v)) {
        for (auto& shape : sv->shapes()) {
            s = std::max({s, shape->stamp(), brush_stamp(shape->fill_brush().get()),
                          brush_stamp(shape->stroke_brush().get())});
            if (shape->geometry()) s = std::max(s, shape->geometry()->stamp());
        }
    }
    return s;
}

struct DamageWalk {
    const DamageRecords& before;
    DamageRecords now;
    std::vector<RectF> damage;
};

// The subtree's bounds, as subtree_bounds gives them, noting each visual's bounds and stamp;
// a visual that is new or changed damages what its subtree covered before and covers now.
RectF walk_damage(const Visual* v, Vec2 parent_size, const Matrix3x2& m, bool root, DamageWalk& walk) {
    RectF b;
    if (v->is_visible() && v->opacity() > 0) {
        Vec2 size = root ? root_size(v, parent_size) : visual_size(v, parent_size);
        Matrix3x2 w = multiply(local_matrix(v), m);
        b = own_bounds(v, size, w);
        for (auto& c : static_cast<const ContainerVisual*>(v)->children().items())
            b = unite(b, walk_damage(c.get(), size, w, false, walk));
        b = clipped_bounds(v, size, w, b);
    }
    const uint64_t stamp = own_stamp(v);
    auto it = walk.before.find(v);
    if (it == walk.before.end()) walk.damage.push_back(b);
    else if (it->second.stamp != stamp) walk.damage.push_back(unite(it->second.bounds, b));
    walk.now[v] = DamageRecord{b, stamp};
    return b;
}

// Whole-pixel rectangles inside the window holding the damage; overlapping or nearly
// touching ones become one, and many become their bounding box.
std::vector<RectI> damage_regions(const std::vector<RectF>& damage, const RectI& window) {
    std::vector<RectI> out;
    for (const RectF& f : damage) {
        if (f.empty()) continue;
        RectI r = intersect_pixels(outer_pixels(f), window);
        if (!r.empty()) out.push_back(r);
    }
    auto area = [](const RectI& r) { return int64_t(r.width()) * r.height(); };
    auto hull = [](const RectI& a, const RectI& b) {
        return RectI{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < out.size() && !merged; ++i)
            for (size_t j = i + 1; j < out.size() && !merged; ++j) {
                // Composing a rectangle costs a walk of the tree: two that leave little
                // between them are cheaper as one.
                const RectI h = hull(out[i], out[j]);
                if (area(h) <= (area(out[i]) + area(out[j])) * 5 / 4 + 64 * 64) {
                    out[i] = h;
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    if (out.size() > 6) {
        RectI all = out.front();
        for (const RectI& r : out) all = hull(all, r);
        out = {all};
    }
    return out;
}

}  // namespace

Vec2 root_size(const Visual* v, Vec2 target) {
    // A target's root that was given no size fills the target, so a clip on it (a flight's
    // root cut below the dock item) has the window to work on.
    Vec2 s = visual_size(v, target);
    if (v->size() == Vec2{} && v->relative_size() == Vec2{}) s = target;
    return s;
}

RectF subtree_bounds(const Visual* v, Vec2 parent_size, const Matrix3x2& m, bool root) {
    if (!v || !v->is_visible() || v->opacity() <= 0) return {};
    Vec2 size = root ? root_size(v, parent_size) : visual_size(v, parent_size);
    Matrix3x2 w = multiply(local_matrix(v), m);
    return clipped_bounds(v, size, w, content_bounds(v, size, w));
}

uint64_t tree_stamp(const Visual* v) {
    if (!v) return 0;
    uint64_t s = own_stamp(v);
    for (auto& c : static_cast<const ContainerVisual*>(v)->children().items()) s = std::max(s, tree_stamp(c.get()));
    return s;
}

// ---- Renderer plumbing ----------------------------------------------------------------------

Result<std::unique_ptr<Renderer>> Renderer::create(ID2D1Device* device) {
    auto r = std::make_unique<Renderer>();
    r->device = device;
    if (!r->context_at(0)) return hresult_error("ID2D1Device::CreateDeviceContext", E_FAIL);
    return r;
}

Renderer::~Renderer() {
    if (mem_dc) {
        if (old_bitmap) SelectObject(mem_dc, old_bitmap);
        DeleteDC(mem_dc);
    }
    if (dib) DeleteObject(dib);
}

ID2D1DeviceContext* Renderer::context_at(size_t d) {
    while (contexts.size() <= d) {
        ComPtr<ID2D1DeviceContext> dc;
        HRESULT hr = device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, dc.GetAddressOf());
        if (FAILED(hr) || !dc) {
            fail("ID2D1Device::CreateDeviceContext", FAILED(hr) ? hr : E_POINTER);
            return nullptr;
        }
        dc->SetDpi(96, 96);
        contexts.push_back(dc);
    }
    return contexts[d].Get();
}

void Renderer::fail(const char* call, HRESULT hr) {
    if (!frame_error) frame_error = hresult_error(call, hr);
}

Result<PooledBitmap*> Renderer::acquire(std::vector<std::unique_ptr<PooledBitmap>>& pool, uint32_t w, uint32_t h,
                                        bool cpu) {
    w = std::max<uint32_t>(w, 1);
    h = std::max<uint32_t>(h, 1);
    PooledBitmap* best = nullptr;
    for (auto& up : pool) {
        PooledBitmap& p = *up;
        if (p.in_use || !p.bitmap || p.width < w || p.height < h) continue;
        // Avoid holding a monitor-sized bitmap for a small one.
        if (static_cast<uint64_t>(p.width) * p.height > 4ull * std::max<uint64_t>(static_cast<uint64_t>(w) * h, 4096)) continue;
        if (!best || p.width * p.height < best->width * best->height) best = &p;
    }
    if (!best) {
        auto round_up = [](uint32_t v) { return (v + 63) / 64 * 64; };
        D2D1_BITMAP_PROPERTIES1 props{};
        props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
        props.dpiX = props.dpiY = 96;
        props.bitmapOptions = cpu ? (D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW)
                                  : D2D1_BITMAP_OPTIONS_TARGET;
        auto nb = std::make_unique<PooledBitmap>();
        nb->width = round_up(w);
        nb->height = round_up(h);
        HRESULT hr = context_at(0)->CreateBitmap({nb->width, nb->height}, nullptr, 0, &props, nb->bitmap.GetAddressOf());
        if (FAILED(hr) || !nb->bitmap) return hresult_error("ID2D1DeviceContext::CreateBitmap", FAILED(hr) ? hr : E_POINTER);
        if (pool.size() >= 4) std::erase_if(pool, [](const std::unique_ptr<PooledBitmap>& p) { return !p->in_use; });
        pool.push_back(std::move(nb));
        best = pool.back().get();
    }
    best->in_use = true;
    return best;
}

Result<std::vector<uint32_t>> Renderer::read_back_texture(ID3D11Texture2D* source, uint32_t w, uint32_t h) {
    ComPtr<ID3D11Device> d3d;
    source->GetDevice(d3d.GetAddressOf());
    if (!d3d) return hresult_error("ID3D11Texture2D::GetDevice", E_POINTER);
    ComPtr<ID3D11DeviceContext> immediate;
    d3d->GetImmediateContext(immediate.GetAddressOf());
    if (!immediate) return hresult_error("ID3D11Device::GetImmediateContext", E_POINTER);
    w = std::max<uint32_t>(w, 1);
    h = std::max<uint32_t>(h, 1);
    PooledBitmap* p = nullptr;
    for (auto& up : readbacks) {
        PooledBitmap& c = *up;
        if (c.in_use || !c.staging || c.width < w || c.height < h) continue;
        // Avoid holding a monitor-sized texture for a small picture.
        if (static_cast<uint64_t>(c.width) * c.height > 4ull * std::max<uint64_t>(static_cast<uint64_t>(w) * h, 4096)) continue;
        if (!p || c.width * c.height < p->width * p->height) p = &c;
    }
    if (!p) {
        auto nb = std::make_unique<PooledBitmap>();
        nb->width = (w + 63) / 64 * 64;
        nb->height = (h + 63) / 64 * 64;
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = nb->width;
        desc.Height = nb->height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
        HRESULT hr = d3d->CreateTexture2D(&desc, nullptr, nb->staging.GetAddressOf());
        if (FAILED(hr) || !nb->staging) return hresult_error("ID3D11Device::CreateTexture2D", FAILED(hr) ? hr : E_POINTER);
        if (readbacks.size() >= 4) std::erase_if(readbacks, [](const std::unique_ptr<PooledBitmap>& b) { return !b->in_use; });
        readbacks.push_back(std::move(nb));
        p = readbacks.back().get();
    }
    D3D11_BOX box{0, 0, 0, w, h, 1};
    immediate->CopySubresourceRegion(p->staging.Get(), 0, 0, 0, 0, source, 0, &box);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    HRESULT hr = immediate->Map(p->staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
    if (FAILED(hr)) return hresult_error("ID3D11DeviceContext::Map", hr);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    auto* bits = static_cast<const uint8_t*>(mapped.pData);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(&out[static_cast<size_t>(y) * w], bits + static_cast<size_t>(y) * mapped.RowPitch, w * 4);
    immediate->Unmap(p->staging.Get(), 0);
    return out;
}

Result<std::vector<uint32_t>> Renderer::read_back(ID2D1Bitmap1* bitmap, uint32_t w, uint32_t h) {
    ComPtr<IDXGISurface> surface;
    ComPtr<ID3D11Texture2D> texture;
    if (SUCCEEDED(bitmap->GetSurface(surface.GetAddressOf())) && surface && SUCCEEDED(surface.As(&texture)))
        return read_back_texture(texture.Get(), w, h);
    auto rb = acquire(readbacks, w, h, true);
    if (!rb.ok()) return rb.error();
    PooledBitmap* p = rb.value();
    D2D1_POINT_2U at{0, 0};
    D2D1_RECT_U src{0, 0, w, h};
    HRESULT hr = p->bitmap->CopyFromBitmap(&at, bitmap, &src);
    if (FAILED(hr)) {
        p->in_use = false;
        return hresult_error("ID2D1Bitmap1::CopyFromBitmap", hr);
    }
    D2D1_MAPPED_RECT mapped{};
    hr = p->bitmap->Map(D2D1_MAP_OPTIONS_READ, &mapped);
    if (FAILED(hr)) {
        p->in_use = false;
        return hresult_error("ID2D1Bitmap1::Map", hr);
    }
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(&out[static_cast<size_t>(y) * w], mapped.bits + static_cast<size_t>(y) * mapped.pitch, w * 4);
    p->bitmap->Unmap();
    p->in_use = false;
    return out;
}

void Renderer::end_frame() {
    for (auto& p : readbacks) p->in_use = false;
    ++frame_no;
    if (shadow_cache.size() > 24) {
        std::sort(shadow_cache.begin(), shadow_cache.end(),
                  [](const ShadowEntry& a, const ShadowEntry& b) { return a.last_used > b.last_used; });
        shadow_cache.resize(24);
    }
    // Pictures of brushes and surfaces not drawn for a while go.
    std::erase_if(gradient_cache, [&](const auto& kv) { return frame_no - kv.second.last_used > 120; });
    std::erase_if(surface_cache, [&](const auto& kv) { return frame_no - kv.second.last_used > 120; });
}

Result<Image> Renderer::compose_part(Visual* root, Vec2 parent_size, const RectI& region) {
    frame_error.reset();
    Canvas c = Canvas::make(region.width(), region.height(),
                            {static_cast<float>(region.left), static_cast<float>(region.top)}, std::move(frame_spare));
    if (root) draw_visual(c, root, parent_size, Matrix3x2{}, 1, true);
    if (frame_error) return *frame_error;
    return std::move(c.image);
}

Result<Image> Renderer::compose(Visual* root, Vec2 parent_size, const RectI& region) {
    auto img = compose_part(root, parent_size, region);
    end_frame();
    return img;
}

// ---- Drawing --------------------------------------------------------------------------------

namespace {

// Visual coordinates to the canvas's pixels.
Matrix3x2 to_canvas(const Canvas& c, const Matrix3x2& w) {
    return multiply(w, Matrix3x2::translation(-c.origin.x, -c.origin.y));
}

// Canvas pixels back to visual coordinates; false for a transform that flattens everything.
bool from_canvas(const Canvas& c, const Matrix3x2& w, Matrix3x2& out) { return invert(to_canvas(c, w), out); }

// Maps rectangle from onto rectangle to.
Matrix3x2 rect_to_rect(const RectF& from, const RectF& to) {
    float sx = from.width() != 0 ? to.width() / from.width() : 0;
    float sy = from.height() != 0 ? to.height() / from.height() : 0;
    return multiply(multiply(Matrix3x2::translation(-from.left, -from.top), Matrix3x2::scaling(sx, sy)),
                    Matrix3x2::translation(to.left, to.top));
}

Sampling to_sampling(BitmapInterpolation i) {
    // Cubic filtering is drawn bilinear: the pictures are drawn near their own size.
    return i == BitmapInterpolation::NearestNeighbor ? Sampling::Nearest : Sampling::Linear;
}

}  // namespace

void Renderer::draw_visual(Canvas& c, Visual* v, Vec2 parent_size, const Matrix3x2& m, float opacity_in, bool root) {
    if (!v->is_visible()) return;
    float own = std::clamp(v->opacity(), 0.0f, 1.0f);
    float opacity = opacity_in * own;
    if (opacity <= 0.5f / 255) return;
    Vec2 size = root ? root_size(v, parent_size) : visual_size(v, parent_size);
    Matrix3x2 w = multiply(local_matrix(v), m);

    RectF saved_clip = c.clip;
    const GeometricClip* gc = nullptr;
    if (auto* ic = dynamic_cast<const InsetClip*>(v->clip().get())) {
        RectF r{ic->left_inset(), ic->top_inset(), size.x - ic->right_inset(), size.y - ic->bottom_inset()};
        if (r.empty()) return;
        c.clip = intersect(c.clip, transform_bounds(to_canvas(c, w), r));
        if (c.clip.empty()) {
            c.clip = saved_clip;
            return;
        }
    } else if (auto* g = dynamic_cast<const GeometricClip*>(v->clip().get()); g && g->geometry()) {
        gc = g;
    }

    bool isolate = gc || (own < 1 && count_primitives(v, 2) > 1);
    if (!isolate) {
        draw_content(c, v, size, w, opacity);
    } else {
        RectF b = content_bounds(v, size, w);
        RectF clip_rect;
        if (gc) {
            clip_rect = geometry_rect(*gc->geometry());
            if (!gc->outside()) b = intersect(b, transform_bounds(w, clip_rect));
        }
        RectF clip_root{c.clip.left + c.origin.x, c.clip.top + c.origin.y, c.clip.right + c.origin.x,
                        c.clip.bottom + c.origin.y};
        RectI bi = outer_pixels(intersect(b, clip_root));
        if (!bi.empty()) {
            std::vector<uint32_t> storage;
            if (!layer_spares.empty()) {
                storage = std::move(layer_spares.back());
                layer_spares.pop_back();
            }
            Canvas layer = Canvas::make(bi.width(), bi.height(), {static_cast<float>(bi.left), static_cast<float>(bi.top)},
                                        std::move(storage));
            int dx = static_cast<int>(std::lround(bi.left - c.origin.x)), dy = static_cast<int>(std::lround(bi.top - c.origin.y));
            if (gc) {
                // The clip's outline in this canvas's pixels masks the offscreen picture.
                Matrix3x2 cw = to_canvas(c, w);
                Vec2 r = gc->geometry()->corner_radius();
                RoundedShape mask{transform_bounds(cw, clip_rect), {r.x * std::abs(cw.m11), r.y * std::abs(cw.m22)}, 0};
                const RectI skip = gc->outside() ? outside_mask_skips(mask, {dx, dy, dx + layer.image.width, dy + layer.image.height})
                                                 : RectI{};
                if (skip.empty()) {
                    draw_content(layer, v, size, w, 1);
                } else {
                    // What the outline keeps out is not drawn (a shadow outside the bar): the
                    // layer is drawn in the bands around it, each pixel as a whole draw gives it.
                    const RectF whole = layer.clip;
                    const float l = static_cast<float>(skip.left - dx), t = static_cast<float>(skip.top - dy);
                    const float rr = static_cast<float>(skip.right - dx), b = static_cast<float>(skip.bottom - dy);
                    for (const RectF& band : {RectF{whole.left, whole.top, whole.right, t}, RectF{whole.left, b, whole.right, whole.bottom},
                                              RectF{whole.left, t, l, b}, RectF{rr, t, whole.right, b}}) {
                        layer.clip = intersect(whole, band);
                        if (!layer.clip.empty()) draw_content(layer, v, size, w, 1);
                    }
                    layer.clip = whole;
                }
                composite(c, layer.image, dx, dy, opacity, &mask, gc->outside() ? MaskSide::Outside : MaskSide::Inside);
            } else {
                draw_content(layer, v, size, w, 1);
                composite(c, layer.image, dx, dy, opacity, nullptr);
            }
            if (layer_spares.size() < 4) layer_spares.push_back(std::move(layer.image.px));
        }
    }
    c.clip = saved_clip;
}

void Renderer::draw_content(Canvas& c, Visual* v, Vec2 size, const Matrix3x2& w, float opacity) {
    if (auto* s = dynamic_cast<SpriteVisual*>(v)) {
        if (s->shadow()) draw_shadow(c, s, size, w, opacity);
        if (!draws_nothing(s->brush().get())) fill_brush(c, s->brush().get(), size, w, opacity);
    }
    if (auto* sv = dynamic_cast<ShapeVisual*>(v)) {
        for (auto& shape : sv->shapes()) draw_shape(c, shape.get(), w, opacity);
    }
    for (auto& ch : static_cast<ContainerVisual*>(v)->children().items()) draw_visual(c, ch.get(), size, w, opacity);
}

// Gradients are computed once per change and size into a picture of the painted size (one
// row or column when they run along one axis).
const Image* Renderer::gradient_image(GradientBrush* b, uint32_t w, uint32_t h, Vec2 ring) {
    w = std::clamp<uint32_t>(w, 1, 4096);
    h = std::clamp<uint32_t>(h, 1, 4096);
    // A gradient along one axis is one row or column stretched; the dock's sheen then keeps
    // its picture while the bar changes width.
    if (auto* lg = dynamic_cast<LinearGradientBrush*>(b)) {
        if (lg->start_point().x == lg->end_point().x) w = 1;
        else if (lg->start_point().y == lg->end_point().y) h = 1;
    }
    // Pixels nearer an edge than the ring are worked out, the rest left clear: a 2D gradient
    // stroked round the bar is worked out again whenever the bar changes width.
    const uint32_t ring_x = ring.x > 0 ? static_cast<uint32_t>(std::min(std::ceil(ring.x), 4096.0f)) : 0;
    const uint32_t ring_y = ring.y > 0 ? static_cast<uint32_t>(std::min(std::ceil(ring.y), 4096.0f)) : 0;
    const bool all = ring_x == 0 || ring_y == 0 || 2 * ring_x >= w || 2 * ring_y >= h;
    auto& entry = gradient_cache[b];
    if (!entry.picture.px.empty() && entry.stamp == b->stamp() && entry.width == w && entry.height == h &&
        (entry.ring_x == 0 || (!all && entry.ring_x >= ring_x && entry.ring_y >= ring_y))) {
        entry.last_used = frame_no;
        return &entry.picture;
    }
    // Colours along the gradient, premultiplied, looked up per pixel.
    constexpr int steps = 1024;
    if (entry.lut.empty() || entry.lut_stamp != b->stamp()) {
        auto stops = b->interpolation_space() == ColorSpace::LinearRgb ? linear_rgb_stops(b->color_stops(), 16)
                                                                        : sorted_stops(b->color_stops());
        entry.lut.clear();
        if (stops.empty()) return nullptr;
        entry.lut.resize(steps + 1);
        for (int i = 0; i <= steps; ++i) {
            Color col = sample_stops(stops, static_cast<float>(i) / steps);
            uint32_t a = col.a;
            auto pm = [&](uint8_t v8) { return (v8 * a + 127) / 255; };
            entry.lut[static_cast<size_t>(i)] = (a << 24) | (pm(col.r) << 16) | (pm(col.g) << 8) | pm(col.b);
        }
        entry.lut_stamp = b->stamp();
    }
    const std::vector<uint32_t>& lut = entry.lut;
    Image img;
    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    // The last picture's storage: the bar's border is worked out again as the bar grows.
    img.px = std::move(entry.picture.px);
    img.px.assign(static_cast<size_t>(w) * h, 0);
    auto* lg = dynamic_cast<LinearGradientBrush*>(b);
    auto* rg = dynamic_cast<RadialGradientBrush*>(b);
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    Vec2 s0, s1, c0, r0{1, 1};
    if (lg) {
        s0 = {lg->start_point().x * fw, lg->start_point().y * fh};
        s1 = {lg->end_point().x * fw, lg->end_point().y * fh};
    } else if (rg) {
        c0 = {rg->ellipse_center().x * fw, rg->ellipse_center().y * fh};
        r0 = {std::max(rg->ellipse_radius().x * fw, 1e-3f), std::max(rg->ellipse_radius().y * fh, 1e-3f)};
    }
    float dx = s1.x - s0.x, dy = s1.y - s0.y, len2 = dx * dx + dy * dy;
    for (uint32_t y = 0; y < h; ++y) {
        const bool whole_row = all || y < ring_y || y >= h - ring_y;
        for (uint32_t x = 0; x < w; ++x) {
            if (!whole_row && x == ring_x) x = w - ring_x;
            float px_x = x + 0.5f, px_y = y + 0.5f;
            float t = 0;
            if (lg) t = len2 > 0 ? ((px_x - s0.x) * dx + (px_y - s0.y) * dy) / len2 : 0;
            else {
                float u = (px_x - c0.x) / r0.x, v = (px_y - c0.y) / r0.y;
                t = std::sqrt(u * u + v * v);
            }
            // Rounded half away from zero as lround does, without its call per pixel: a 2D
            // gradient over the bar is worked out again whenever the bar changes width.
            float at = std::clamp(t, 0.0f, 1.0f) * steps;
            if (!(at >= 0)) at = 0;
            int i = static_cast<int>(at);
            if (at - static_cast<float>(i) >= 0.5f) ++i;
            img.px[static_cast<size_t>(y) * w + x] = lut[static_cast<size_t>(i)];
        }
    }
    entry.stamp = b->stamp();
    entry.width = w;
    entry.height = h;
    entry.ring_x = all ? 0u : ring_x;
    entry.ring_y = all ? 0u : ring_y;
    entry.picture = std::move(img);
    entry.last_used = frame_no;
    return &entry.picture;
}

// A surface's pixels, read back from the graphics device once per change of the surface.
const Image* Renderer::surface_image(DrawingSurface* s) {
    auto& entry = surface_cache[s];
    if (!entry.picture.px.empty() && entry.stamp == s->stamp()) {
        entry.last_used = frame_no;
        return &entry.picture;
    }
    auto px = read_back(s->bitmap(), s->width(), s->height());
    if (!px.ok()) {
        if (!frame_error) frame_error = px.error();
        surface_cache.erase(s);
        return nullptr;
    }
    Image img;
    img.width = static_cast<int>(s->width());
    img.height = static_cast<int>(s->height());
    img.px = std::move(px.value());
    entry = {s->stamp(), std::move(img), frame_no};
    return &entry.picture;
}

// Pictures of every surface in a tree, hidden parts included, so that a picture shown later
// (a name bubble under the pointer) is read back with the frame after its tree changed, not in
// the middle of a sweep. Keeps them cached while they stay in the tree.
void Renderer::prefetch_surfaces(Visual* v) {
    if (!v) return;
    auto take = [&](Brush* b) {
        if (auto* sb = dynamic_cast<SurfaceBrush*>(b); sb && sb->surface()) {
            (void)surface_image(sb->surface().get());
        } else if (auto* ng = dynamic_cast<NineGridBrush*>(b); ng && ng->source() && ng->source()->surface()) {
            (void)surface_image(ng->source()->surface().get());
        }
    };
    if (auto* s = dynamic_cast<SpriteVisual*>(v)) {
        take(s->brush().get());
        if (s->shadow()) take(s->shadow()->mask().get());
    }
    if (auto* sv = dynamic_cast<ShapeVisual*>(v)) {
        for (auto& shape : sv->shapes()) {
            take(shape->fill_brush().get());
            take(shape->stroke_brush().get());
        }
    }
    for (auto& c : static_cast<ContainerVisual*>(v)->children().items()) prefetch_surfaces(c.get());
}

bool Renderer::brush_paint(Canvas& c, Brush* b, const RectF& area, const Matrix3x2& w, Paint& out, Vec2 ring) {
    if (auto* cb = dynamic_cast<ColorBrush*>(b)) {
        out = Paint::solid(cb->color());
        return true;
    }
    Matrix3x2 back;
    if (!from_canvas(c, w, back)) return false;
    if (auto* gb = dynamic_cast<GradientBrush*>(b)) {
        uint32_t gw = static_cast<uint32_t>(std::ceil(area.width())), gh = static_cast<uint32_t>(std::ceil(area.height()));
        const Image* img = gradient_image(gb, gw, gh, ring);
        if (!img) return false;
        RectF whole{0, 0, static_cast<float>(img->width), static_cast<float>(img->height)};
        out = Paint::picture(*img, multiply(back, rect_to_rect(area, whole)), whole, Sampling::Linear);
        return true;
    }
    if (auto* sb = dynamic_cast<SurfaceBrush*>(b); sb && sb->surface()) {
        const Image* img = surface_image(sb->surface().get());
        if (!img) return false;
        // Stretch into the area, then the brush's own transform.
        float sw = static_cast<float>(img->width), sh = static_cast<float>(img->height);
        float cw = sw, ch = sh;
        float aw = area.width(), ah = area.height();
        switch (sb->stretch()) {
        case Stretch::None: break;
        case Stretch::Fill: cw = aw; ch = ah; break;
        case Stretch::Uniform: { float k = std::min(aw / sw, ah / sh); cw = sw * k; ch = sh * k; break; }
        case Stretch::UniformToFill: { float k = std::max(aw / sw, ah / sh); cw = sw * k; ch = sh * k; break; }
        }
        Matrix3x2 m = multiply(Matrix3x2::scaling(cw / sw, ch / sh),
                               Matrix3x2::translation(area.left + (aw - cw) * sb->horizontal_alignment_ratio(),
                                                      area.top + (ah - ch) * sb->vertical_alignment_ratio()));
        m = multiply(m, sb->transform_matrix());
        Matrix3x2 inv;
        if (!invert(m, inv)) return false;
        out = Paint::picture(*img, multiply(back, inv), {0, 0, sw, sh}, to_sampling(sb->interpolation()));
        return true;
    }
    return false;
}

void Renderer::fill_brush(Canvas& c, Brush* b, Vec2 size, const Matrix3x2& w, float opacity) {
    if (size.x <= 0 || size.y <= 0) return;
    if (auto* sb = dynamic_cast<SurfaceBrush*>(b)) {
        draw_surface(c, sb, size, w, opacity);
        return;
    }
    if (auto* ng = dynamic_cast<NineGridBrush*>(b)) {
        auto& src = ng->source();
        if (!src || !src->surface()) return;
        const Image* img = surface_image(src->surface().get());
        if (img) draw_nine(c, *img, ng->insets(), {0, 0, size.x, size.y}, w, opacity);
        return;
    }
    RectF area{0, 0, size.x, size.y};
    Paint p;
    if (!brush_paint(c, b, area, w, p)) return;
    paint_rect(c, transform_bounds(to_canvas(c, w), area), p, opacity);
}

void Renderer::draw_surface(Canvas& c, SurfaceBrush* sb, Vec2 size, const Matrix3x2& w, float opacity) {
    auto& surface = sb->surface();
    if (!surface) return;
    RectF area{0, 0, size.x, size.y};
    Paint p;
    if (!brush_paint(c, sb, area, w, p)) return;
    // The part of the visual the picture covers: the picture's rectangle through the brush's
    // placement, cut by the visual's own rectangle.
    float sw = static_cast<float>(surface->width()), sh = static_cast<float>(surface->height());
    Matrix3x2 to_canvas_px;  // picture pixels to canvas pixels
    if (!invert(p.to_image, to_canvas_px)) return;
    RectF covered = intersect(transform_bounds(to_canvas_px, {0, 0, sw, sh}), transform_bounds(to_canvas(c, w), area));
    if (covered.empty()) return;
    paint_rect(c, covered, p, opacity);
}

void Renderer::draw_nine(Canvas& c, const Image& img, const Insets& in, const RectF& dest, const Matrix3x2& w,
                         float opacity) {
    float dw = dest.width(), dh = dest.height();
    if (dw <= 0 || dh <= 0) return;
    Matrix3x2 back;
    if (!from_canvas(c, w, back)) return;
    Matrix3x2 cw = to_canvas(c, w);
    float sw = static_cast<float>(img.width), sh = static_cast<float>(img.height);
    // Insets larger than the destination shrink together.
    float fx = in.left + in.right > dw ? dw / (in.left + in.right) : 1;
    float fy = in.top + in.bottom > dh ? dh / (in.top + in.bottom) : 1;
    float sx[4] = {0, in.left, sw - in.right, sw};
    float sy[4] = {0, in.top, sh - in.bottom, sh};
    // Insets that leave no middle (a shadow mask of exactly two corners) stretch the pixels
    // where the two halves meet.
    auto widen = [](float* s, float size) {
        if (s[2] - s[1] >= 1 || size < 1) return;
        float mid = std::clamp((s[1] + s[2]) / 2, 0.5f, size - 0.5f);
        s[1] = std::min(s[1], mid - 0.5f);
        s[2] = std::max(s[2], mid + 0.5f);
    };
    widen(sx, sw);
    widen(sy, sh);
    float dx[4] = {dest.left, dest.left + in.left * fx, dest.right - in.right * fx, dest.right};
    float dy[4] = {dest.top, dest.top + in.top * fy, dest.bottom - in.bottom * fy, dest.bottom};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (sx[i + 1] <= sx[i] || sy[j + 1] <= sy[j] || dx[i + 1] <= dx[i] || dy[j + 1] <= dy[j]) continue;
            RectF d{dx[i], dy[j], dx[i + 1], dy[j + 1]};
            RectF s{sx[i], sy[j], sx[i + 1], sy[j + 1]};
            Paint p = Paint::picture(img, multiply(back, rect_to_rect(d, s)), s, Sampling::Linear);
            paint_rect(c, transform_bounds(cw, d), p, opacity);
        }
    }
}

void Renderer::draw_shape(Canvas& c, SpriteShape* s, const Matrix3x2& w, float opacity) {
    auto& g = s->geometry();
    if (!g) return;
    RectF r = geometry_rect(*g);
    if (r.empty()) return;
    Matrix3x2 cw = to_canvas(c, w);
    RoundedShape shape{transform_bounds(cw, r),
                       {g->corner_radius().x * std::abs(cw.m11), g->corner_radius().y * std::abs(cw.m22)}, 0};
    Paint p;
    if (s->fill_brush() && !draws_nothing(s->fill_brush().get()) && brush_paint(c, s->fill_brush().get(), r, w, p))
        paint_rounded(c, shape, p, opacity);
    const float st = s->stroke_thickness();
    if (!s->stroke_brush() || st <= 0 || draws_nothing(s->stroke_brush().get())) return;
    // A stroke samples its brush only near the edges: within its width of them, and within the
    // corner radius besides of the sides (the corners' arcs), give or take what bilinear sampling
    // reaches, in the brush picture's pixels (about the visual's own units).
    const float reach = 4 * std::max(1.0f, 1.0f / std::max(std::min(std::abs(cw.m11), std::abs(cw.m22)), 1e-3f));
    const Vec2 ring{std::max(g->corner_radius().x, 0.0f) + st + reach, st + reach};
    if (brush_paint(c, s->stroke_brush().get(), r, w, p, ring)) {
        shape.stroke = st * std::abs(cw.m11);
        paint_rounded(c, shape, p, opacity);
    }
}

std::optional<AlphaPlane> Renderer::rasterize_alpha(Brush* mask, int w, int h) {
    Canvas tmp = Canvas::make(w, h, {0, 0});
    fill_brush(tmp, mask, {static_cast<float>(w), static_cast<float>(h)}, Matrix3x2{}, 1);
    if (frame_error) return std::nullopt;
    AlphaPlane a;
    a.width = w;
    a.height = h;
    a.a.resize(tmp.image.px.size());
    for (size_t i = 0; i < tmp.image.px.size(); ++i) a.a[i] = (tmp.image.px[i] >> 24) / 255.0f;
    return a;
}

void Renderer::draw_shadow(Canvas& c, SpriteVisual* v, Vec2 size, const Matrix3x2& w, float opacity) {
    DropShadow* s = v->shadow().get();
    Brush* mask = s->mask() ? s->mask().get() : v->brush().get();
    if (draws_nothing(mask) || size.x <= 0 || size.y <= 0) return;
    int e = shadow_extent(s->blur_radius());
    int iw = std::max(1, static_cast<int>(std::lround(size.x)));
    int ih = std::max(1, static_cast<int>(std::lround(size.y)));
    auto* ng = dynamic_cast<NineGridBrush*>(mask);
    ShadowPlan plan;
    int rw = iw, rh = ih;
    if (ng) {
        plan = plan_nine_grid_shadow(iw, ih, ng->insets(), e);
        rw = plan.small_width;
        rh = plan.small_height;
    }
    uint64_t mstamp = brush_stamp(mask);
    ShadowEntry* hit = nullptr;
    for (auto& entry : shadow_cache) {
        if (entry.mask == mask && entry.mask_stamp == mstamp && entry.width == rw && entry.height == rh &&
            entry.radius == s->blur_radius() && entry.color == s->color()) {
            hit = &entry;
            break;
        }
    }
    if (!hit) {
        auto alpha = rasterize_alpha(mask, rw, rh);
        if (!alpha) return;
        AlphaPlane blurred = blur_alpha(*alpha, shadow_sigma(s->blur_radius()), e);
        Color col = s->color();
        Image img;
        img.width = blurred.width;
        img.height = blurred.height;
        img.px.resize(blurred.a.size());
        for (size_t i = 0; i < img.px.size(); ++i) {
            float a = blurred.a[i] * col.a / 255.0f;
            auto ch = [&](uint8_t v8) { return static_cast<uint32_t>(std::lround(v8 * a)); };
            img.px[i] = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (ch(col.r) << 16) | (ch(col.g) << 8) | ch(col.b);
        }
        shadow_cache.push_back(ShadowEntry{mask, mstamp, rw, rh, s->blur_radius(), col, std::move(img), frame_no});
        hit = &shadow_cache.back();
    }
    hit->last_used = frame_no;
    Vec3 o = s->offset();
    float fe = static_cast<float>(e);
    RectF dest{o.x - fe, o.y - fe, o.x + size.x + fe, o.y + size.y + fe};
    float op = opacity * std::clamp(s->opacity(), 0.0f, 1.0f);
    const Image& img = hit->picture;
    if (ng && (plan.stretch_x || plan.stretch_y)) {
        draw_nine(c, img, plan.blurred_insets, dest, w, op);
    } else {
        Matrix3x2 back;
        if (!from_canvas(c, w, back)) return;
        RectF whole{0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
        paint_rect(c, transform_bounds(to_canvas(c, w), dest),
                   Paint::picture(img, multiply(back, rect_to_rect(dest, whole)), whole, Sampling::Linear), op);
    }
}

// ---- Frames ---------------------------------------------------------------------------------

Result<Pixels> Renderer::render_pixels(Visual* root, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return Pixels{width, height, {}};
    auto img = compose(root, {static_cast<float>(width), static_cast<float>(height)},
                       {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
    if (!img.ok()) return img.error();
    return Pixels{width, height, std::move(img.value().px)};
}

Status Renderer::present(WindowTarget& t) {
    auto after = std::exchange(t.after_present_, {});
    bool shown_here = false;
    Status s = present_frame(t, !after.empty(), shown_here);
    if (!after.empty()) {
        // A frame that showed nothing new may still wait on the presenting thread.
        if (presenter && !shown_here) presenter->drain();
        for (auto& [owner, f] : after) f();
    }
    return s;
}

Status Renderer::present_frame(WindowTarget& t, bool here, bool& shown_here) {
    HWND hwnd = t.hwnd();
    if (!IsWindow(hwnd)) return Ok{};
    RECT wr;
    if (!GetWindowRect(hwnd, &wr)) return last_error("GetWindowRect");
    SIZE ws{wr.right - wr.left, wr.bottom - wr.top};
    bool resized = ws.cx != t.last_window_size_.cx || ws.cy != t.last_window_size_.cy;
    if (presenter && presenter->take_refused(hwnd)) {
        // The presenting thread was refused: this thread shows the whole picture, and every
        // later one.
        t.present_here_ = true;
        t.full_update_pending_ = true;
    }
    uint64_t stamp = std::max(tree_stamp(t.root().get()), t.stamp());
    if (!t.force_ && !resized && !t.full_update_pending_ && stamp <= t.rendered_stamp_) return Ok{};
    const bool forced = t.force_;
    t.force_ = false;
    t.rendered_stamp_ = stamp;
    t.last_window_size_ = ws;
    if (ws.cx <= 0 || ws.cy <= 0) {
        t.last_bounds_ = {};
        shown.erase(&t);
        drawn.erase(&t);
        return Ok{};
    }
    RectI whole{0, 0, static_cast<int32_t>(ws.cx), static_cast<int32_t>(ws.cy)};
    RectF wf{0, 0, static_cast<float>(ws.cx), static_cast<float>(ws.cy)};
    // One walk of the tree gives the picture's bounds and what changed since the last frame.
    DamageRecords& records = drawn[&t];
    DamageWalk walk{records, {}, {}};
    RectI bounds;
    if (t.root()) bounds = outer_pixels(intersect(walk_damage(t.root().get(), {wf.right, wf.bottom}, Matrix3x2{}, true, walk), wf));
    bounds = {std::max<int32_t>(bounds.left, 0), std::max<int32_t>(bounds.top, 0),
              std::min<int32_t>(bounds.right, ws.cx), std::min<int32_t>(bounds.bottom, ws.cy)};
    if (bounds.empty()) bounds = {};
    const size_t window_px = static_cast<size_t>(ws.cx) * static_cast<size_t>(ws.cy);
    std::vector<uint32_t>& shown_px = shown[&t];
    // A target made where a gone one lived starts with its first, whole frame.
    if (t.presented_ == 0) shown_px.clear();
    // A new or resized window takes its whole picture once; after that only what changed.
    bool full = resized || t.full_update_ || t.full_update_pending_ || t.presented_ == 0 || shown_px.size() != window_px;
    t.full_update_pending_ = false;
    std::vector<RectI> regions;
    if (full) {
        regions = {whole};
    } else if (forced || records.empty()) {
        // Nothing to compare with: all the picture covers now and covered before.
        RectI prev = t.last_bounds_;
        RectI region = bounds.empty() ? prev
                       : prev.empty() ? bounds
                                      : RectI{std::min(bounds.left, prev.left), std::min(bounds.top, prev.top),
                                              std::max(bounds.right, prev.right), std::max(bounds.bottom, prev.bottom)};
        if (!region.empty()) regions = {region};
    } else {
        // Only where visuals changed: the rest of the picture is as the window holds it.
        for (const auto& [visual, before] : records)
            if (!walk.now.count(visual)) walk.damage.push_back(before.bounds);
        regions = damage_regions(walk.damage, whole);
    }
    records = std::move(walk.now);
    if (regions.empty()) {
        t.last_bounds_ = bounds;
        return Ok{};
    }

    // Only what holds something is composed; the rest of a region is cleared. The new
    // picture goes into the window's kept one, noting the rectangle whose pixels changed.
    // The frame's storage holds the whole window from the start, so a picture growing frame
    // after frame never takes fresh memory.
    if (frame_spare.capacity() < window_px && window_px <= (1u << 20)) frame_spare.reserve(window_px);
    if (shown_px.size() != window_px) shown_px.assign(window_px, 0);
    RectI changed;
    for (const RectI& region : regions) {
        RectI d = intersect_pixels(bounds, region);
        std::vector<uint32_t> px;
        if (!d.empty()) {
            auto got = compose_part(t.root().get(), {wf.right, wf.bottom}, d);
            if (!got.ok()) {
                // The picture is not whole: the next frame composes all of it.
                t.force_ = true;
                drawn.erase(&t);
                end_frame();
                return got.error();
            }
            px = std::move(got.value().px);
        }
        if (px.empty()) d = {};
        const RectI c = update_shown(shown_px.data(), static_cast<size_t>(ws.cx), region, d, px.data(), t.alpha_floor_,
                                     floor_row);
        if (!c.empty())
            changed = changed.empty() ? c
                                      : RectI{std::min(changed.left, c.left), std::min(changed.top, c.top),
                                              std::max(changed.right, c.right), std::max(changed.bottom, c.bottom)};
        frame_spare = std::move(px);
    }
    end_frame();
    RectI region = regions.front();
    for (const RectI& r : regions)
        region = {std::min(region.left, r.left), std::min(region.top, r.top), std::max(region.right, r.right),
                  std::max(region.bottom, r.bottom)};
    // Storage past a few megabytes (a flight's first picture) is given back.
    if (frame_spare.capacity() > (1u << 20)) frame_spare = {};
    std::erase_if(layer_spares, [](const std::vector<uint32_t>& v) { return v.capacity() > (1u << 20); });
    prefetch_surfaces(t.root().get());
    frame_error.reset();  // a picture that could not be read is tried again when it is drawn
    if (!full && changed.empty() && !forced) {
        // Nothing the eye could see moved (a spring settling below a pixel): no present.
        t.last_bounds_ = bounds;
        return Ok{};
    }
    if (changed.empty()) changed = region;

    // rg: the part of the window this update replaces.
    auto show = [&](const RectI& rg, bool whole_window) -> Status {
        uint32_t w = static_cast<uint32_t>(rg.width()), h = static_cast<uint32_t>(rg.height());
        if (!mem_dc) {
            mem_dc = CreateCompatibleDC(nullptr);
            if (!mem_dc) return last_error("CreateCompatibleDC");
        }
        // Grow in steps; give back a much larger picture (a flight's first frame) afterwards.
        uint64_t need = static_cast<uint64_t>(w) * h, have = static_cast<uint64_t>(dib_w) * dib_h;
        if (dib_w < w || dib_h < h || (have > 4 * need && have > (1u << 20))) {
            uint32_t nw = (w + 63) / 64 * 64, nh = (h + 63) / 64 * 64;
            void* bits = nullptr;
            HBITMAP nb = vm::create_top_down_dib(mem_dc, static_cast<int>(nw), static_cast<int>(nh), &bits);
            if (!nb || !bits) return last_error("CreateDIBSection");
            HGDIOBJ prev = SelectObject(mem_dc, nb);
            if (!old_bitmap) old_bitmap = prev;
            if (dib) DeleteObject(dib);
            dib = nb;
            dib_bits = bits;
            dib_w = nw;
            dib_h = nh;
        }
        GdiFlush();
        auto* dst = static_cast<uint32_t*>(dib_bits);
        const uint32_t* from = shown_px.data() + static_cast<size_t>(rg.top) * ws.cx + rg.left;
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * dib_w, from + static_cast<size_t>(y) * ws.cx, w * 4);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        POINT src{-rg.left, -rg.top};
        RECT dirty{rg.left, rg.top, rg.right, rg.bottom};
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof info;
        // An update of part of a window that keeps its size names no size: Wine then redraws
        // only the dirty part.
        info.psize = whole_window ? &ws : nullptr;
        info.hdcSrc = mem_dc;
        info.pptSrc = &src;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = whole_window ? nullptr : &dirty;
        if (!UpdateLayeredWindowIndirect(hwnd, &info)) return last_error("UpdateLayeredWindowIndirect");
        return Ok{};
    };

    if (!full && use_presenter && !t.present_here_ && !here) {
        if (!presenter) {
            presenter = Presenter::create();
            if (!presenter) use_presenter = false;
            else if (on_refused) presenter->set_on_refused(on_refused);
        }
        if (presenter) {
            if (presenter->submit(hwnd, ws, changed, shown_px.data())) ++t.superseded_;
            t.last_bounds_ = bounds;
            ++t.presented_;
            return Ok{};
        }
    }
    // Whole pictures (and every picture once the thread was refused) are shown here, after
    // whatever of the window still waits there is dropped; a part shown here takes in what
    // was dropped.
    if (presenter) changed = unite_pixels(changed, presenter->forget(hwnd));
    shown_here = true;
    Status s = show(full ? whole : changed, full);
    if (!s.ok() && !full) {
        // A system that refuses partial updates gets whole pictures from now on.
        t.full_update_ = true;
        s = show(whole, true);
    }
    if (!s.ok()) {
        t.force_ = true;
        shown_px.clear();
        drawn.erase(&t);
        return s;
    }
    t.last_bounds_ = bounds;
    ++t.presented_;
    return Ok{};
}

}  // namespace vm::comp::detail

namespace vm::comp {

Result<ComPtr<ID2D1PathGeometry>> rounded_rect_geometry(ID2D1Factory* factory, const RectF& r, float radius_x,
                                                        float radius_y, const Matrix3x2* t) {
    auto p = rounded_rect_path(r, radius_x, radius_y);
    auto map = [&](Vec2 v) {
        Vec2 q = t ? transform_point(*t, v) : v;
        return D2D1_POINT_2F{q.x, q.y};
    };
    ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = factory->CreatePathGeometry(path.GetAddressOf());
    if (FAILED(hr) || !path) return hresult_error("ID2D1Factory::CreatePathGeometry", FAILED(hr) ? hr : E_POINTER);
    ComPtr<ID2D1GeometrySink> sink;
    hr = path->Open(sink.GetAddressOf());
    if (FAILED(hr)) return hresult_error("ID2D1PathGeometry::Open", hr);
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    sink->BeginFigure(map(p.start), D2D1_FIGURE_BEGIN_FILLED);
    for (auto& s : p.segments) {
        if (s.bezier) sink->AddBezier(D2D1_BEZIER_SEGMENT{map(s.c1), map(s.c2), map(s.end)});
        else sink->AddLine(map(s.end));
    }
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    hr = sink->Close();
    if (FAILED(hr)) return hresult_error("ID2D1GeometrySink::Close", hr);
    return path;
}

Result<ComPtr<ID2D1Device>> create_d2d_device() {
    ComPtr<ID3D11Device> d3d;
    UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION,
                                   d3d.GetAddressOf(), nullptr, nullptr);
    if (FAILED(hr)) {
        hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION,
                               d3d.GetAddressOf(), nullptr, nullptr);
    }
    if (FAILED(hr) || !d3d) return hresult_error("D3D11CreateDevice", FAILED(hr) ? hr : E_POINTER);
    ComPtr<IDXGIDevice> dxgi;
    hr = d3d.As(&dxgi);
    if (FAILED(hr)) return hresult_error("ID3D11Device::QueryInterface(IDXGIDevice)", hr);
    ComPtr<ID2D1Factory1> factory;
    D2D1_FACTORY_OPTIONS opts{};
    hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &opts,
                           reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr) || !factory) return hresult_error("D2D1CreateFactory", FAILED(hr) ? hr : E_POINTER);
    ComPtr<ID2D1Device> device;
    hr = factory->CreateDevice(dxgi.Get(), device.GetAddressOf());
    if (FAILED(hr) || !device) return hresult_error("ID2D1Factory1::CreateDevice", FAILED(hr) ? hr : E_POINTER);
    return device;
}

}  // namespace vm::comp
