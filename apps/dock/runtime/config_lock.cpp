/*
 * Wraps the configuration's load, lock and save calls so that their errors reach the caller as
 * plain text.
 */
#include "runtime/config_lock.h"

namespace vm {

BasicStatus<ConfigFailure> locked_config_update(const std::function<void(Config&)>& change) {
    auto saved = update_config(change);
    if (!saved.ok()) return ConfigFailure{saved.error().text()};
    return Ok{};
}

Result<Config, ConfigFailure> write_first_config(const Config& record) {
    std::wstring path = config_path();
    auto lock = lock_config_at(path);
    if (!lock.ok()) return ConfigFailure{lock.error().text()};
    auto loaded = load_config(path);
    if (!loaded.ok()) return ConfigFailure{loaded.error().text()};
    // A record found under the lock wins and is returned unsaved, so a file written meanwhile by
    // another program is not overwritten.
    if (loaded.value()) return std::move(*loaded.value());
    auto saved = save_config(path, record);
    if (!saved.ok()) return ConfigFailure{saved.error().text()};
    return record;
}

}  // namespace vm
