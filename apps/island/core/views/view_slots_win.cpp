/*
 * Creates the renderer's view state on first use, then returns it.
 */
#include "views/view_slots.h"

ViewSlots& Slots(IslandRenderer& r) {
    if (!r.viewSlots) r.viewSlots = std::make_shared<ViewSlots>();
    return *r.viewSlots;
}
