#pragma once
// Placing the registered pictures of minimised windows in their slots.
#include <cstdint>

#include "bar/item_visuals.h"
#include "previews/thumbnails.h"
#include "runtime/dock_services.h"

namespace vm {

// Fits the picture in the slot's box and sends rectangle and opacity, unless both are what
// was sent last. The source size is asked only of a registered thumbnail; failures are ignored.
void place_minimized_thumbnail(ThumbnailApi& api, MinimizedThumbnail& thumb, const VisualBox& box,
                               bool badge_room, std::uint8_t opacity);

}  // namespace vm
