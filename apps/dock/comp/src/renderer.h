#pragma once
// Draws a visual tree with Direct2D. Clips and group opacity go through offscreen bitmaps
// filled into the clip's outline (Direct2D layers ignore masks and opacity under Wine), rounded
// outlines are Béziers (Wine drops arcs), shadows are blurred on the CPU and cached.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "comp/compositor.h"

namespace vm::comp::detail {

using Microsoft::WRL::ComPtr;

struct Layer {
    ID2D1DeviceContext* dc = nullptr;
    Vec2 origin;  // root coordinates of the layer's first pixel
    RectF clip;   // root coordinates
};

struct PooledBitmap {
    ComPtr<ID2D1Bitmap1> bitmap;
    uint32_t width = 0, height = 0;
    bool in_use = false;
};

struct ShadowEntry {
    const void* mask = nullptr;
    uint64_t mask_stamp = 0;
    int width = 0, height = 0;
    float radius = 0;
    Color color;
    ComPtr<ID2D1Bitmap1> bitmap;
    uint64_t last_used = 0;
};

struct Renderer {
    static Result<std::unique_ptr<Renderer>> create(ID2D1Device* device);
    ~Renderer();

    Status present(WindowTarget& target);
    Result<Pixels> render_pixels(Visual* root, uint32_t width, uint32_t height);

    // Frame plumbing.
    Status draw_tree(Visual* root, Vec2 root_parent_size, const RectI& region, ID2D1Bitmap1* target);
    Result<PooledBitmap*> acquire(std::vector<std::unique_ptr<PooledBitmap>>& pool, uint32_t w, uint32_t h, bool cpu);
    Result<std::vector<uint32_t>> read_back(ID2D1Bitmap1* bitmap, uint32_t w, uint32_t h);
    ID2D1DeviceContext* context_at(size_t depth);
    void end_frame();
    void fail(const char* call, HRESULT hr);

    // Drawing.
    void draw_visual(Layer& l, Visual* v, Vec2 parent_size, const Matrix3x2& m, float opacity, bool root = false);
    void draw_content(Layer& l, Visual* v, Vec2 size, const Matrix3x2& w, float opacity);
    void fill_brush(Layer& l, Brush* b, Vec2 size, const Matrix3x2& w, float opacity);
    void draw_surface(Layer& l, SurfaceBrush* b, Vec2 size, const Matrix3x2& w, float opacity);
    void draw_nine(Layer& l, ID2D1Bitmap* bmp, float src_w, float src_h, const Insets& insets, const RectF& dest,
                   float opacity, D2D1_INTERPOLATION_MODE mode);
    void draw_shape(Layer& l, SpriteShape* s, const Matrix3x2& w, float opacity);
    void draw_shadow(Layer& l, SpriteVisual* v, Vec2 size, const Matrix3x2& w, float opacity);
    ComPtr<ID2D1Brush> make_brush(Layer& l, Brush* b, const RectF& area, float opacity);
    ID2D1Bitmap1* gradient_bitmap(Layer& l, GradientBrush* b, uint32_t w, uint32_t h);
    ComPtr<ID2D1PathGeometry> rounded_path(const RectF& r, Vec2 radius, const Matrix3x2* transform);
    std::optional<AlphaPlane> rasterize_alpha(Brush* mask, int w, int h);
    void set_transform(Layer& l, const Matrix3x2& w);

    ComPtr<ID2D1Device> device;
    ComPtr<ID2D1Factory> factory;
    std::vector<ComPtr<ID2D1DeviceContext>> contexts;
    size_t depth = 0;
    // Owned one by one: a frame keeps pointers to bitmaps while the pool grows.
    std::vector<std::unique_ptr<PooledBitmap>> targets, readbacks;
    std::optional<Err> frame_error;
    struct GradientEntry {
        uint64_t stamp = 0;
        uint32_t width = 0, height = 0;
        ComPtr<ID2D1Bitmap1> bitmap;
        uint64_t last_used = 0;
    };
    std::map<const void*, GradientEntry> gradient_cache;
    std::vector<ShadowEntry> shadow_cache;
    uint64_t frame_no = 0;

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
