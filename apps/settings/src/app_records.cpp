/*
 * Turns the app records into the compact JSON the page receives. The two write functions add to a
 * writer the caller has already opened, so single records, lists and the pins reply share one
 * record format. The functions that return a string each own a writer and end in finish, which
 * swaps in a fixed fallback when the writer reports an error.
 */
#include "app_records.h"

namespace vm {

void write_dock_app_entry(json::Writer& w, const DockAppEntry& entry) {
    w.begin_object();
    w.key("id");
    w.string(entry.id);
    w.key("name");
    w.string(entry.name);
    w.key("icon");
    w.string(entry.icon);
    w.key("custom");
    w.boolean(entry.custom);
    // The page gets shownId only when it differs from the id, so a missing key means the id itself
    // can be shown.
    if (!entry.shown_id.empty() && entry.shown_id != entry.id) {
        w.key("shownId");
        w.string(entry.shown_id);
    }
    w.end_object();
}

void write_app_list_field(json::Writer& w, std::string_view key, const std::vector<DockAppEntry>& list) {
    w.key(key);
    w.begin_array();
    for (const DockAppEntry& e : list) write_dock_app_entry(w, e);
    w.end_array();
}

namespace {

// Names from the shell may hold text that is not UTF-8; such a reply is an empty record.
std::string finish(json::Writer& w, std::string_view fallback) {
    // The fallback replaces the whole text: one bad name in a list gives "[]", not a shorter list.
    auto text = w.finish();
    return text.ok() ? std::move(text.value()) : std::string(fallback);
}

}  // namespace

std::string dock_app_entry_json(const DockAppEntry& entry) {
    json::Writer w(json::Layout::Compact);
    write_dock_app_entry(w, entry);
    return finish(w, "null");
}

std::string dock_app_list_json(const std::vector<DockAppEntry>& list) {
    json::Writer w(json::Layout::Compact);
    w.begin_array();
    for (const DockAppEntry& e : list) write_dock_app_entry(w, e);
    w.end_array();
    return finish(w, "[]");
}

std::string dock_pins_reply_json(const DockPinsReply& reply) {
    json::Writer w(json::Layout::Compact);
    w.begin_object();
    write_app_list_field(w, "main", reply.main);
    write_app_list_field(w, "side", reply.side);
    w.end_object();
    return finish(w, R"({"main":[],"side":[]})");
}

}  // namespace vm
