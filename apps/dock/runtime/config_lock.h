#pragma once
// The locked read-modify-write of config.json: open and lock config.lock, load (a missing file is
// the default record), change, normalise, save, close.
#include <functional>

#include "runtime/dock_config.h"

namespace vm {

struct ConfigFailure {
    std::string text;  // the configuration error's display text
};

BasicStatus<ConfigFailure> locked_config_update(const std::function<void(Config&)>& change);

// Writes the first record only when config.json is still missing under the lock (the settings
// program may write it at the same moment). Answers the record now on disk.
Result<Config, ConfigFailure> write_first_config(const Config& record);

}  // namespace vm
