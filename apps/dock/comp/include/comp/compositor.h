#pragma once
// The dock's composition layer: a retained tree of visuals, brushes, clips, shadows and
// surfaces, drawn with Direct2D into layered windows. It stands in for the system's
// composition engine, which is missing here, and draws the same way on Windows.
//
// Objects are shared like composition objects: the scene may hold a brush or a geometry that
// the tree also holds, and a change made through any holder shows on the next frame. Every
// change asks the compositor for a frame; frames are rendered from the UI thread's message
// queue (or at once with Compositor::commit), and only for targets whose tree changed or
// animates. Single-threaded: everything is used on the thread that made the compositor.
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "comp/genie.h"
#include "comp/keyframes.h"
#include "comp/raster.h"
#include "comp/types.h"

namespace vm::comp {

using Microsoft::WRL::ComPtr;

namespace detail {
struct Core;
struct Renderer;
}  // namespace detail

class Compositor;
class ContainerVisual;
class DrawingSurface;
class PropertySet;

// Base of every composition object: it belongs to one compositor and stamps its changes.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    uint64_t stamp() const { return stamp_; }

protected:
    explicit Object(std::shared_ptr<detail::Core> core);
    void changed();
    std::shared_ptr<detail::Core> core_;

private:
    uint64_t stamp_ = 0;
    friend struct detail::Core;
    friend struct detail::Renderer;
};

// ---- Animations -----------------------------------------------------------------------------

class ScalarKeyFrameAnimation : public Object {
public:
    explicit ScalarKeyFrameAnimation(std::shared_ptr<detail::Core> core) : Object(std::move(core)) {}
    void insert_key_frame(float normalized_progress, float value, Easing easing = {}) {
        frames_.insert(normalized_progress, value, easing);
    }
    void set_duration(Duration d) { frames_.duration = d; }
    // Below 1 repeats forever.
    void set_iteration_count(int n) { frames_.iteration_count = n; }
    const ScalarKeyFrames& frames() const { return frames_; }

private:
    ScalarKeyFrames frames_;
};

// Something with animatable scalar properties. Starting an animation copies its key frames,
// so later edits of the animation object do not change one already running. A finished
// animation leaves its last value in the property.
class Animatable : public Object {
public:
    // Error when the object has no scalar property of that name.
    Status start_animation(std::string_view property, const std::shared_ptr<ScalarKeyFrameAnimation>& animation);
    void stop_animation(std::string_view property);
    bool is_animating() const { return !running_.empty(); }
    ~Animatable() override;

protected:
    using Object::Object;
    virtual float* scalar_property(std::string_view name) = 0;

private:
    struct Running {
        std::string property;
        ScalarKeyFrames frames;
        double start = 0;
        float start_value = 0;
    };
    std::vector<Running> running_;
    friend struct detail::Core;
};

// Named scalars that animations drive (the genie's "bend" and "shift").
class PropertySet : public Animatable {
public:
    explicit PropertySet(std::shared_ptr<detail::Core> core) : Animatable(std::move(core)) {}
    void insert_scalar(std::string_view name, float value);
    // Absent names read as 0 and report false.
    bool try_get_scalar(std::string_view name, float& value) const;

protected:
    float* scalar_property(std::string_view name) override;

private:
    std::vector<std::pair<std::string, float>> scalars_;
};

// ---- Surfaces ---------------------------------------------------------------------------

// Owns the Direct2D device every surface and every frame is drawn with.
class GraphicsDevice : public Object {
public:
    GraphicsDevice(std::shared_ptr<detail::Core> core, ComPtr<ID2D1Device> device);
    ID2D1Device* d2d_device() const { return device_.Get(); }
    // Premultiplied B8G8R8A8 of whole pixels (at least 1 x 1).
    Result<std::shared_ptr<DrawingSurface>> create_drawing_surface(uint32_t width, uint32_t height);
    // The device context surfaces are drawn with (not the one frames are rendered with).
    ID2D1DeviceContext* draw_context() const { return draw_dc_.Get(); }

private:
    ComPtr<ID2D1Device> device_;
    ComPtr<ID2D1DeviceContext> draw_dc_;
    bool draw_dc_busy_ = false;
    friend class DrawingSurface;
    friend class SurfaceDrawing;
};

class SurfaceDrawing;

class DrawingSurface : public Object {
public:
    DrawingSurface(std::shared_ptr<detail::Core> core, std::shared_ptr<GraphicsDevice> device,
                   ComPtr<ID2D1Bitmap1> bitmap, uint32_t width, uint32_t height);
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Starts drawing: the context targets the surface, DPI 96, identity transform. Draw with
    // the update offset added (it is (0, 0) here, kept for callers written for an atlas).
    Result<SurfaceDrawing> begin_draw();
    ID2D1Bitmap1* bitmap() const { return bitmap_.Get(); }

private:
    std::shared_ptr<GraphicsDevice> device_;
    ComPtr<ID2D1Bitmap1> bitmap_;
    uint32_t width_, height_;
    bool drawing_ = false;
    friend class SurfaceDrawing;
};

// One BeginDraw..EndDraw on a surface; ends itself when dropped without end_draw(). It keeps
// the surface alive; several surfaces may be drawn at once.
class SurfaceDrawing {
public:
    SurfaceDrawing(SurfaceDrawing&& o) noexcept;
    SurfaceDrawing& operator=(SurfaceDrawing&&) = delete;
    ~SurfaceDrawing();
    ID2D1DeviceContext* context() const { return dc_.Get(); }
    POINT update_offset() const { return {0, 0}; }
    // EndDraw's error, when it fails.
    Status end_draw();

private:
    SurfaceDrawing(std::shared_ptr<DrawingSurface> s, ComPtr<ID2D1DeviceContext> dc, bool shared)
        : surface_(std::move(s)), dc_(std::move(dc)), shared_dc_(shared) {}
    std::shared_ptr<DrawingSurface> surface_;
    ComPtr<ID2D1DeviceContext> dc_;
    bool shared_dc_ = false;
    friend class DrawingSurface;
};

// ---- Brushes ----------------------------------------------------------------------------

class Brush : public Object {
protected:
    using Object::Object;
};

class ColorBrush : public Brush {
public:
    ColorBrush(std::shared_ptr<detail::Core> core, Color c) : Brush(std::move(core)), color_(c) {}
    Color color() const { return color_; }
    void set_color(Color c);

private:
    Color color_;
};

enum class Stretch { None, Fill, Uniform, UniformToFill };
enum class BitmapInterpolation { NearestNeighbor, Linear, HighQualityCubic };

// Draws a surface into the visual: stretched, aligned by the ratios, then transformed.
class SurfaceBrush : public Brush {
public:
    SurfaceBrush(std::shared_ptr<detail::Core> core, std::shared_ptr<DrawingSurface> s)
        : Brush(std::move(core)), surface_(std::move(s)) {}
    const std::shared_ptr<DrawingSurface>& surface() const { return surface_; }
    void set_surface(std::shared_ptr<DrawingSurface> s);
    Stretch stretch() const { return stretch_; }
    void set_stretch(Stretch s);
    float horizontal_alignment_ratio() const { return h_ratio_; }
    float vertical_alignment_ratio() const { return v_ratio_; }
    void set_horizontal_alignment_ratio(float r);
    void set_vertical_alignment_ratio(float r);
    const Matrix3x2& transform_matrix() const { return transform_; }
    void set_transform_matrix(const Matrix3x2& m);
    BitmapInterpolation interpolation() const { return interpolation_; }
    void set_interpolation(BitmapInterpolation i);

private:
    std::shared_ptr<DrawingSurface> surface_;
    Stretch stretch_ = Stretch::Fill;
    float h_ratio_ = 0.5f, v_ratio_ = 0.5f;
    Matrix3x2 transform_;
    BitmapInterpolation interpolation_ = BitmapInterpolation::Linear;
};

enum class ColorSpace { Srgb, LinearRgb };

class GradientBrush : public Brush {
public:
    const std::vector<GradientStop>& color_stops() const { return stops_; }
    void append_color_stop(float offset, Color c);
    void set_color_stops(std::vector<GradientStop> stops);
    ColorSpace interpolation_space() const { return space_; }
    void set_interpolation_space(ColorSpace s);

protected:
    using Brush::Brush;

private:
    std::vector<GradientStop> stops_;
    ColorSpace space_ = ColorSpace::Srgb;
};

// Points relative to the painted area: (0, 0) its top-left, (1, 1) its bottom-right.
class LinearGradientBrush : public GradientBrush {
public:
    explicit LinearGradientBrush(std::shared_ptr<detail::Core> core) : GradientBrush(std::move(core)) {}
    Vec2 start_point() const { return start_; }
    Vec2 end_point() const { return end_; }
    void set_start_point(Vec2 p);
    void set_end_point(Vec2 p);

private:
    Vec2 start_{0, 0}, end_{1, 0};
};

class RadialGradientBrush : public GradientBrush {
public:
    explicit RadialGradientBrush(std::shared_ptr<detail::Core> core) : GradientBrush(std::move(core)) {}
    Vec2 ellipse_center() const { return center_; }
    Vec2 ellipse_radius() const { return radius_; }
    void set_ellipse_center(Vec2 c);
    void set_ellipse_radius(Vec2 r);

private:
    Vec2 center_{0.5f, 0.5f}, radius_{0.5f, 0.5f};
};

// Stretches a surface brush's picture keeping its insets (in source pixels) unscaled.
class NineGridBrush : public Brush {
public:
    explicit NineGridBrush(std::shared_ptr<detail::Core> core) : Brush(std::move(core)) {}
    const std::shared_ptr<SurfaceBrush>& source() const { return source_; }
    void set_source(std::shared_ptr<SurfaceBrush> s);
    const Insets& insets() const { return insets_; }
    void set_insets(float all);
    void set_insets(float left, float top, float right, float bottom);

private:
    std::shared_ptr<SurfaceBrush> source_;
    Insets insets_;
};

// Blur of what lies behind the window. Nothing here offers it, so it draws nothing.
class BackdropBrush : public Brush {
public:
    explicit BackdropBrush(std::shared_ptr<detail::Core> core) : Brush(std::move(core)) {}
};

// ---- Geometry, shapes, clips, shadows -----------------------------------------------------

class RoundedRectangleGeometry : public Object {
public:
    explicit RoundedRectangleGeometry(std::shared_ptr<detail::Core> core) : Object(std::move(core)) {}
    Vec2 size() const { return size_; }
    Vec2 corner_radius() const { return radius_; }
    Vec2 offset() const { return offset_; }
    void set_size(Vec2 s);
    void set_corner_radius(Vec2 r);
    void set_offset(Vec2 o);

private:
    Vec2 size_, radius_, offset_;
};

class SpriteShape : public Object {
public:
    explicit SpriteShape(std::shared_ptr<detail::Core> core) : Object(std::move(core)) {}
    const std::shared_ptr<RoundedRectangleGeometry>& geometry() const { return geometry_; }
    void set_geometry(std::shared_ptr<RoundedRectangleGeometry> g);
    const std::shared_ptr<Brush>& fill_brush() const { return fill_; }
    void set_fill_brush(std::shared_ptr<Brush> b);
    const std::shared_ptr<Brush>& stroke_brush() const { return stroke_; }
    void set_stroke_brush(std::shared_ptr<Brush> b);
    float stroke_thickness() const { return stroke_thickness_; }
    void set_stroke_thickness(float t);

private:
    std::shared_ptr<RoundedRectangleGeometry> geometry_;
    std::shared_ptr<Brush> fill_, stroke_;
    float stroke_thickness_ = 1;
};

class Clip : public Object {
protected:
    using Object::Object;
};

// Cuts the visual's own rectangle by the insets.
class InsetClip : public Clip {
public:
    explicit InsetClip(std::shared_ptr<detail::Core> core) : Clip(std::move(core)) {}
    float left_inset() const { return l_; }
    float top_inset() const { return t_; }
    float right_inset() const { return r_; }
    float bottom_inset() const { return b_; }
    void set_left_inset(float v);
    void set_top_inset(float v);
    void set_right_inset(float v);
    void set_bottom_inset(float v);

private:
    float l_ = 0, t_ = 0, r_ = 0, b_ = 0;
};

// Clips the visual and its children to a rounded rectangle in the visual's coordinates, or,
// made outside, to everything but that rectangle (a shadow kept off what covers its caster).
class GeometricClip : public Clip {
public:
    explicit GeometricClip(std::shared_ptr<detail::Core> core) : Clip(std::move(core)) {}
    const std::shared_ptr<RoundedRectangleGeometry>& geometry() const { return geometry_; }
    void set_geometry(std::shared_ptr<RoundedRectangleGeometry> g);
    bool outside() const { return outside_; }
    void set_outside(bool v);

private:
    std::shared_ptr<RoundedRectangleGeometry> geometry_;
    bool outside_ = false;
};

// A blurred, tinted copy of the mask (or of the sprite's own brush) under the sprite.
class DropShadow : public Object {
public:
    explicit DropShadow(std::shared_ptr<detail::Core> core) : Object(std::move(core)) {}
    float blur_radius() const { return blur_radius_; }
    void set_blur_radius(float r);
    Vec3 offset() const { return offset_; }
    void set_offset(Vec3 o);
    Color color() const { return color_; }
    void set_color(Color c);
    float opacity() const { return opacity_; }
    void set_opacity(float o);
    const std::shared_ptr<Brush>& mask() const { return mask_; }
    void set_mask(std::shared_ptr<Brush> m);

private:
    float blur_radius_ = 9;
    Vec3 offset_;
    Color color_ = Color::argb(255, 0, 0, 0);
    float opacity_ = 1;
    std::shared_ptr<Brush> mask_;
};

// ---- Visuals ----------------------------------------------------------------------------

// Position is offset + scale * point (no centre point). The size used for drawing is
// size + relative_size * the parent's size.
class Visual : public Animatable {
public:
    Vec3 offset() const { return offset_; }
    void set_offset(Vec3 o);
    Vec2 size() const { return size_; }
    void set_size(Vec2 s);
    Vec2 relative_size() const { return relative_size_; }
    void set_relative_size(Vec2 s);
    Vec3 scale() const { return scale_; }
    void set_scale(Vec3 s);
    float opacity() const { return opacity_; }
    void set_opacity(float o);
    bool is_visible() const { return visible_; }
    void set_is_visible(bool v);
    const std::shared_ptr<Clip>& clip() const { return clip_; }
    void set_clip(std::shared_ptr<Clip> c);
    ContainerVisual* parent() const { return parent_; }

    // Offset and scale follow the genie formulas from the property set's "bend" and "shift"
    // on every frame, until cleared with an empty property set.
    void bind_genie(std::shared_ptr<PropertySet> d, const GenieStripParams& params);

protected:
    using Animatable::Animatable;
    float* scalar_property(std::string_view name) override;

private:
    Vec3 offset_, scale_{1, 1, 1};
    Vec2 size_, relative_size_;
    float opacity_ = 1;
    bool visible_ = true;
    std::shared_ptr<Clip> clip_;
    ContainerVisual* parent_ = nullptr;
    std::shared_ptr<PropertySet> genie_;
    GenieStripParams genie_params_;
    friend class VisualCollection;
    friend class ContainerVisual;
    friend struct detail::Core;
    friend struct detail::Renderer;
};

// Children in drawing order: the first is at the bottom.
class VisualCollection {
public:
    size_t count() const { return items_.size(); }
    const std::vector<std::shared_ptr<Visual>>& items() const { return items_; }
    // Errors when the visual already has a parent (or would become its own ancestor).
    Status insert_at_top(std::shared_ptr<Visual> v);
    Status insert_at_bottom(std::shared_ptr<Visual> v);
    Status insert_above(std::shared_ptr<Visual> v, const Visual& sibling);
    void remove(const Visual& v);
    void remove_all();

private:
    explicit VisualCollection(ContainerVisual& owner) : owner_(owner) {}
    Status insert_at(size_t index, std::shared_ptr<Visual> v);
    ContainerVisual& owner_;
    std::vector<std::shared_ptr<Visual>> items_;
    friend class ContainerVisual;
};

class ContainerVisual : public Visual {
public:
    explicit ContainerVisual(std::shared_ptr<detail::Core> core);
    ~ContainerVisual() override;
    VisualCollection& children() { return children_; }
    const VisualCollection& children() const { return children_; }

private:
    VisualCollection children_;
    friend class VisualCollection;
};

// Fills its rectangle with a brush, under its children; may cast a drop shadow.
class SpriteVisual : public ContainerVisual {
public:
    explicit SpriteVisual(std::shared_ptr<detail::Core> core) : ContainerVisual(std::move(core)) {}
    const std::shared_ptr<Brush>& brush() const { return brush_; }
    void set_brush(std::shared_ptr<Brush> b);
    const std::shared_ptr<DropShadow>& shadow() const { return shadow_; }
    void set_shadow(std::shared_ptr<DropShadow> s);

private:
    std::shared_ptr<Brush> brush_;
    std::shared_ptr<DropShadow> shadow_;
};

// Draws its shapes (in order) under its children.
class ShapeVisual : public ContainerVisual {
public:
    explicit ShapeVisual(std::shared_ptr<detail::Core> core) : ContainerVisual(std::move(core)) {}
    const std::vector<std::shared_ptr<SpriteShape>>& shapes() const { return shapes_; }
    void append_shape(std::shared_ptr<SpriteShape> s);
    void clear_shapes();

private:
    std::vector<std::shared_ptr<SpriteShape>> shapes_;
};

// ---- Targets and the compositor -----------------------------------------------------------

// Premultiplied BGRA pixels read back from a frame, row by row.
struct Pixels {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> bgra;  // 0xAARRGGBB per pixel, premultiplied
    uint32_t at(uint32_t x, uint32_t y) const { return bgra[static_cast<size_t>(y) * width + x]; }
};

// Shows a visual tree in a window with UpdateLayeredWindow (per-pixel alpha). Only the part
// of the window that holds something is drawn, and only when the tree changed or animates.
class WindowTarget : public Object {
public:
    WindowTarget(std::shared_ptr<detail::Core> core, HWND hwnd, bool topmost);
    ~WindowTarget() override;
    HWND hwnd() const { return hwnd_; }
    const std::shared_ptr<Visual>& root() const { return root_; }
    void set_root(std::shared_ptr<Visual> v);
    // Draws again on the next frame even when nothing changed (after the window was moved
    // or resized the layer notices by itself).
    void invalidate();
    // Frames presented so far (for the benchmark and tests).
    uint64_t presented_frames() const { return presented_; }
    // Of those, the ones that reached the screen: a frame handed to the presenting thread
    // while the one before still waited there is shown only within the newer one.
    uint64_t frames_on_screen() const { return presented_ - superseded_; }
    // The part of the window (client coordinates) the last frame covered.
    RectI last_bounds() const { return last_bounds_; }
    // Runs f on this thread right after the next frame is on the screen (or found to show
    // nothing new); that frame is then shown on this thread, not by the presenting thread, so
    // a window that must move with the picture (the dock's blur behind the bar) moves in f
    // together with it. A later call of the same owner before that frame replaces f; those of
    // other owners run too, in the order they were first asked for.
    void after_next_present(std::function<void()> f, const void* owner = nullptr);
    // Pixels in these rectangles (client coordinates) that the picture leaves fully
    // transparent are shown with the least alpha instead, so the outline the system sees
    // there stays put while the picture changes. New rectangles show the whole window again.
    void set_alpha_floor(std::vector<RectI> rects);
    const std::vector<RectI>& alpha_floor() const { return alpha_floor_; }

private:
    HWND hwnd_;
    std::shared_ptr<Visual> root_;
    uint64_t rendered_stamp_ = 0;
    bool force_ = true;
    uint64_t presented_ = 0;
    RectI last_bounds_;
    SIZE last_window_size_{};
    bool full_update_ = false;  // set when a partial update was refused once
    bool full_update_pending_ = false;  // the next frame shows the whole window
    bool present_here_ = false;  // set when the presenting thread was refused
    uint64_t superseded_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> after_present_;
    std::vector<RectI> alpha_floor_;
    friend struct detail::Core;
    friend struct detail::Renderer;
};

struct CompositorOptions {
    // Seconds on a monotonic clock; the performance counter when empty (tests inject one).
    std::function<double()> clock;
    // Render from posted messages and a frame timer while animating; off in pixel tests,
    // which call commit() or render_to_pixels() themselves.
    bool schedule_frames = true;
    // Show updates of part of a window from a thread of its own, so building a frame does
    // not wait for the system to take the previous one.
    bool present_from_thread = true;
};

class Compositor {
public:
    static Result<std::unique_ptr<Compositor>> create(CompositorOptions options = {});
    ~Compositor();

    // The first graphics device becomes the one frames are drawn with; one per compositor.
    Result<std::shared_ptr<GraphicsDevice>> create_graphics_device(ComPtr<ID2D1Device> device);
    std::shared_ptr<GraphicsDevice> graphics_device() const;

    Result<std::shared_ptr<WindowTarget>> create_desktop_window_target(HWND hwnd, bool topmost);

    std::shared_ptr<ContainerVisual> create_container_visual();
    std::shared_ptr<SpriteVisual> create_sprite_visual();
    std::shared_ptr<ShapeVisual> create_shape_visual();
    std::shared_ptr<SpriteShape> create_sprite_shape(std::shared_ptr<RoundedRectangleGeometry> g = nullptr);
    std::shared_ptr<RoundedRectangleGeometry> create_rounded_rectangle_geometry();

    std::shared_ptr<ColorBrush> create_color_brush(Color c = {});
    std::shared_ptr<SurfaceBrush> create_surface_brush(std::shared_ptr<DrawingSurface> s = nullptr);
    std::shared_ptr<LinearGradientBrush> create_linear_gradient_brush();
    std::shared_ptr<RadialGradientBrush> create_radial_gradient_brush();
    std::shared_ptr<NineGridBrush> create_nine_grid_brush();
    std::shared_ptr<BackdropBrush> create_host_backdrop_brush();
    std::shared_ptr<BackdropBrush> create_backdrop_brush();

    std::shared_ptr<InsetClip> create_inset_clip(float left = 0, float top = 0, float right = 0, float bottom = 0);
    std::shared_ptr<GeometricClip> create_geometric_clip(std::shared_ptr<RoundedRectangleGeometry> g = nullptr);
    std::shared_ptr<DropShadow> create_drop_shadow();

    std::shared_ptr<ScalarKeyFrameAnimation> create_scalar_key_frame_animation();
    std::shared_ptr<PropertySet> create_property_set();

    // Advances animations to now and renders every window target that changed. Called by
    // the message queue when frames are scheduled; the dock's loop may call it after a frame.
    Status commit();
    // While a hold lives, a change posts no frame message: the end of the last hold commits
    // at once what was asked for meanwhile (its errors are reported as a posted frame's are).
    // For a handler that would otherwise only wait for the frame its own change posted.
    class FrameHold {
    public:
        FrameHold() = default;
        FrameHold(FrameHold&& other) noexcept : core_(std::move(other.core_)) {}
        FrameHold& operator=(FrameHold&&) = delete;
        ~FrameHold();

    private:
        friend class Compositor;
        explicit FrameHold(std::shared_ptr<detail::Core> core);
        std::shared_ptr<detail::Core> core_;
    };
    FrameHold hold_frames();
    // True while any animation runs or a genie is bound to a running property set.
    bool animating() const;
    double now() const;

    // Draws a tree into an offscreen bitmap of the given size and reads the pixels back
    // (animations are advanced to now first). For tests and the benchmark.
    Result<Pixels> render_to_pixels(const std::shared_ptr<Visual>& root, uint32_t width, uint32_t height);

private:
    explicit Compositor(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::Core> core_;
};

// A Direct2D device over a Direct3D 11 device (WARP, else hardware) with BGRA support.
Result<ComPtr<ID2D1Device>> create_d2d_device();

// A rounded rectangle as a filled path of lines and Bezier segments (Wine's Direct2D drops
// arcs), optionally transformed; a failure names the Direct2D call.
Result<ComPtr<ID2D1PathGeometry>> rounded_rect_geometry(ID2D1Factory* factory, const RectF& r, float radius_x,
                                                        float radius_y, const Matrix3x2* transform = nullptr);

}  // namespace vm::comp
