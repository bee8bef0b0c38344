#pragma once
// The configuration commands and the record's form on the command channel.
#include <string>

#include "base/result.h"
#include "commands.h"
#include "config/config.h"

namespace vm {

// The compact text of the record (config.json's text without whitespace outside strings).
std::string write_config_json(const Config& config);
// The page's record, by config.json's reading rules, not normalised.
Result<Config> deserialize_config(const json::Value& value);

Config load_config_or_default();
// The text under which the dock lists Windows Explorer.
std::string explorer_path();
// Lock, load (absent gives the defaults), change, normalise, save, unlock, then tell both docks.
Status update_config_locked(const ConfigChange& change);

// What the page last saw of the record, per page load: the lost-update guard of set_config.
void remember_page_record(const std::string& page, const Config& record);
std::optional<Config> page_record(const std::string& page);
// The saved record: the file's lists always; of the rest, the page's value where the page
// changed it from `seen` (every key when nothing was seen), else the file's.
Config merge_page_record(const Config& file, const Config& page, const std::optional<Config>& seen);

Reply get_config(Invocation& inv);
Reply default_config(Invocation& inv);
Reply set_config(Invocation& inv);
Reply move_app(Invocation& inv);

}  // namespace vm
