#pragma once
// A dock-like tree for the demo window and the benchmark: shadow, rounded clipped background
// with sheen, glass border, icon sprites, indicators and one label bubble.
#include <memory>
#include <vector>

#include "base/result.h"
#include "comp/compositor.h"

namespace comp_demo {

struct DemoScene {
    std::shared_ptr<vm::comp::ContainerVisual> root;
    std::shared_ptr<vm::comp::SpriteVisual> shadow;
    std::shared_ptr<vm::comp::ContainerVisual> background;
    std::shared_ptr<vm::comp::RoundedRectangleGeometry> clip_geometry;
    std::shared_ptr<vm::comp::ShapeVisual> border;
    std::shared_ptr<vm::comp::RoundedRectangleGeometry> border_geometry;
    std::vector<std::shared_ptr<vm::comp::SpriteVisual>> icons;
    std::vector<std::shared_ptr<vm::comp::ShapeVisual>> indicators;
    std::shared_ptr<vm::comp::SpriteVisual> label;
    float label_w = 0, label_h = 0;
};

// Window 651 x 199; the bar is 70 high with its top at y 109, from x 20 to 631.
constexpr float bar_left = 20, bar_top = 109, bar_right = 631, bar_bottom = 179;
constexpr float icon_px = 26, icon_gap = 4, icon_top = 131;
constexpr int icon_count = 20;
// Icon colours by index (the first three are checked on screen).
vm::comp::Color icon_color(int i);

vm::Result<DemoScene> build_demo_scene(vm::comp::Compositor& c, vm::comp::GraphicsDevice& device);
// Places the bar and icons for a pointer at `along` (x in window coordinates) magnifying by
// `amount` (0..1); what the dock does every frame while it animates.
void place_demo_scene(DemoScene& s, float along, float amount);

}  // namespace comp_demo
