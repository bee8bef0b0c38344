// The dock's language for the few texts of this file, from the user's UI language.
#include "bar/dock_text.h"
#include "bar/item_identity.h"

namespace vm {

std::string not_connected_text() {
    return dock_language() == 1 ? "Sin conexi\xC3\xB3n" : "Not connected";
}

std::string notifications_fallback_text() {
    return dock_language() == 1 ? "Notificaciones" : "Notifications";
}

std::string new_notification_text() {
    return dock_language() == 1 ? "Notificaci\xC3\xB3n nueva" : "New notification";
}

}  // namespace vm
