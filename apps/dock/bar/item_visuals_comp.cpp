// The item visuals' frame copied into the composition scene.
#include "bar/scene.h"

namespace vm {

// Sizes the three label lists to the slot count and clears them, so a reused VisualInputs keeps no
// label from an earlier frame. label_visuals is indexed by slot and must hold at least as many
// entries as slot_visuals. The pointer, spring and drag inputs are not touched here.
void fill_visual_inputs(const DockScene& scene, VisualInputs& in) {
    const std::size_t n = scene.slot_visuals.size();
    in.has_label.assign(n, false);
    in.label_width.assign(n, 0);
    in.label_height.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (scene.label_visuals[i]) {
            in.has_label[i] = true;
            in.label_width[i] = scene.label_visuals[i]->width;
            in.label_height[i] = scene.label_visuals[i]->height;
        }
    // Without a remove label the two sizes keep whatever the caller passed in, which is zero for a
    // fresh VisualInputs.
    if (scene.remove_label) {
        in.remove_label_width = scene.remove_label->width;
        in.remove_label_height = scene.remove_label->height;
    }
    in.indicator_length = scene.indicator_length;
    in.indicator_thickness = scene.indicator_thickness;
    in.border_stroke = scene.border_stroke;
}

// Nothing is written until the scene has a root; after that each visual is optional and a null one
// is skipped.
void apply_item_frame(DockScene& scene, const ItemFrame& f) {
    if (!scene.root) return;
    scene.root->set_offset({f.root_offset.x, f.root_offset.y, 0});
    scene.root->set_opacity(f.root_opacity);

    const comp::Vec3 bg_at{f.background.x, f.background.y, 0};
    const comp::Vec2 bg_size{f.background.width, f.background.height};
    // The three pointers are cast to their base so that one braced list can hold them; they share
    // the same box and must move together.
    for (comp::Visual* v : {static_cast<comp::Visual*>(scene.shadow.get()),
                            static_cast<comp::Visual*>(scene.background.get()),
                            static_cast<comp::Visual*>(scene.border.get())}) {
        if (!v) continue;
        v->set_offset(bg_at);
        v->set_size(bg_size);
    }
    if (scene.clip_geometry) scene.clip_geometry->set_size(bg_size);
    if (scene.border_geometry)
        scene.border_geometry->set_size({f.border_size.x, f.border_size.y});

    // The frame and the scene may disagree on the number of slots, so only the slots both have are
    // written.
    const std::size_t n = std::min(f.slots.size(), scene.slot_visuals.size());
    for (std::size_t i = 0; i < n; ++i) {
        const SlotFrame& s = f.slots[i];
        if (auto& v = scene.slot_visuals[i]) {
            v->set_offset({s.slot.x, s.slot.y, 0});
            v->set_size({s.slot.width, s.slot.height});
            v->set_opacity(s.opacity);
        }
        if (auto& v = scene.glow_visuals[i]) {
            v->set_offset({s.glow.x, s.glow.y, 0});
            v->set_size({s.glow.width, s.glow.height});
            v->set_is_visible(s.glow_visible);
        }
        if (auto& v = scene.badge_visuals[i]) {
            v->set_offset({s.badge.x, s.badge.y, 0});
            v->set_size({s.badge.width, s.badge.height});
        }
        if (auto& v = scene.indicator_visuals[i]) {
            v->set_offset({s.indicator.x, s.indicator.y, 0});
            v->set_is_visible(s.indicator_visible);
        }
        if (auto& l = scene.label_visuals[i]) {
            // With labels_apart set the label in the tree stays hidden even when the frame wants
            // it shown, yet its offset is still updated.
            l->visual->set_is_visible(s.label_visible && !scene.labels_apart);
            if (s.label_visible) l->visual->set_offset({s.label.x, s.label.y, 0});
        }
    }
    if (scene.remove_label) {
        scene.remove_label->visual->set_is_visible(f.remove_label_visible);
        if (f.remove_label_visible)
            scene.remove_label->visual->set_offset({f.remove_label.x, f.remove_label.y, 0});
    }
}

}  // namespace vm
