#pragma once
// The app records the icon commands reply with, in their JSON form. No windows.h.
#include <string>
#include <string_view>
#include <vector>

#include "config/json.h"

namespace vm {

struct DockAppEntry {
    std::string id;
    std::string name;
    std::string icon;     // a PNG data URL, or empty
    bool custom = false;  // the id has an icon override
    // The id as the page shows it when it is too long to show whole ("shownId"); the id itself
    // stays whole: the page sends it back and config.json keeps it.
    std::string shown_id = {};
};

struct DockPinsReply {
    std::vector<DockAppEntry> main;
    std::vector<DockAppEntry> side;
};

void write_dock_app_entry(json::Writer& w, const DockAppEntry& entry);
// key "main" or "side"
void write_app_list_field(json::Writer& w, std::string_view key, const std::vector<DockAppEntry>& list);

std::string dock_app_entry_json(const DockAppEntry& entry);
std::string dock_app_list_json(const std::vector<DockAppEntry>& list);
std::string dock_pins_reply_json(const DockPinsReply& reply);

}  // namespace vm
