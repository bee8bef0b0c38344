#pragma once
// The scene of one dock on the composition layer: shadow, background (backdrop, colour,
// sheen), border, the slots with their glows, badges, indicators and labels; and the drawing
// helpers that put pixels and text into composition surfaces. Built without sizes; the item
// visuals place everything on each frame.
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "comp/compositor.h"
#include "bar/dock_theme.h"
#include "bar/layout.h"
#include "bar/scene_rules.h"

namespace vm {

// Premultiplied BGRA pixels, top-down rows of width * 4 bytes.
// A view, so the shell's BgraBitmap and our own buffers draw without a copy.
struct BgraView {
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0, height = 0;
};

struct LabelSurface {
    std::shared_ptr<comp::SurfaceBrush> brush;
    float width = 0, height = 0;
};

struct SceneSlot {
    std::shared_ptr<comp::Brush> icon;
    std::optional<LabelSurface> label;
    std::shared_ptr<comp::Brush> badge;
    bool indicator = false;
    bool pulse = false;
};

struct SceneParams {
    std::vector<SceneSlot> slots;
    FloatPoint bar_offset;
    std::optional<LabelSurface> remove_label;
    const DockLayout* layout = nullptr;
    float scale = 1;
    float corner_ratio = 0.36f;
    DockTheme theme;
    float border_width = 1;
    ThemeBorder border = ThemeBorder::Glass;
    ThemeIndicator indicator = ThemeIndicator::Dot;
    bool sheen = true;
    bool blur = true;
    DockEdge edge = DockEdge::Bottom;
    bool reduced_motion = false;
    // The name bubbles show in a window of their own, not in the picture.
    bool labels_apart = false;
};

struct SceneLabel {
    std::shared_ptr<comp::SpriteVisual> visual;
    float width = 0, height = 0;
};

struct DockScene {
    std::vector<std::shared_ptr<comp::SpriteVisual>> slot_visuals;
    std::vector<std::shared_ptr<comp::SpriteVisual>> glow_visuals;
    std::vector<std::shared_ptr<comp::SpriteVisual>> badge_visuals;
    std::vector<std::shared_ptr<comp::ShapeVisual>> indicator_visuals;
    std::vector<std::optional<SceneLabel>> label_visuals;

    std::shared_ptr<comp::ContainerVisual> root;
    std::shared_ptr<comp::SpriteVisual> shadow;
    std::shared_ptr<comp::ContainerVisual> background;
    std::shared_ptr<comp::ShapeVisual> border;
    std::shared_ptr<comp::RoundedRectangleGeometry> clip_geometry;
    std::shared_ptr<comp::RoundedRectangleGeometry> border_geometry;
    std::shared_ptr<comp::ContainerVisual> items;

    FloatPoint bar_offset;
    float indicator_length = 0, indicator_thickness = 0;
    std::optional<SceneLabel> remove_label;
    float thickness = 0;
    float border_stroke = 0;
    float shadow_offset = 0;
    float indicator_inset = 0;
    DockEdge edge = DockEdge::Bottom;
    // The background's lowest layer is the system's blur, which the dock's backdrop window
    // behind the visual window supplies; the clip's corner radius shapes that window too.
    bool backdrop = false;
    // The labels stay out of the picture: a window of their own shows them.
    bool labels_apart = false;
    float corner_radius = 0;
};

Result<DockScene> build_scene(comp::Compositor& compositor, comp::GraphicsDevice& device,
                              const SceneParams& params);

struct LabelGraphics {
    comp::Compositor* compositor = nullptr;
    comp::GraphicsDevice* device = nullptr;
    IDWriteFactory* dwrite = nullptr;
    bool windows11 = false;
};
Result<LabelSurface> render_label(const LabelGraphics& g, const std::string& text, float scale,
                                  bool light);

Result<std::shared_ptr<comp::SurfaceBrush>> make_icon_brush(comp::Compositor& compositor,
                                                            comp::GraphicsDevice& device,
                                                            const BgraView& pixels,
                                                            std::uint32_t size);

Status draw_pixels(ID2D1DeviceContext* dc, const BgraView& pixels, float width, float height,
                   D2D1_INTERPOLATION_MODE mode);

struct PulseGlow {
    std::shared_ptr<comp::RadialGradientBrush> brush;
    std::shared_ptr<comp::ScalarKeyFrameAnimation> animation;
};
PulseGlow make_pulse_glow(comp::Compositor& compositor, bool dark_foreground, bool reduced_motion);

std::shared_ptr<comp::SpriteVisual> create_sized_sprite(comp::Compositor& compositor,
                                                        std::shared_ptr<comp::Brush> brush,
                                                        comp::Vec2 size);

void clip_visual_bottom(comp::Compositor& compositor, comp::Visual& visual, float x,
                        std::int32_t a, std::int32_t b);

Result<Microsoft::WRL::ComPtr<IDWriteTextFormat>> create_title_text_format(IDWriteFactory* f);
Result<Microsoft::WRL::ComPtr<IDWriteInlineObject>> create_ellipsis_sign(IDWriteFactory* f,
                                                                         IDWriteTextFormat* format);

}  // namespace vm

#include "bar/item_visuals.h"

namespace vm {

// What the item visuals read of a scene, in the frame computation's terms.
void fill_visual_inputs(const DockScene& scene, VisualInputs& in);
// Copies one frame's positions, sizes, opacities and visibility into the scene.
void apply_item_frame(DockScene& scene, const ItemFrame& frame);

}  // namespace vm
