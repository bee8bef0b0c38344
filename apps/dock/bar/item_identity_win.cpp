// The dock's language for the few texts of this file, from the user's UI language.
#include <windows.h>

#include "runtime/dock_globals.h"
#include "bar/item_identity.h"

namespace vm {

std::string not_connected_text() {
    auto& lang = dock_globals().ui_language;
    if (lang.load() == 0) lang.store(ui_language_from_langid(GetUserDefaultUILanguage()));
    return lang.load() == 1 ? "Sin conexi\xC3\xB3n" : "Not connected";
}

}  // namespace vm
