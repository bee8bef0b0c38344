// The dock's language when nothing chose it yet: the Windows UI language decides once.
#include <windows.h>

#include "bar/dock_text.h"
#include "bar/item_identity.h"
#include "runtime/dock_globals.h"

namespace vm {

std::uint8_t dock_language() {
    auto& lang = dock_globals().ui_language;
    if (lang.load() == 0) lang.store(ui_language_from_langid(GetUserDefaultUILanguage()));
    return lang.load();
}

}  // namespace vm
