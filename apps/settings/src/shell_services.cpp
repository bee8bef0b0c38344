/*
 * Tells the main dock, then the side dock, that the configuration changed.
 */
#include "shell_services.h"

#include <windows.h>

namespace vm {

void notify_both_docks() {
    notify_dock_config_changed(kDockWindowClass);
    notify_dock_config_changed(kSideDockWindowClass);
}

}  // namespace vm
