#pragma once
// Composes a visual tree on the CPU from cached pictures: surfaces are read back from the
// graphics device once per change, gradients and shadows are made once per change and size,
// colours and rounded outlines are filled directly. Clips and group opacity go through
// offscreen pictures masked by the clip's outline.
#include <d2d1_1.h>
#include <d3d11.h>
#include <wrl/client.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "blend.h"
#include "comp/compositor.h"
#include "comp/presenter.h"

namespace vm::comp::detail {

using Microsoft::WRL::ComPtr;

struct PooledBitmap {
    ComPtr<ID2D1Bitmap1> bitmap;
    // Read-backs go through a staging texture the CPU may also write: Wine keeps such a texture
    // in plain memory, where a read-only one costs a 64 MB pixel-buffer pool of the GL driver.
    ComPtr<ID3D11Texture2D> staging;
    uint32_t width = 0, height = 0;
    bool in_use = false;
};

struct ShadowEntry {
    const void* mask = nullptr;
    uint64_t mask_stamp = 0;
    int width = 0, height = 0;
    float radius = 0;
    Color color;
    Image picture;
    uint64_t last_used = 0;
};

// What a visual's subtree covered in its window at the last frame, and its own change stamp.
struct DamageRecord {
    RectF bounds;
    uint64_t stamp = 0;
};
using DamageRecords = std::unordered_map<const Visual*, DamageRecord>;

struct Renderer {
    static Result<std::unique_ptr<Renderer>> create(ID2D1Device* device);
    ~Renderer();

    Status present(WindowTarget& target);
    // here: show the frame on this thread; shown_here: it was.
    Status present_frame(WindowTarget& target, bool here, bool& shown_here);
    Result<Pixels> render_pixels(Visual* root, uint32_t width, uint32_t height);

    // Frame plumbing: a frame is composed on the CPU into region-sized pixels; a frame of
    // several regions composes each with compose_part and ends once.
    Result<Image> compose(Visual* root, Vec2 root_parent_size, const RectI& region);
    Result<Image> compose_part(Visual* root, Vec2 root_parent_size, const RectI& region);
    Result<PooledBitmap*> acquire(std::vector<std::unique_ptr<PooledBitmap>>& pool, uint32_t w, uint32_t h, bool cpu);
    Result<std::vector<uint32_t>> read_back(ID2D1Bitmap1* bitmap, uint32_t w, uint32_t h);
    Result<std::vector<uint32_t>> read_back_texture(ID3D11Texture2D* source, uint32_t w, uint32_t h);
    ID2D1DeviceContext* context_at(size_t depth);
    void end_frame();
    void fail(const char* call, HRESULT hr);

    // Drawing.
    void draw_visual(Canvas& c, Visual* v, Vec2 parent_size, const Matrix3x2& m, float opacity, bool root = false);
    void draw_content(Canvas& c, Visual* v, Vec2 size, const Matrix3x2& w, float opacity);
    void fill_brush(Canvas& c, Brush* b, Vec2 size, const Matrix3x2& w, float opacity);
    void draw_surface(Canvas& c, SurfaceBrush* b, Vec2 size, const Matrix3x2& w, float opacity);
    void draw_nine(Canvas& c, const Image& img, const Insets& insets, const RectF& dest, const Matrix3x2& w,
                   float opacity);
    void draw_shape(Canvas& c, SpriteShape* s, const Matrix3x2& w, float opacity);
    void draw_shadow(Canvas& c, SpriteVisual* v, Vec2 size, const Matrix3x2& w, float opacity);
    // The paint of a brush stretched over area (the visual's coordinates); false when it draws nothing.
    // ring: only pixels of a gradient's picture this near its edges are sampled (a stroke);
    // 0: all of them.
    bool brush_paint(Canvas& c, Brush* b, const RectF& area, const Matrix3x2& w, Paint& out, Vec2 ring = {});
    const Image* gradient_image(GradientBrush* b, uint32_t w, uint32_t h, Vec2 ring = {});
    const Image* surface_image(DrawingSurface* s);
    void prefetch_surfaces(Visual* v);
    std::optional<AlphaPlane> rasterize_alpha(Brush* mask, int w, int h);

    ComPtr<ID2D1Device> device;
    std::vector<ComPtr<ID2D1DeviceContext>> contexts;
    // Owned one by one: a frame keeps pointers to bitmaps while the pool grows.
    std::vector<std::unique_ptr<PooledBitmap>> readbacks;
    std::optional<Err> frame_error;
    // Cached content, redrawn only when its object's stamp (or the drawn size) changes.
    struct GradientEntry {
        uint64_t stamp = 0;
        uint32_t width = 0, height = 0;
        uint32_t ring_x = 0, ring_y = 0;
        Image picture;
        uint64_t last_used = 0;
        // The colours along the gradient, premultiplied, as of lut_stamp: they depend on the
        // stops alone, so a new size (the bar growing) reuses them.
        uint64_t lut_stamp = 0;
        std::vector<uint32_t> lut;
    };
    std::map<const void*, GradientEntry> gradient_cache;
    struct SurfaceEntry {
        uint64_t stamp = 0;
        Image picture;
        uint64_t last_used = 0;
    };
    std::map<const void*, SurfaceEntry> surface_cache;
    std::vector<ShadowEntry> shadow_cache;
    uint64_t frame_no = 0;
    // The picture each window holds, whole-window sized; none until its first frame and after
    // a frame failed (the next one then replaces all of it). Kept while the target lives.
    std::map<const WindowTarget*, std::vector<uint32_t>> shown;
    // Per window, its visuals as the shown picture drew them; none after a frame that did not
    // reach the window whole, and the next frame then composes all the picture covers.
    std::map<const WindowTarget*, DamageRecords> drawn;
    // Storage of the last frame's picture, reused by the next one.
    std::vector<uint32_t> frame_spare;
    // One row of a picture under an alpha floor, reused.
    std::vector<uint32_t> floor_row;
    // Storage of offscreen pictures (clips, group opacity), reused frame after frame.
    std::vector<std::vector<uint32_t>> layer_spares;

    // Partial updates are shown from a thread of their own when allowed; made at the first one.
    bool use_presenter = false;
    std::function<void()> on_refused;  // asks for a frame, from any thread
    std::unique_ptr<Presenter> presenter;

    // The DIB handed to UpdateLayeredWindowIndirect.
    HDC mem_dc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old_bitmap = nullptr;
    void* dib_bits = nullptr;
    uint32_t dib_w = 0, dib_h = 0;
};

// Largest change stamp in a tree (visuals, brushes, surfaces, clips, shapes, shadows).
uint64_t tree_stamp(const Visual* v);
// Bounds of what a visual draws, in the coordinates m maps into.
RectF subtree_bounds(const Visual* v, Vec2 parent_size, const Matrix3x2& m, bool root = false);
Vec2 root_size(const Visual* v, Vec2 target);

}  // namespace vm::comp::detail
