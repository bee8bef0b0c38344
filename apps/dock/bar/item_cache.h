#pragma once
// Each slot's picture and name bubble, made once per slot id and kept in the App's item cache:
// user icon files, program icons from the shell's cache, window titles, the tray glyphs and
// the Start glyph; and the per-slot input of the scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "bar/scene.h"

namespace vm {

struct App;

struct ItemCacheInputs {
    float scale = 1;
    bool light_palette = false;
    bool dark_foreground = false;
    std::uint32_t icon_px = 0;  // every icon and glyph is made at the fully magnified size
};

// Makes what is missing for the current slots and drops entries of slots that are gone.
// Failures are printed; a slot keeps a missing label or icon.
void update_item_cache(App& app, const ItemCacheInputs& in);
std::vector<SceneSlot> scene_slots(const App& app);

// The default Start glyph on an s x s surface.
Result<std::shared_ptr<comp::SurfaceBrush>> make_start_glyph(comp::Compositor& compositor,
                                                             comp::GraphicsDevice& device,
                                                             std::uint32_t size);
// A tray glyph code on an s x s surface, white on a dark dock, black on a light one.
Result<std::shared_ptr<comp::SurfaceBrush>> make_tray_glyph(comp::Compositor& compositor,
                                                            comp::GraphicsDevice& device,
                                                            std::uint16_t code, std::uint32_t size,
                                                            bool dark_foreground);

}  // namespace vm
