#include "config_commands.h"

#include <windows.h>

#include "shell/app_id.h"
#include "shell_services.h"

namespace vm {

Config load_config_or_default() {
    auto loaded = load_config(config_path());
    if (loaded.ok() && loaded.value()) return *loaded.value();
    return Config::defaults();
}

std::string explorer_path() { return explorer_id(); }

Status update_config_locked(const ConfigChange& change) {
    {
        auto saved = update_config(change);
        if (!saved.ok()) return saved.error().to_err();
    }  // the lock is released before the docks are told, so a dock can take it at once
    notify_both_docks();
    return Ok{};
}

}  // namespace vm
