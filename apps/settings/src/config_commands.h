#pragma once
// The configuration commands and the record's form on the command channel.
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands.h"
#include "config/config.h"

namespace vm {

// The compact text of the record (config.json's text without whitespace outside strings).
std::string write_config_json(const Config& config);
// The page's record, by config.json's reading rules, not normalised.
Result<Config> deserialize_config(const json::Value& value);

// The companion readers: one part of the record, by the same rules as the whole (a part is read
// as the record holding it, so both never drift apart).
Result<Appearance> read_appearance(const json::Value& value);
Result<DockStyle> read_dock_style(const json::Value& value);
Result<SecondDock> read_second_dock(const json::Value& value);
Result<SystemTray> read_system_tray(const json::Value& value);
Result<IconOverrides> read_icon_overrides(const json::Value& value);
Result<DockPosition> read_dock_position(const json::Value& value);
Result<Language> read_language(const json::Value& value);
Result<Palette> read_palette(const json::Value& value);
Result<BorderStyle> read_border_style(const json::Value& value);
Result<IndicatorStyle> read_indicator_style(const json::Value& value);
Result<DockSide> read_dock_side(const json::Value& value);
// An enumeration's text, with the member's value when it came as a one-member object.
Result<DockPosition> visit_dock_position(std::string_view text, const json::Value* value = nullptr);
Result<Language> visit_language(std::string_view text, const json::Value* value = nullptr);
Result<Palette> visit_palette(std::string_view text, const json::Value* value = nullptr);
Result<BorderStyle> visit_border_style(std::string_view text, const json::Value* value = nullptr);
Result<IndicatorStyle> visit_indicator_style(std::string_view text, const json::Value* value = nullptr);
Result<DockSide> visit_dock_side(std::string_view text, const json::Value* value = nullptr);

// The member writers: each appends its key and value to the open object, in the text the
// record's own writer gives that member.
void write_appearance_field(json::Writer& w, const Appearance& value);
void write_dock_style_field(json::Writer& w, const DockStyle& value);
void write_second_dock_field(json::Writer& w, const SecondDock& value);
void write_system_tray_field(json::Writer& w, const SystemTray& value);
void write_icon_overrides_field(json::Writer& w, const IconOverrides& value);
void write_language_field(json::Writer& w, Language value);
void write_taskbar_pins_field(json::Writer& w, const std::optional<AppIdList>& value);
// key "pinned" or "recent"
void write_string_list_field(json::Writer& w, std::string_view key, const AppIdList& value);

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
