// FIXME: stand-ins until the island supervisor lands (its module writes island.ini and starts,
// reloads and stops the island).
#include "dock_services.h"

namespace vm {

void sync_island_settings(const Config&) {}
void stop_island() {}

}  // namespace vm
