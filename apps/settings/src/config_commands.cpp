#include "config_commands.h"

#include <windows.h>

#include "base/text.h"
#include "base/win.h"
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
    text += "\\explorer.exe";
    if (text.rfind("shell:AppsFolder\\", 0) == 0) return text;
    return wide_to_utf8(ascii_lower(utf8_to_wide(text)));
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
