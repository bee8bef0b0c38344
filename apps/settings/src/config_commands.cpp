#include "config_commands.h"

#include <windows.h>

#include "base/text.h"
#include "base/win.h"
#include "shell/lower_case.h"
#include "shell_services.h"

namespace vm {


Config load_config_or_default() {
    auto loaded = load_config(config_path());
    if (loaded.ok() && loaded.value()) return *loaded.value();
    return Config::defaults();
}

std::string explorer_path() {
    auto windir = get_env(L"WINDIR");
    std::string text = windir ? wide_to_utf8(*windir) : std::string();
    // A lone surrogate does not come back from UTF-8: such a folder is no text to compare with.
    if (windir && utf8_to_wide(text) != *windir) text.clear();
    text += "\\explorer.exe";
    if (text.starts_with("shell:AppsFolder\\")) return text;
    // Lower-cased as the dock lower-cases its File Explorer id, or the two would not meet.
    return unicode_lower(text);
}

Status update_config_locked(const ConfigChange& change) {
    {
        auto saved = update_config(change);
        if (!saved.ok()) return saved.error().to_err();
    }  // the lock is released before the docks are told, so a dock can take it at once
    notify_both_docks();
    return Ok{};
}

}  // namespace vm
