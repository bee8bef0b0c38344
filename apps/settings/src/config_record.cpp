/*
 * Turns the configuration record, or one part of it, into JSON and back, and merges a record sent
 * by the page into the one on file. Part readers wrap their value in an otherwise empty record and
 * run the whole-record reader, and part writers fill a default record, serialise it and pick out
 * one member. The merge likewise works on JSON values, comparing file, page and last-seen record
 * member by member before reading the result back as a Config. No state is kept between calls.
 */
#include "config_commands.h"

// The record's wire form on the command channel and the merge of the page's record with the
// file's: pure, so the fuzz build reads the page's records with the same code (no windows.h).

namespace vm {

// Callers get text in every case: a record that cannot be serialised yields the JSON literal null.
std::string write_config_json(const Config& config) {
    auto text = config_to_compact_json(config);
    // Only a record built in code with text that is not UTF-8 fails; the page cannot send one.
    return text.ok() ? std::move(text.value()) : std::string("null");
}

// Only the reader's message is passed on as the error text; set_config puts the command and key in
// front of it.
Result<Config> deserialize_config(const json::Value& value) {
    auto c = config_from_value(value);
    if (!c.ok()) return Err{c.error().message, {}};
    return std::move(c.value());
}

namespace {

// The value placed where `path` names it inside an otherwise empty record.
json::Value placed(std::initializer_list<std::string_view> path, json::Value v) {
    // Wraps from the innermost name outwards. With path {"style", "border"} and value v, the first
    // pass makes {"border": v} and the second {"style": {"border": v}}. An empty path returns the
    // value unchanged.
    for (auto it = path.end(); it != path.begin();) {
        --it;
        json::Value o = json::Value::object();
        o.add(std::string(*it), std::move(v));
        v = std::move(o);
    }
    return v;
}

// The error of a part is the whole-record reader's message. On success `get` copies the part out
// of a temporary Config, so it must return by value, as the lambdas below do.
template <class T, class Get>
Result<T> read_part(std::initializer_list<std::string_view> path, const json::Value& value, Get get) {
    auto c = config_from_value(placed(path, value));
    if (!c.ok()) return Err{c.error().message, {}};
    return get(c.value());
}

// Builds the two shapes an enumeration can arrive in: the bare string "left", or {"left": value}
// when a value came with it. The visit functions pass either to the matching reader, which decides
// whether it is acceptable.
json::Value enum_value(std::string_view text, const json::Value* value) {
    if (!value) return json::Value::from_string(std::string(text));
    json::Value o = json::Value::object();
    o.add(std::string(text), *value);
    return o;
}

}  // namespace

Result<Appearance> read_appearance(const json::Value& v) {
    return read_part<Appearance>({"appearance"}, v, [](const Config& c) { return c.appearance; });
}
Result<DockStyle> read_dock_style(const json::Value& v) {
    return read_part<DockStyle>({"style"}, v, [](const Config& c) { return c.style; });
}
Result<SecondDock> read_second_dock(const json::Value& v) {
    return read_part<SecondDock>({"secondDock"}, v, [](const Config& c) { return c.secondDock; });
}
Result<SystemTray> read_system_tray(const json::Value& v) {
    return read_part<SystemTray>({"systemTray"}, v, [](const Config& c) { return c.systemTray; });
}
Result<IconOverrides> read_icon_overrides(const json::Value& v) {
    return read_part<IconOverrides>({"iconOverrides"}, v, [](const Config& c) { return c.iconOverrides; });
}
Result<DockPosition> read_dock_position(const json::Value& v) {
    return read_part<DockPosition>({"position"}, v, [](const Config& c) { return c.position; });
}
Result<Language> read_language(const json::Value& v) {
    return read_part<Language>({"language"}, v, [](const Config& c) { return c.language; });
}
// The palette lies inside appearance, so the path has two names and the getter follows the same
// two steps. The border, indicator and side readers are built the same way.
Result<Palette> read_palette(const json::Value& v) {
    return read_part<Palette>({"appearance", "palette"}, v, [](const Config& c) { return c.appearance.palette; });
}
Result<BorderStyle> read_border_style(const json::Value& v) {
    return read_part<BorderStyle>({"style", "border"}, v, [](const Config& c) { return c.style.border; });
}
Result<IndicatorStyle> read_indicator_style(const json::Value& v) {
    return read_part<IndicatorStyle>({"style", "indicator"}, v, [](const Config& c) { return c.style.indicator; });
}
Result<DockSide> read_dock_side(const json::Value& v) {
    return read_part<DockSide>({"secondDock", "side"}, v, [](const Config& c) { return c.secondDock.side; });
}

Result<DockPosition> visit_dock_position(std::string_view text, const json::Value* value) {
    return read_dock_position(enum_value(text, value));
}
Result<Language> visit_language(std::string_view text, const json::Value* value) {
    return read_language(enum_value(text, value));
}
Result<Palette> visit_palette(std::string_view text, const json::Value* value) {
    return read_palette(enum_value(text, value));
}
Result<BorderStyle> visit_border_style(std::string_view text, const json::Value* value) {
    return read_border_style(enum_value(text, value));
}
Result<IndicatorStyle> visit_indicator_style(std::string_view text, const json::Value* value) {
    return read_indicator_style(enum_value(text, value));
}
Result<DockSide> visit_dock_side(std::string_view text, const json::Value* value) {
    return read_dock_side(enum_value(text, value));
}

namespace {

// The member `key` of the record as the record's writer writes it.
void write_member_of(json::Writer& w, const Config& record, std::string_view key) {
    // The whole record is serialised and parsed again to obtain one member, so its form cannot
    // differ from what config_to_compact_json writes.
    auto text = config_to_compact_json(record);
    auto value = text.ok() ? json::parse(text.value()) : Result<json::Value, json::ParseError>(json::ParseError{});
    // Points into `value`, which must stay alive until the member has been written below.
    const json::Value* member = value.ok() ? value.value().find(key) : nullptr;
    // The key is written whether or not the member was found, so it needs a value in both branches
    // to keep the open object well formed.
    w.key(key);
    if (member) {
        w.value(*member);
    } else {
        w.null();  // only a record holding text that is not UTF-8; finish() then fails
    }
}

}  // namespace

void write_appearance_field(json::Writer& w, const Appearance& value) {
    Config c;
    c.appearance = value;
    write_member_of(w, c, "appearance");
}
void write_dock_style_field(json::Writer& w, const DockStyle& value) {
    Config c{};
    c.style = value;
    write_member_of(w, c, "style");
}
void write_second_dock_field(json::Writer& w, const SecondDock& value) {
    Config c;
    c.secondDock = value;
    write_member_of(w, c, "secondDock");
}
void write_system_tray_field(json::Writer& w, const SystemTray& value) {
    Config c;
    c.systemTray = value;
    write_member_of(w, c, "systemTray");
}
void write_icon_overrides_field(json::Writer& w, const IconOverrides& value) {
    Config c;
    c.iconOverrides = value;
    write_member_of(w, c, "iconOverrides");
}
void write_language_field(json::Writer& w, Language value) {
    Config c;
    c.language = value;
    write_member_of(w, c, "language");
}
void write_taskbar_pins_field(json::Writer& w, const std::optional<AppIdList>& value) {
    Config c{};
    c.taskbarPins = value;
    write_member_of(w, c, "taskbarPins");
}
// The list is put in both places and the key picks which one is written. Any key other than
// "recent" writes "pinned".
void write_string_list_field(json::Writer& w, std::string_view key, const AppIdList& value) {
    Config c;
    c.pinned = value;
    c.recent = value;
    write_member_of(w, c, key == "recent" ? "recent" : "pinned");
}

namespace {

// Text that does not parse gives an empty object. As the page's value that has no members to
// offer, so merge_members leaves the file's values alone.
json::Value as_value(const Config& c) {
    auto v = json::parse(write_config_json(c));
    return v.ok() ? std::move(v.value()) : json::Value::object();
}

// Members the page can never overwrite through the merge, whatever it sent. The parent is empty at
// the top level; inside secondDock only its own pinned list is protected.
bool file_owned(std::string_view parent, std::string_view key) {
    if (parent.empty()) {
        return key == "pinned" || key == "recent" || key == "taskbarPins" || key == "iconOverrides";
    }
    return parent == "secondDock" && key == "pinned";
}

// The three values are written by the same writer, so their members stand in the same order.
void merge_members(json::Value& out, const json::Value& page, const json::Value* seen, std::string_view parent) {
    // The loop runs over the file's members, so one that only the page has is not added.
    for (json::Member& m : out.members) {
        if (file_owned(parent, m.key)) continue;
        const json::Value* p = page.find(m.key);
        if (!p) continue;
        // A null `s` means there is nothing to compare with, and the page's value is then taken.
        const json::Value* s = seen ? seen->find(m.key) : nullptr;
        // With seen = 1, page = 1 and file = 2, the result is 2, so a change made elsewhere
        // survives. With seen = 1, page = 3 and file = 2, it is 3.
        if (seen && s && *s == *p) continue;  // the page did not touch it: the file's value stays
        // secondDock is merged by its own members, since replacing it whole would also replace its
        // file-owned pinned list. The parent name passed down is what makes file_owned protect
        // that list.
        if (parent.empty() && m.key == "secondDock" && m.value.is_object() && p->is_object()) {
            merge_members(m.value, *p, s, "secondDock");
            continue;
        }
        // Other objects are compared and replaced as a unit: one changed setting inside appearance
        // brings along the page's whole appearance.
        m.value = *p;
    }
}

}  // namespace

// `out` starts as the file's record and is changed in place. It is best called with the record
// just loaded under the lock, as set_config does, so the file's side is current.
Config merge_page_record(const Config& file, const Config& page, const std::optional<Config>& seen) {
    json::Value out = as_value(file);
    const json::Value page_value = as_value(page);
    std::optional<json::Value> seen_value;
    if (seen) seen_value = as_value(*seen);
    merge_members(out, page_value, seen_value ? &*seen_value : nullptr, "");
    auto merged = config_from_value(out);
    // A merged value that cannot be read back as a Config gives the file's record unchanged,
    // without reporting an error.
    return merged.ok() ? std::move(merged.value()) : file;
}

}  // namespace vm
