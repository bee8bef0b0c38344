#pragma once
// Equality rules of the configuration records, the side dock's derived configuration and the
// pin moves of a reload. Pure, no windows.h.
#include <map>
#include <string>
#include <vector>

#include "runtime/dock_config.h"
#include "bar/recompose.h"

namespace vm {

bool text_lists_equal(const std::vector<std::string>& a, const std::vector<std::string>& b);
bool ordered_map_equal(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);
bool dock_style_equal(const DockStyle& a, const DockStyle& b);
bool second_dock_equal(const SecondDock& a, const SecondDock& b);
bool config_equal(const Config& a, const Config& b);
bool slot_lists_equal(const std::vector<DockSlot>& a, const std::vector<DockSlot>& b);

// The configuration a side dock works with.
Config side_dock_config(const Config& main);

// Main dock reload: pins that moved to the side dock leave the model, pins that came back are
// appended. True when the model changed.
bool apply_pin_moves(DockModel& model, const Config& old_config, const Config& loaded);

// The loaded record with the dock's own lists kept.
Config merged_reload_config(const Config& loaded, const Config& current);

// The main dock's pins: File Explorer first, and nowhere else.
std::vector<std::string> main_dock_pins(const std::string& explorer, const std::vector<std::string>& pinned);

// Whether the genie (and the dock's own window animations) may run with this record.
bool genie_allowed(const Config& config);

// 1 Spanish, 2 English; "auto" follows the user's UI language.
std::uint8_t ui_language_for(Language language, unsigned user_ui_language);

}  // namespace vm
