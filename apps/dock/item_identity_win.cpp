// The dock's language for the few texts of this file, from the user's UI language.
#include <windows.h>

#include <atomic>

#include "item_identity.h"

namespace vm {

namespace {
// FIXME: share the dock's process-wide language value once the runtime provides it.
std::atomic<std::uint8_t> g_ui_language{0};
}  // namespace

std::string not_connected_text() {
    if (g_ui_language.load() == 0)
        g_ui_language.store(ui_language_from_langid(GetUserDefaultUILanguage()));
    return g_ui_language.load() == 1 ? "Sin conexi\xC3\xB3n" : "Not connected";
}

}  // namespace vm
