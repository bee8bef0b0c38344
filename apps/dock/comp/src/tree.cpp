// The retained tree: objects, their setters and change stamps, animations, the compositor's
// frame scheduling through a message-only window on the UI thread.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/text.h"
#include "base/win.h"
#include "core.h"
#include "renderer.h"

namespace vm::comp {

using detail::Core;

// ---- Object ---------------------------------------------------------------------------------

Object::Object(std::shared_ptr<Core> core) : core_(std::move(core)) { stamp_ = core_->stamp(); }
// Defined here, out of line, although it does nothing beyond the default.
Object::~Object() = default;

// The new stamp is what tells the renderer's caches that this object's content is stale, so code
// that writes a field directly has to call this afterwards. Many calls before a frame cost one
// message, since request_frame posts only when none is waiting.
void Object::changed() {
    stamp_ = core_->stamp();
    core_->request_frame();
}

// Setting the value a field already holds leaves the stamp alone, so caches stay valid and no
// frame is asked for. Shared pointers compare by identity: another brush with the same colour
// still counts as a change.
#define VM_SETTER(Class, name, field, Type) \
    void Class::name(Type v) {              \
        if (field == v) return;             \
        field = std::move(v);               \
        changed();                          \
    }

// ---- Animations -----------------------------------------------------------------------------

Status Animatable::start_animation(std::string_view property, const std::shared_ptr<ScalarKeyFrameAnimation>& a) {
    // Both checks come before anything is touched, so a failed start leaves an animation already
    // running on the property undisturbed.
    if (!a) return Err{"no animation to start", {}, 0};
    float* p = scalar_property(property);
    if (!p) return Err{"no animatable property \"" + std::string(property) + "\"", {}, 0};
    // A property has at most one running animation. This may also take the object off the core's
    // list when it was the last one, which is why the list is searched again below.
    stop_animation(property);
    // The property's present value is kept as the start value. An animation that replaces another
    // halfway, say with opacity at 0.4, starts sampling with 0.4 and not with the older start
    // value.
    running_.push_back({std::string(property), a->frames(), core_->now(), *p});
    auto& list = core_->animating;
    // The list holds an object once, however many of its properties are running; tick walks them
    // all from that one entry.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    // Needed to get going: the frame timer is armed at the end of a commit, so the first commit
    // has to be asked for here.
    core_->request_frame();
    return Ok{};
}

// The core keeps raw pointers in this list, and tick would follow a dangling one after the object
// is gone.
Animatable::~Animatable() { std::erase(core_->animating, this); }

// The property stays at the value it last reached. The timer is not stopped here; the next commit
// finds the list empty and does that.
void Animatable::stop_animation(std::string_view property) {
    std::erase_if(running_, [&](const Running& r) { return r.property == property; });
    if (running_.empty()) std::erase(core_->animating, this);
}

// Updates in place or appends, so a name occurs once. Names are compared exactly, by linear
// search.
void PropertySet::insert_scalar(std::string_view name, float value) {
    for (auto& [n, v] : scalars_) {
        if (n == name) {
            if (v != value) { v = value; changed(); }
            return;
        }
    }
    scalars_.emplace_back(std::string(name), value);
    changed();
}

// A missing name also writes 0 to value. Core::tick relies on that and ignores the result, so an
// unset "bend" or "shift" counts as 0.
bool PropertySet::try_get_scalar(std::string_view name, float& value) const {
    for (auto& [n, v] : scalars_) {
        if (n == name) { value = v; return true; }
    }
    value = 0;
    return false;
}

// The pointer leads into the stored list, so use it at once, as tick does, and do not keep it
// across insert_scalar, which may move the entries. A name must have been inserted before it can
// be animated.
float* PropertySet::scalar_property(std::string_view name) {
    for (auto& [n, v] : scalars_) {
        if (n == name) return &v;
    }
    return nullptr;
}

// ---- Surfaces -------------------------------------------------------------------------------

GraphicsDevice::GraphicsDevice(std::shared_ptr<Core> core, ComPtr<ID2D1Device> device)
    : Object(std::move(core)), device_(std::move(device)) {
    // A failure is not reported here but leaves draw_dc_ null, which create_graphics_device and
    // create_drawing_surface both test.
    device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, draw_dc_.GetAddressOf());
}

Result<std::shared_ptr<DrawingSurface>> GraphicsDevice::create_drawing_surface(uint32_t width, uint32_t height) {
    if (!draw_dc_) return hresult_error("ID2D1Device::CreateDeviceContext", E_FAIL);
    // A zero side becomes 1, so 0 x 40 gives a 1 x 40 surface; the object records the raised size
    // too.
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    D2D1_BITMAP_PROPERTIES1 props{};
    props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    // At 96 DPI one Direct2D unit is one pixel, so drawing coordinates match the width and height
    // asked for.
    props.dpiX = props.dpiY = 96;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    ComPtr<ID2D1Bitmap1> bmp;
    HRESULT hr = draw_dc_->CreateBitmap({width, height}, nullptr, 0, &props, bmp.GetAddressOf());
    if (FAILED(hr) || !bmp) return hresult_error("ID2D1DeviceContext::CreateBitmap", FAILED(hr) ? hr : E_POINTER);
    // A fresh surface is transparent. While a drawing holds the shared context, the clear
    // takes a context of its own: retargeting that one would end the drawing in the middle.
    ComPtr<ID2D1DeviceContext> dc = draw_dc_;
    if (draw_dc_busy_) {
        dc.Reset();
        HRESULT made = device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, dc.GetAddressOf());
        if (FAILED(made) || !dc)
            return hresult_error("ID2D1Device::CreateDeviceContext", FAILED(made) ? made : E_POINTER);
    }
    dc->SetTarget(bmp.Get());
    dc->BeginDraw();
    dc->Clear(D2D1::ColorF(0, 0, 0, 0));
    hr = dc->EndDraw();
    // The context outlives this call and would otherwise keep a reference to the bitmap as its
    // target.
    dc->SetTarget(nullptr);
    if (FAILED(hr)) return hresult_error("ID2D1DeviceContext::EndDraw", hr);
    // The surface shares ownership of the device, taken from the core's weak pointer. If that has
    // expired the surface has none, and begin_draw reports it.
    auto self = std::static_pointer_cast<GraphicsDevice>(core_->device.lock());
    return std::make_shared<DrawingSurface>(core_, self, std::move(bmp), width, height);
}

DrawingSurface::DrawingSurface(std::shared_ptr<Core> core, std::shared_ptr<GraphicsDevice> device,
                               ComPtr<ID2D1Bitmap1> bitmap, uint32_t width, uint32_t height)
    : Object(std::move(core)), device_(std::move(device)), bitmap_(std::move(bitmap)), width_(width), height_(height) {}

Result<SurfaceDrawing> DrawingSurface::begin_draw() {
    if (drawing_) return Err{"the surface is already being drawn", {}, 0};
    if (!device_) return Err{"the surface has no graphics device", {}, 0};
    // The device's context serves one drawing at a time; a second one gets its own context.
    ComPtr<ID2D1DeviceContext> dc = device_->draw_dc_;
    // Remembered in the SurfaceDrawing, so that only the drawing that took the shared context
    // gives it back. One on a context of its own must leave the busy flag as it is.
    bool shared = !device_->draw_dc_busy_;
    if (!shared) {
        dc.Reset();
        HRESULT hr = device_->device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, dc.GetAddressOf());
        if (FAILED(hr) || !dc) return hresult_error("ID2D1Device::CreateDeviceContext", FAILED(hr) ? hr : E_POINTER);
    }
    dc->SetTarget(bitmap_.Get());
    // A shared context still carries the DPI and transform of the drawing before it, so both are
    // reset each time.
    dc->SetDpi(96, 96);
    dc->SetTransform(D2D1::Matrix3x2F::Identity());
    dc->BeginDraw();
    // Both flags are set after the last step that can return an error, so a failed start leaves
    // the surface and the shared context free for another try.
    drawing_ = true;
    if (shared) device_->draw_dc_busy_ = true;
    return SurfaceDrawing(std::static_pointer_cast<DrawingSurface>(shared_from_this()), std::move(dc), shared);
}

// Moving empties the source's surface_, and end_draw takes that as already ended. Its destructor
// therefore does not end the drawing a second time.
SurfaceDrawing::SurfaceDrawing(SurfaceDrawing&& o) noexcept
    : surface_(std::move(o.surface_)), dc_(std::move(o.dc_)), shared_dc_(o.shared_dc_) {}

SurfaceDrawing::~SurfaceDrawing() { (void)end_draw(); }

Status SurfaceDrawing::end_draw() {
    // An empty surface_ means ended or moved from, which makes the call repeatable: the destructor
    // can call it after an explicit end_draw.
    if (!surface_) return Ok{};
    // The local pointer keeps the surface, and through it the device, alive until the flags below
    // are cleared, even if this drawing held the last reference.
    auto s = std::move(surface_);
    surface_.reset();
    // The result is only looked at after the clean-up. A failed drawing must still free the
    // surface and the shared context, or later begin_draw calls would be refused.
    HRESULT hr = dc_->EndDraw();
    dc_->SetTarget(nullptr);
    s->drawing_ = false;
    if (shared_dc_) s->device_->draw_dc_busy_ = false;
    // Stamped after EndDraw, so a picture cached while the drawing was still open is read back
    // again. A failed drawing counts as a change too, as part of it may have reached the bitmap.
    s->changed();
    if (FAILED(hr)) return hresult_error("ID2D1DeviceContext::EndDraw", hr);
    return Ok{};
}

// ---- Brushes, geometry, clips, shadows ------------------------------------------------------

VM_SETTER(ColorBrush, set_color, color_, Color)
VM_SETTER(SurfaceBrush, set_surface, surface_, std::shared_ptr<DrawingSurface>)
VM_SETTER(SurfaceBrush, set_stretch, stretch_, Stretch)
VM_SETTER(SurfaceBrush, set_horizontal_alignment_ratio, h_ratio_, float)
VM_SETTER(SurfaceBrush, set_vertical_alignment_ratio, v_ratio_, float)
void SurfaceBrush::set_transform_matrix(const Matrix3x2& m) {
    if (transform_ == m) return;
    transform_ = m;
    changed();
}
VM_SETTER(SurfaceBrush, set_interpolation, interpolation_, BitmapInterpolation)

void GradientBrush::append_color_stop(float offset, Color c) {
    // Appending always counts as a change, so each stop takes a new stamp.
    stops_.push_back({offset, c});
    changed();
}
void GradientBrush::set_color_stops(std::vector<GradientStop> stops) {
    // Not compared with the old stops: passing an equal list still takes a new stamp and makes the
    // gradient's cached colours stale.
    stops_ = std::move(stops);
    changed();
}
VM_SETTER(GradientBrush, set_interpolation_space, space_, ColorSpace)
VM_SETTER(LinearGradientBrush, set_start_point, start_, Vec2)
VM_SETTER(LinearGradientBrush, set_end_point, end_, Vec2)
VM_SETTER(RadialGradientBrush, set_ellipse_center, center_, Vec2)
VM_SETTER(RadialGradientBrush, set_ellipse_radius, radius_, Vec2)
VM_SETTER(NineGridBrush, set_source, source_, std::shared_ptr<SurfaceBrush>)
void NineGridBrush::set_insets(float all) { set_insets(all, all, all, all); }
// The four sides are compared and stored together, so changing them all takes one stamp. The
// one-argument form arrives here too: 8 becomes 8, 8, 8, 8.
void NineGridBrush::set_insets(float l, float t, float r, float b) {
    Insets n{l, t, r, b};
    if (insets_ == n) return;
    insets_ = n;
    changed();
}

VM_SETTER(RoundedRectangleGeometry, set_size, size_, Vec2)
VM_SETTER(RoundedRectangleGeometry, set_corner_radius, radius_, Vec2)
VM_SETTER(RoundedRectangleGeometry, set_offset, offset_, Vec2)
VM_SETTER(SpriteShape, set_geometry, geometry_, std::shared_ptr<RoundedRectangleGeometry>)
VM_SETTER(SpriteShape, set_fill_brush, fill_, std::shared_ptr<Brush>)
VM_SETTER(SpriteShape, set_stroke_brush, stroke_, std::shared_ptr<Brush>)
VM_SETTER(SpriteShape, set_stroke_thickness, stroke_thickness_, float)
VM_SETTER(InsetClip, set_left_inset, l_, float)
VM_SETTER(InsetClip, set_top_inset, t_, float)
VM_SETTER(InsetClip, set_right_inset, r_, float)
VM_SETTER(InsetClip, set_bottom_inset, b_, float)
VM_SETTER(GeometricClip, set_geometry, geometry_, std::shared_ptr<RoundedRectangleGeometry>)
VM_SETTER(GeometricClip, set_outside, outside_, bool)
VM_SETTER(DropShadow, set_blur_radius, blur_radius_, float)
VM_SETTER(DropShadow, set_offset, offset_, Vec3)
VM_SETTER(DropShadow, set_color, color_, Color)
VM_SETTER(DropShadow, set_opacity, opacity_, float)
VM_SETTER(DropShadow, set_mask, mask_, std::shared_ptr<Brush>)

// ---- Visuals --------------------------------------------------------------------------------

VM_SETTER(Visual, set_offset, offset_, Vec3)
VM_SETTER(Visual, set_size, size_, Vec2)
VM_SETTER(Visual, set_relative_size, relative_size_, Vec2)
VM_SETTER(Visual, set_scale, scale_, Vec3)
VM_SETTER(Visual, set_opacity, opacity_, float)
VM_SETTER(Visual, set_is_visible, visible_, bool)
VM_SETTER(Visual, set_clip, clip_, std::shared_ptr<Clip>)
VM_SETTER(SpriteVisual, set_brush, brush_, std::shared_ptr<Brush>)
VM_SETTER(SpriteVisual, set_shadow, shadow_, std::shared_ptr<DropShadow>)

float* Visual::scalar_property(std::string_view name) {
    // Names are case-sensitive. The pointers go straight to the fields and bypass the setters, so
    // whoever writes through one has to call changed(), as tick does.
    if (name == "Opacity") return &opacity_;
    if (name == "Offset.X") return &offset_.x;
    if (name == "Offset.Y") return &offset_.y;
    if (name == "Scale.X") return &scale_.x;
    if (name == "Scale.Y") return &scale_.y;
    if (name == "Size.X") return &size_.x;
    if (name == "Size.Y") return &size_.y;
    return nullptr;
}

// Ties this visual's offset and scale to the "bend" and "shift" of d; while bound, each tick
// overwrites values set by hand. A null d unbinds and leaves the visual where the last tick put
// it.
void Visual::bind_genie(std::shared_ptr<PropertySet> d, const GenieStripParams& params) {
    genie_ = std::move(d);
    genie_params_ = params;
    auto& list = core_->genie_bound;
    // Removed before being added, so binding again does not list the visual twice. Only visuals
    // with a non-null genie_ are listed, and tick dereferences it without a check.
    std::erase(list, this);
    if (genie_) list.push_back(this);
    // Puts the visual in its bound position now and not at the next frame. It also advances every
    // running animation of the compositor to the current time.
    core_->tick(core_->now());
    changed();
}

void ShapeVisual::append_shape(std::shared_ptr<SpriteShape> s) {
    if (!s) return;
    shapes_.push_back(std::move(s));
    changed();
}

// Counts as a change even when there were no shapes, unlike VisualCollection::remove_all.
void ShapeVisual::clear_shapes() {
    shapes_.clear();
    changed();
}

ContainerVisual::ContainerVisual(std::shared_ptr<Core> core) : Visual(std::move(core)), children_(*this) {}

ContainerVisual::~ContainerVisual() {
    // Children are shared and may outlive this container. Clearing their parent avoids a dangling
    // pointer and lets them be inserted elsewhere, since insert_at refuses a visual that has a
    // parent.
    for (auto& c : children_.items_) c->parent_ = nullptr;
    // The list holds raw pointers that tick follows. The base destructor cleans up the animating
    // list but not this one.
    std::erase(core_->genie_bound, static_cast<Visual*>(this));
    std::erase(core_->animating, static_cast<Animatable*>(this));
}

Status VisualCollection::insert_at(size_t index, std::shared_ptr<Visual> v) {
    // All refusals come before the first write, so an error leaves the tree unchanged. A visual is
    // not moved between parents implicitly: remove it from the old one first.
    if (!v) return Err{"no visual to insert", {}, 0};
    if (v->parent_) return Err{"the visual already has a parent", {}, 0};
    // The check above lets through only visuals without a parent, and one of those can still be
    // the top of this very tree. Walking from the owner upwards finds it, the owner itself
    // included; a cycle would make walks of the tree endless.
    for (Visual* a = &owner_; a; a = a->parent()) {
        if (a == v.get()) return Err{"a visual cannot contain itself", {}, 0};
    }
    v->parent_ = &owner_;
    // An index past the end is clamped, so 10 in a collection of 3 appends. Index 0 is the bottom
    // and the end is the top.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(v));
    owner_.changed();
    return Ok{};
}

Status VisualCollection::insert_at_top(std::shared_ptr<Visual> v) { return insert_at(items_.size(), std::move(v)); }
Status VisualCollection::insert_at_bottom(std::shared_ptr<Visual> v) { return insert_at(0, std::move(v)); }

Status VisualCollection::insert_above(std::shared_ptr<Visual> v, const Visual& sibling) {
    for (size_t i = 0; i < items_.size(); ++i) {
        // One past the sibling is directly above it: with the sibling at 1 of three, the new
        // visual lands at 2 and the old one there moves to 3.
        if (items_[i].get() == &sibling) return insert_at(i + 1, std::move(v));
    }
    return Err{"the sibling is not in this collection", {}, 0};
}

// A visual that is not in this collection is ignored, without a stamp or a frame.
void VisualCollection::remove(const Visual& v) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == &v) {
            // Cleared before the erase, which may drop the last reference and destroy the visual;
            // v must not be used after that.
            items_[i]->parent_ = nullptr;
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            owner_.changed();
            return;
        }
    }
}

void VisualCollection::remove_all() {
    if (items_.empty()) return;
    for (auto& c : items_) c->parent_ = nullptr;
    items_.clear();
    owner_.changed();
}

// ---- Targets ------------------------------------------------------------------------------

WindowTarget::WindowTarget(std::shared_ptr<Core> core, HWND hwnd, bool) : Object(std::move(core)), hwnd_(hwnd) {
    // A raw pointer, removed again by the destructor. Commits present the targets in the order
    // they were created.
    core_->targets.push_back(this);
}

WindowTarget::~WindowTarget() {
    std::erase(core_->targets, this);
    if (core_->renderer) {
        // Both maps are keyed by address. A later target allocated at the same place would
        // otherwise take over this one's picture and damage records.
        core_->renderer->shown.erase(this);
        core_->renderer->drawn.erase(this);
        // Nothing of this target's reaches the window after it is gone.
        if (core_->renderer->presenter) core_->renderer->presenter->forget(hwnd_);
    }
}

// Setting the root it already has is not skipped: that also forces an update and takes a new
// stamp.
void WindowTarget::set_root(std::shared_ptr<Visual> v) {
    root_ = std::move(v);
    force_ = true;
    changed();
}

// Takes no stamp, because nothing in the tree has changed and cached content stays good; the
// force_ flag alone carries the request.
void WindowTarget::invalidate() {
    force_ = true;
    core_->request_frame();
}

void WindowTarget::after_next_present(std::function<void()> f, const void* owner) {
    // One callback per owner: a second call before the present replaces the first and keeps its
    // place in the order. A null owner is one owner like any other, so such calls replace each
    // other.
    auto it = std::find_if(after_present_.begin(), after_present_.end(), [&](const auto& a) { return a.first == owner; });
    if (it != after_present_.end()) it->second = std::move(f);
    else after_present_.emplace_back(owner, std::move(f));
    core_->request_frame();
}

void WindowTarget::set_alpha_floor(std::vector<RectI> rects) {
    // Dropped before the comparison, so lists that differ only in empty rectangles are equal.
    // Order does count: the same rectangles in another order start a full update.
    std::erase_if(rects, [](const RectI& r) { return r.empty(); });
    if (rects == alpha_floor_) return;
    alpha_floor_ = std::move(rects);
    full_update_pending_ = true;
    core_->request_frame();
}

// ---- Core -----------------------------------------------------------------------------------

namespace detail {

constexpr UINT WM_COMP_FRAME = WM_APP + 0x2C0;
constexpr UINT_PTR FRAME_TIMER = 1;
// At 15 ms the timer asks for at most some 66 frames a second (1000 / 15).
constexpr UINT FRAME_TIMER_MS = 15;
constexpr wchar_t FRAME_WINDOW_CLASS[] = L"VelmoranCompositionFrames";

// Does something only when no Compositor destructor ran before, since that one clears the handle.
// A window can only be destroyed by the thread that created it.
Core::~Core() {
    if (frame_window) DestroyWindow(frame_window);
}

double Core::now() const {
    // A supplied clock has to count in seconds, as the counter below does after the division: tick
    // turns differences of this value into durations with from_seconds.
    if (clock) return clock();
    static const double freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / freq;
}

// Does nothing when scheduling is off, when the compositor is gone, when a frame message is
// already waiting or during a commit. With scheduling off, the owner has to call commit itself.
void Core::request_frame() {
    // Animated values change inside a frame: the frame timer, not a new message, brings the
    // next one, so a running animation never makes the queue spin.
    if (!schedule || !frame_window || frame_posted || committing) return;
    // Only noted while a hold is open; release_hold then makes up for any number of such requests
    // with one commit.
    if (holds > 0) {
        held_frame = true;
        return;
    }
    // The flag is set only if the post succeeded. Setting it regardless would block all later
    // requests after one failed post, as only the arrival of the message clears it.
    if (PostMessageW(frame_window, WM_COMP_FRAME, 0, 0)) frame_posted = true;
}

// Called from a window procedure and from a destructor, neither of which may let an exception out.
// The status can be dropped because commit has already reported each target's error.
void Core::commit_reporting() noexcept {
    try {
        (void)commit();
    } catch (const std::exception& e) {
        report(Err{"frame failed", e.what(), 0});
    } catch (...) {
        report(Err{"frame failed", "unknown exception", 0});
    }
}

void Core::release_hold() noexcept {
    // The order of the two tests matters: with two holds open, the first release takes holds to 1
    // and returns without clearing held_frame, and the second finds it set and commits at once,
    // without a message.
    if (--holds > 0 || !std::exchange(held_frame, false)) return;
    // A compositor destroyed meanwhile has nothing left to show.
    if (frame_window) commit_reporting();
}

void Core::tick(double t) {
    // A copy, because finished objects are erased from animating inside the loop.
    auto list = animating;
    for (Animatable* a : list) {
        auto& running = a->running_;
        // The index moves on only when nothing was erased; after an erase the next animation has
        // slid into position i.
        for (size_t i = 0; i < running.size();) {
            auto& r = running[i];
            Duration elapsed = from_seconds(t - r.start);
            float v = r.frames.sample(elapsed, r.start_value);
            if (float* p = a->scalar_property(r.property); p && *p != v) {
                *p = v;
                a->changed();
            }
            // Tested after the value was written, so an animation leaves its last sample in the
            // property before it is dropped.
            if (r.frames.finished(elapsed)) running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
        if (running.empty()) std::erase(animating, a);
    }
    // Runs after the animations, so "bend" and "shift" values animated above take effect in the
    // same frame. The stamp changes only if the visual really moves.
    for (Visual* v : genie_bound) {
        float bend = 0, shift = 0;
        v->genie_->try_get_scalar("bend", bend);
        v->genie_->try_get_scalar("shift", shift);
        auto tr = genie_strip_transform(v->genie_params_, bend, shift);
        if (v->offset_ != tr.offset || v->scale_ != tr.scale) {
            v->offset_ = tr.offset;
            v->scale_ = tr.scale;
            v->changed();
        }
    }
}

void Core::report(const Err& e) {
    std::string text = e.full();
    // Each distinct text is printed once per compositor, so an error that repeats every frame does
    // not flood the output.
    if (!reported.insert(text).second) return;
    std::fprintf(stderr, "velmoran: composición: %s\n", text.c_str());
    std::fflush(stderr);
}

void Core::update_frame_timer() {
    if (!frame_window) return;
    bool want = !animating.empty();
    // If SetTimer fails, timer_armed stays false and the next commit tries again.
    if (want && !timer_armed) timer_armed = SetTimer(frame_window, FRAME_TIMER, FRAME_TIMER_MS, nullptr) != 0;
    else if (!want && timer_armed) {
        KillTimer(frame_window, FRAME_TIMER);
        timer_armed = false;
    }
}

Status Core::commit() {
    // Cleared by the destructor so that an exception from a present cannot leave it set;
    // request_frame would then ignore every later change.
    struct Committing {
        bool& flag;
        explicit Committing(bool& f) : flag(f) { flag = true; }
        ~Committing() { flag = false; }
    } guard(committing);
    // Done once, before any window, so all targets show the same moment of the animations.
    tick(now());
    Status first;
    // A copy keeps the iteration valid if targets changes during a present; a target added then
    // waits for the next frame.
    auto list = targets;
    for (WindowTarget* t : list) {
        // Before a graphics device exists there is nothing to present with, but animations have
        // still advanced and the commit succeeds.
        if (!renderer) break;
        Status s = renderer->present(*t);
        if (!s.ok()) {
            report(s.error());
            // A failing window does not stop the others. Every error is reported, and the first
            // one is returned.
            if (first.ok()) first = s;
        }
    }
    update_frame_timer();
    return first;
}

static LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // Null for the messages sent while CreateWindowExW is still running, since the pointer is
    // stored afterwards; those go to DefWindowProcW.
    auto* core = reinterpret_cast<Core*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (core && (msg == WM_COMP_FRAME || (msg == WM_TIMER && wp == FRAME_TIMER))) {
        // Cleared before the commit, so a failed frame does not block later ones. A timer tick
        // leaves it alone because the posted message is still in the queue.
        if (msg == WM_COMP_FRAME) core->frame_posted = false;
        core->commit_reporting();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace detail

// ---- Compositor ---------------------------------------------------------------------------

Result<std::unique_ptr<Compositor>> Compositor::create(CompositorOptions options) {
    auto core = std::make_shared<Core>();
    core->clock = std::move(options.clock);
    core->schedule = options.schedule_frames;
    core->present_from_thread = options.present_from_thread;
    if (core->schedule) {
        HINSTANCE inst = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = detail::frame_proc;
        wc.hInstance = inst;
        wc.lpszClassName = detail::FRAME_WINDOW_CLASS;
        RegisterClassExW(&wc);  // already registered by an earlier compositor is fine
        core->frame_window = CreateWindowExW(0, detail::FRAME_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, inst, nullptr);
        if (!core->frame_window) return last_error("CreateWindowExW (composition frames)");
        SetWindowLongPtrW(core->frame_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(core.get()));
    }
    return std::unique_ptr<Compositor>(new Compositor(std::move(core)));
}

Compositor::~Compositor() {
    // The device holds the core and the core holds the device. Without breaking that cycle here
    // neither would ever be freed.
    core_->device_keep.reset();
    // Visuals and brushes may keep the core alive after this. With the handle null their changes
    // no longer ask for frames, and release_hold no longer commits.
    if (core_->frame_window) {
        DestroyWindow(core_->frame_window);
        core_->frame_window = nullptr;
    }
}

Result<std::shared_ptr<GraphicsDevice>> Compositor::create_graphics_device(ComPtr<ID2D1Device> device) {
    if (!device) return Err{"no Direct2D device", {}, 0};
    if (core_->device.lock()) return Err{"the compositor already has a graphics device", {}, 0};
    // The renderer and the device are stored in the core only once everything has succeeded, so a
    // failed call can simply be repeated.
    auto r = detail::Renderer::create(device.Get());
    if (!r.ok()) return r.error();
    auto gd = std::make_shared<GraphicsDevice>(core_, device);
    if (!gd->draw_context()) return hresult_error("ID2D1Device::CreateDeviceContext", E_FAIL);
    r.value()->use_presenter = core_->present_from_thread;
    // The callback may run on any thread, so it captures the window handle alone and posts,
    // leaving the core untouched. Such a message does not go through frame_posted, so at worst an
    // extra frame is made.
    if (HWND fw = core_->frame_window) {
        r.value()->on_refused = [fw] { PostMessageW(fw, detail::WM_COMP_FRAME, 0, 0); };
    }
    core_->renderer = std::move(r.value());
    core_->device = gd;
    // Keeps the device alive until the compositor goes, even if the caller drops the returned
    // pointer.
    core_->device_keep = gd;
    return gd;
}

std::shared_ptr<GraphicsDevice> Compositor::graphics_device() const { return core_->device.lock(); }

Result<std::shared_ptr<WindowTarget>> Compositor::create_desktop_window_target(HWND hwnd, bool topmost) {
    if (!IsWindow(hwnd)) return win_error("CreateDesktopWindowTarget", ERROR_INVALID_WINDOW_HANDLE);
    // Presenting with UpdateLayeredWindow needs a layered window with a redirection surface.
    LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    LONG_PTR want = (ex | WS_EX_LAYERED) & ~static_cast<LONG_PTR>(WS_EX_NOREDIRECTIONBITMAP);
    if (want != ex) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, want);
    // One target per window: the presenter is told to forget by window handle, so destroying one
    // of two targets would also affect the other.
    for (auto* t : core_->targets) {
        if (t->hwnd() == hwnd) return Err{"the window already has a composition target", {}, 0};
    }
    return std::make_shared<WindowTarget>(core_, hwnd, topmost);
}

std::shared_ptr<ContainerVisual> Compositor::create_container_visual() { return std::make_shared<ContainerVisual>(core_); }
std::shared_ptr<SpriteVisual> Compositor::create_sprite_visual() { return std::make_shared<SpriteVisual>(core_); }
std::shared_ptr<ShapeVisual> Compositor::create_shape_visual() { return std::make_shared<ShapeVisual>(core_); }
std::shared_ptr<SpriteShape> Compositor::create_sprite_shape(std::shared_ptr<RoundedRectangleGeometry> g) {
    auto s = std::make_shared<SpriteShape>(core_);
    if (g) s->set_geometry(std::move(g));
    return s;
}
std::shared_ptr<RoundedRectangleGeometry> Compositor::create_rounded_rectangle_geometry() {
    return std::make_shared<RoundedRectangleGeometry>(core_);
}
std::shared_ptr<ColorBrush> Compositor::create_color_brush(Color c) { return std::make_shared<ColorBrush>(core_, c); }
std::shared_ptr<SurfaceBrush> Compositor::create_surface_brush(std::shared_ptr<DrawingSurface> s) {
    return std::make_shared<SurfaceBrush>(core_, std::move(s));
}
std::shared_ptr<LinearGradientBrush> Compositor::create_linear_gradient_brush() {
    return std::make_shared<LinearGradientBrush>(core_);
}
std::shared_ptr<RadialGradientBrush> Compositor::create_radial_gradient_brush() {
    return std::make_shared<RadialGradientBrush>(core_);
}
std::shared_ptr<NineGridBrush> Compositor::create_nine_grid_brush() { return std::make_shared<NineGridBrush>(core_); }
std::shared_ptr<BackdropBrush> Compositor::create_host_backdrop_brush() { return std::make_shared<BackdropBrush>(core_); }
// Makes the same kind of object as create_host_backdrop_brush; nothing in the brush tells the two
// apart.
std::shared_ptr<BackdropBrush> Compositor::create_backdrop_brush() { return std::make_shared<BackdropBrush>(core_); }
std::shared_ptr<InsetClip> Compositor::create_inset_clip(float l, float t, float r, float b) {
    auto c = std::make_shared<InsetClip>(core_);
    c->set_left_inset(l);
    c->set_top_inset(t);
    c->set_right_inset(r);
    c->set_bottom_inset(b);
    return c;
}
std::shared_ptr<GeometricClip> Compositor::create_geometric_clip(std::shared_ptr<RoundedRectangleGeometry> g) {
    auto c = std::make_shared<GeometricClip>(core_);
    if (g) c->set_geometry(std::move(g));
    return c;
}
std::shared_ptr<DropShadow> Compositor::create_drop_shadow() { return std::make_shared<DropShadow>(core_); }
std::shared_ptr<ScalarKeyFrameAnimation> Compositor::create_scalar_key_frame_animation() {
    return std::make_shared<ScalarKeyFrameAnimation>(core_);
}
std::shared_ptr<PropertySet> Compositor::create_property_set() { return std::make_shared<PropertySet>(core_); }

Status Compositor::commit() { return core_->commit(); }

Compositor::FrameHold::FrameHold(std::shared_ptr<detail::Core> core) : core_(std::move(core)) { ++core_->holds; }

// A hold whose core_ has been moved away releases nothing, so each count taken is given back once.
Compositor::FrameHold::~FrameHold() {
    if (core_) core_->release_hold();
}

// Keep the returned object for as long as frames should wait. An ignored result is destroyed at
// the end of the statement, and the hold with it.
Compositor::FrameHold Compositor::hold_frames() { return FrameHold(core_); }
// An animation counts until a tick drops it, so this can stay true past its end time if no frame
// has run since.
bool Compositor::animating() const { return !core_->animating.empty(); }
double Compositor::now() const { return core_->now(); }

Result<Pixels> Compositor::render_to_pixels(const std::shared_ptr<Visual>& root, uint32_t width, uint32_t height) {
    if (!core_->renderer) return Err{"the compositor has no graphics device", {}, 0};
    // Brings animations up to now, so the pixels match this moment. No commit is under way here,
    // so values that change also ask for a window frame.
    core_->tick(core_->now());
    return core_->renderer->render_pixels(root.get(), width, height);
}

}  // namespace vm::comp
