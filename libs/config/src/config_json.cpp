// The record's JSON form. One table of fields per record drives both the reader and the
// writer, so the key order, the array form and the written text cannot drift apart.
#include <array>
#include <limits>
#include <span>

#include "config/config.h"

namespace vm {
namespace {

using json::Kind;
using json::ParseError;
using json::Value;
using json::Writer;

// nullopt = read fine.
using ReadError = std::optional<ParseError>;

// The position is where the value starts, set by the parser before it reads the value, so a
// message points at the offending value and not at its key.
ReadError error_at(const Value& v, std::string message) { return ParseError{std::move(message), v.pos}; }

// Words the value as found in the file, for the first half of a type error. A number counts as an
// integer by its spelling, so 48 reads "integer `48`" while 48.0 and -0 read "floating point".
std::string describe_kind(const Value& v) {
    switch (v.kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Number:
        return (v.is_integer() ? "integer `" : "floating point `") + v.text + "`";
    case Kind::String: return "string \"" + v.text + "\"";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    }
    return "value";
}

// For example, a string where read_int wants a u32 gives: invalid type: string "48", expected u32.
ReadError wrong_type(const Value& v, std::string_view expected) {
    return error_at(v, "invalid type: " + describe_kind(v) + ", expected " + std::string(expected));
}

// ---- value readers ----

ReadError read(const Value& v, bool& out) {
    // No conversion from other kinds: 0, 1, null and the string "true" are all refused, and out
    // keeps its old value.
    if (!v.is_bool()) return wrong_type(v, "a boolean");
    out = v.boolean;
    return std::nullopt;
}

// Integers only: "48.0", "4.8e1" and "-0" are refused.
template <class Int>
ReadError read_int(const Value& v, Int& out, std::string_view name) {
    if (!v.is_number() || !v.is_integer()) return wrong_type(v, name);
    // The sign picks the 64-bit type, so the full range of either can be checked before narrowing.
    // For an unsigned Int the minimum is 0, so -5 ends up here and is refused instead of wrapping
    // round.
    if (v.text[0] == '-') {
        auto n = v.as_int64();
        if (!n || *n < static_cast<int64_t>(std::numeric_limits<Int>::min()))
            return error_at(v, "invalid value: integer `" + v.text + "` out of range, expected " + std::string(name));
        out = static_cast<Int>(*n);
        return std::nullopt;
    }
    // A missing n means the digits do not fit 64 bits. For uint32_t, 4294967295 passes, while
    // 4294967296 fits n but exceeds the maximum and is refused. Only after this check is the cast
    // below lossless.
    auto n = v.as_uint64();
    if (!n || *n > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
        return error_at(v, "invalid value: integer `" + v.text + "` out of range, expected " + std::string(name));
    out = static_cast<Int>(*n);
    return std::nullopt;
}

ReadError read(const Value& v, uint32_t& out) { return read_int(v, out, "u32"); }

// An explicit null clears the value; a key left out never gets here and keeps the record's
// default. Those two cases differ whenever the default is not empty.
ReadError read(const Value& v, std::optional<int32_t>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    int32_t n = 0;
    // Read into a local first, so a refused number leaves out as it was.
    if (auto e = read_int(v, n, "i32 or null")) return e;
    out = n;
    return std::nullopt;
}

// The parser has already resolved the escapes in v.text, so it is copied as it stands. Nothing is
// checked about the content here; that is left to normalize_config.
ReadError read(const Value& v, std::string& out) {
    if (!v.is_string()) return wrong_type(v, "a string");
    out = v.text;
    return std::nullopt;
}

ReadError read(const Value& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!v.is_string()) return wrong_type(v, "a string or null");
    out = v.text;
    return std::nullopt;
}

// All or nothing: the ids gather in a local list, and one element that is not a string refuses the
// whole value, with the error placed at that element. Empty and repeated ids pass through here.
ReadError read(const Value& v, AppIdList& out) {
    if (!v.is_array()) return wrong_type(v, "a list of strings");
    AppIdList list;
    list.reserve(v.items.size());
    for (const Value& item : v.items) {
        if (!item.is_string()) return wrong_type(item, "a string");
        list.push_back(item.text);
    }
    out = std::move(list);
    return std::nullopt;
}

// Null means no list, which stays distinct from an empty list: [] gives a list with no ids.
// Everything else goes through the plain list reader and its checks.
ReadError read(const Value& v, std::optional<AppIdList>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    AppIdList list;
    if (auto e = read(v, list)) return e;
    out = std::move(list);
    return std::nullopt;
}

// A repeated key keeps its last value here, unlike in records.
ReadError read(const Value& v, IconOverrides& out) {
    if (!v.is_object()) return wrong_type(v, "a map of strings");
    IconOverrides map;
    for (const json::Member& m : v.members) {
        if (!m.value.is_string()) return wrong_type(m.value, "a string");
        map.insert_or_assign(m.key, m.value.text);
    }
    // Replaces the whole map rather than merging into it, and only once every entry has passed.
    out = std::move(map);
    return std::nullopt;
}

// Enumerations: the spelling as a string, or an object holding only that spelling with null.
template <class E, size_t N>
ReadError read_enum(const Value& v, E& out, const std::array<E, N>& all) {
    // Builds the list of accepted spellings for the message, called only when no spelling matched.
    auto expected = [&] {
        std::string s = "one of ";
        for (size_t i = 0; i < N; ++i) {
            if (i) s += ", ";
            s += "`";
            s += spelling(all[i]);
            s += "`";
        }
        return s;
    };
    // Both point into v and stay null until a form is recognised. The payload is set only for the
    // object form, so the plain string form skips the null check below.
    const std::string* name = nullptr;
    const Value* payload = nullptr;
    if (v.is_string()) {
        name = &v.text;
    } else if (v.is_object()) {
        // With x as a spelling, {"x": null} reads the same as "x". An empty object or one with two
        // keys is refused before members[0] is touched.
        if (v.members.size() != 1)
            return error_at(v, "invalid type: map with " + std::to_string(v.members.size()) +
                                   " keys, expected a map with a single key");
        name = &v.members[0].key;
        payload = &v.members[0].value;
    } else {
        return wrong_type(v, "a string or a map");
    }
    // Spellings are compared exactly, so a difference in case alone is an unknown variant. The
    // payload is looked at only after the name matched, so a bad name is reported ahead of a bad
    // payload.
    for (const E e : all) {
        if (spelling(e) == *name) {
            if (payload && !payload->is_null()) return wrong_type(*payload, "null");
            out = e;
            return std::nullopt;
        }
    }
    return error_at(v, "unknown variant `" + *name + "`, expected " + expected());
}

// These arrays are what read_enum accepts. The writer does not consult them: it takes any
// enumerator through spelling(), so one added to an enum but not listed here would be written and
// then refused on the next load. Their order is also the order shown in error messages.
constexpr std::array kAllPositions{DockPosition::Bottom, DockPosition::Top, DockPosition::Left, DockPosition::Right};
constexpr std::array kAllLanguages{Language::Auto, Language::Es, Language::En};
constexpr std::array kAllPalettes{Palette::System,   Palette::Light,     Palette::Dark,     Palette::Midnight,
                                  Palette::Obsidian, Palette::Graphite,  Palette::Slate,    Palette::Nord,
                                  Palette::Evergreen, Palette::Espresso, Palette::Plum,     Palette::Porcelain};
constexpr std::array kAllBorders{BorderStyle::Glass, BorderStyle::Solid, BorderStyle::None};
constexpr std::array kAllIndicators{IndicatorStyle::Dot, IndicatorStyle::Bar, IndicatorStyle::Line};
constexpr std::array kAllSides{DockSide::Left, DockSide::Right};

// One thin overload per enumeration, so that read_member can pick the right array from the
// member's type alone.
ReadError read(const Value& v, DockPosition& out) { return read_enum(v, out, kAllPositions); }
ReadError read(const Value& v, Language& out) { return read_enum(v, out, kAllLanguages); }
ReadError read(const Value& v, Palette& out) { return read_enum(v, out, kAllPalettes); }
ReadError read(const Value& v, BorderStyle& out) { return read_enum(v, out, kAllBorders); }
ReadError read(const Value& v, IndicatorStyle& out) { return read_enum(v, out, kAllIndicators); }
ReadError read(const Value& v, DockSide& out) { return read_enum(v, out, kAllSides); }

// Declared ahead because of a cycle: the bodies need the field tables, the tables need
// read_member, and read_member has to see these overloads for members that are records themselves.
ReadError read(const Value& v, Appearance& out);
ReadError read(const Value& v, DockStyle& out);
ReadError read(const Value& v, SecondDock& out);
ReadError read(const Value& v, SystemTray& out);

// ---- value writers ----

void put(Writer& w, bool b) { w.boolean(b); }
void put(Writer& w, uint32_t n) { w.unsigned_integer(n); }
// An empty value is written as null instead of being left out, so reading the text back clears the
// member rather than giving it the default.
void put(Writer& w, const std::optional<int32_t>& n) {
    if (n) w.integer(*n);
    else w.null();
}
void put(Writer& w, const std::string& s) { w.string(s); }
void put(Writer& w, const std::optional<std::string>& s) {
    if (s) w.string(*s);
    else w.null();
}
void put(Writer& w, const AppIdList& list) {
    w.begin_array();
    for (const std::string& s : list) w.string(s);
    w.end_array();
}
// Keeps no list (null) apart from an empty list ([]), matching the reader.
void put(Writer& w, const std::optional<AppIdList>& list) {
    if (list) put(w, *list);
    else w.null();
}
void put(Writer& w, const IconOverrides& map) {
    w.begin_object();
    for (const auto& [k, v] : map) {
        w.key(k);
        w.string(v);
    }
    w.end_object();
}
// The constraint limits this to enumerations. A member type without a put of its own then fails
// where put is called, not somewhere inside spelling().
template <class E>
    requires std::is_enum_v<E>
void put(Writer& w, E e) {
    w.string(spelling(e));
}
// Declared ahead for the same cycle as the record readers: write_member must find them before the
// tables exist.
void put(Writer& w, const Appearance& r);
void put(Writer& w, const DockStyle& r);
void put(Writer& w, const SecondDock& r);
void put(Writer& w, const SystemTray& r);

// ---- field tables ----

template <class R>
struct Field {
    // A view of the string literal made by VM_FIELD, so it stays valid for the whole run.
    std::string_view key;
    // Plain function pointers, one pair per member. On failure the reader returns the error and
    // the caller drops the half-filled record.
    ReadError (*read)(const Value&, R&);
    void (*write)(Writer&, const R&);
};

// M is a pointer to member fixed at compile time, so each member gets its own function, and the
// type of r.*M selects the read overload.
template <class R, auto M>
ReadError read_member(const Value& v, R& r) {
    return read(v, r.*M);
}
// The writing twin of read_member; both are made from the same M, so a key cannot be read into one
// member and written from another.
template <class R, auto M>
void write_member(Writer& w, const R& r) {
    put(w, r.*M);
}

// The JSON key is the member's own name, turned into text by #name. Renaming a member therefore
// renames its key on disk, and the old key in existing files is then skipped as unknown; an entry
// in kConfigAliases keeps it readable.
#define VM_FIELD(R, name) Field<R>{#name, &read_member<R, &R::name>, &write_member<R, &R::name>}

// The order of entries is the order keys are written in and the meaning of each position in the
// array form. Swapping two entries would make an array written for the old order land in the wrong
// members.
const std::array<Field<Appearance>, 5> kAppearanceFields{
    VM_FIELD(Appearance, palette), VM_FIELD(Appearance, transparency), VM_FIELD(Appearance, opacity),
    VM_FIELD(Appearance, roundness), VM_FIELD(Appearance, shadow),
};

// The array size must match the number of entries. Too many fail to compile, but too few compile
// and leave entries at the end with null function pointers, which write_record would call.
const std::array<Field<DockStyle>, 10> kDockStyleFields{
    VM_FIELD(DockStyle, tintColor),      VM_FIELD(DockStyle, blur),
    VM_FIELD(DockStyle, border),         VM_FIELD(DockStyle, borderColor),
    VM_FIELD(DockStyle, borderWidth),    VM_FIELD(DockStyle, sheen),
    VM_FIELD(DockStyle, indicator),      VM_FIELD(DockStyle, indicatorColor),
    VM_FIELD(DockStyle, indicatorOpacity), VM_FIELD(DockStyle, iconGap),
};

// The appearance and style members are records, so reading or writing this table goes on into
// kAppearanceFields and kDockStyleFields.
const std::array<Field<SecondDock>, 9> kSecondDockFields{
    VM_FIELD(SecondDock, enabled),    VM_FIELD(SecondDock, side),     VM_FIELD(SecondDock, pinned),
    VM_FIELD(SecondDock, followMain), VM_FIELD(SecondDock, theme),    VM_FIELD(SecondDock, appearance),
    VM_FIELD(SecondDock, style),      VM_FIELD(SecondDock, iconSize), VM_FIELD(SecondDock, dockPadding),
};

const std::array<Field<SystemTray>, 5> kSystemTrayFields{
    VM_FIELD(SystemTray, overflow), VM_FIELD(SystemTray, network), VM_FIELD(SystemTray, volume),
    VM_FIELD(SystemTray, quickSettings), VM_FIELD(SystemTray, notifications),
};

// A new member needs an entry here and kConfigKeyCount raised with it. Adding it at the end keeps
// the positions of the array form; putting it in the middle shifts every later one.
const std::array<Field<Config>, kConfigKeyCount> kConfigFields{
    VM_FIELD(Config, position),
    VM_FIELD(Config, appearance),
    VM_FIELD(Config, statusClock),
    VM_FIELD(Config, statusClipboard),
    VM_FIELD(Config, islandPosition),
    VM_FIELD(Config, islandScale),
    VM_FIELD(Config, islandExpandHover),
    VM_FIELD(Config, statusBattery),
    VM_FIELD(Config, statusVolume),
    VM_FIELD(Config, statusMedia),
    VM_FIELD(Config, statusWeather),
    VM_FIELD(Config, weatherLatitude),
    VM_FIELD(Config, weatherLongitude),
    VM_FIELD(Config, notifications),
    VM_FIELD(Config, notificationPreview),
    VM_FIELD(Config, notificationSeconds),
    VM_FIELD(Config, reducedMotion),
    VM_FIELD(Config, version),
    VM_FIELD(Config, pinned),
    VM_FIELD(Config, recent),
    VM_FIELD(Config, taskbarPins),
    VM_FIELD(Config, autoHide),
    VM_FIELD(Config, iconSize),
    VM_FIELD(Config, magnification),
    VM_FIELD(Config, magnifiedSize),
    VM_FIELD(Config, genie),
    VM_FIELD(Config, showMinimized),
    VM_FIELD(Config, menuBar),
    VM_FIELD(Config, menuBarAutoHide),
    VM_FIELD(Config, aiUsage),
    VM_FIELD(Config, showIndicators),
    VM_FIELD(Config, showRecents),
    VM_FIELD(Config, bounceOnOpen),
    VM_FIELD(Config, checkUpdates),
    VM_FIELD(Config, language),
    VM_FIELD(Config, settingsTheme),
    VM_FIELD(Config, edgeGap),
    VM_FIELD(Config, dockPadding),
    VM_FIELD(Config, clickThrough),
    VM_FIELD(Config, fullBar),
    VM_FIELD(Config, theme),
    VM_FIELD(Config, style),
    VM_FIELD(Config, iconOverrides),
    VM_FIELD(Config, islandEnabled),
    VM_FIELD(Config, secondDock),
    VM_FIELD(Config, systemTray),
    VM_FIELD(Config, showStart),
    VM_FIELD(Config, windowPreviews),
    VM_FIELD(Config, clickShowsWindows),
    VM_FIELD(Config, islandPillWeather),
    VM_FIELD(Config, islandHardware),
    VM_FIELD(Config, islandPerformance),
    VM_FIELD(Config, islandPerformanceFps),
    VM_FIELD(Config, islandNotifications),
    VM_FIELD(Config, notificationFocus),
    VM_FIELD(Config, notificationContents),
    VM_FIELD(Config, islandNotificationFlash),
    VM_FIELD(Config, hideWindowsBanners),
    VM_FIELD(Config, animationSpeed),
    VM_FIELD(Config, dockNotificationFlash),
};

#undef VM_FIELD

// Second names a key may be read under; the writer uses the first name only.
struct Alias {
    // The name is the spelling accepted in the file; the key must equal a key in the field table,
    // or the renamed member would be skipped as unknown.
    std::string_view name;
    std::string_view key;
};
constexpr std::array<Alias, 1> kConfigAliases{Alias{"auto_hide", "autoHide"}};

// Reads a record in object or array form. Every key left out keeps its default; a record
// read in object form refuses a key given twice (an alias counts as its key).
template <class R, size_t N>
ReadError read_record(const Value& v, R& out, const std::array<Field<R>, N>& fields, std::string_view name,
                      std::span<const Alias> aliases = {}) {
    // Filled apart from out and moved over only on success. The start is the record type's own
    // defaults, not what out holds: a secondDock whose style gives only blur takes its other style
    // members from DockStyle::defaults(), not from the style that SecondDock::defaults() set.
    R r = R::defaults();
    if (v.is_array()) {
        // In array form elements match fields by position, and a shorter array leaves the
        // remaining fields at their defaults. Six elements for Appearance give "invalid length 6,
        // expected struct Appearance with at most 5 elements", placed at the sixth.
        if (v.items.size() > N)
            return error_at(v.items[N], "invalid length " + std::to_string(v.items.size()) + ", expected " +
                                            std::string(name) + " with at most " + std::to_string(N) + " elements");
        for (size_t i = 0; i < v.items.size(); ++i)
            if (auto e = fields[i].read(v.items[i], r)) return e;
        out = std::move(r);
        return std::nullopt;
    }
    if (!v.is_object()) return wrong_type(v, std::string(name));
    // Marked by field index and not by spelling, so auto_hide followed by autoHide is caught as a
    // duplicate at the second key.
    std::array<bool, N> seen{};
    for (const json::Member& m : v.members) {
        std::string_view key = m.key;
        for (const Alias& a : aliases)
            if (a.name == key) key = a.key;
        // N stands for not found. A skipped key has no place in the record, so it is gone from the
        // file after the next load and save, and repeating it is not an error.
        size_t index = N;
        for (size_t i = 0; i < N; ++i) {
            if (fields[i].key == key) {
                index = i;
                break;
            }
        }
        if (index == N) continue;  // a key this record does not have
        if (seen[index]) return ParseError{"duplicate field `" + std::string(key) + "`", m.pos};
        seen[index] = true;
        // A nested record reports its own error, so the position is that of the innermost bad
        // value.
        if (auto e = fields[index].read(m.value, r)) return e;
    }
    out = std::move(r);
    return std::nullopt;
}

// Writes every field, including those equal to their defaults, in table order. A file once saved
// therefore keeps its values even if a default changes later.
template <class R, size_t N>
void write_record(Writer& w, const R& r, const std::array<Field<R>, N>& fields) {
    w.begin_object();
    for (const Field<R>& f : fields) {
        w.key(f.key);
        f.write(w, r);
    }
    w.end_object();
}

// These close the cycle: a record member read through its table comes back to read_record with the
// table of its own type. The name is used only in error messages.
ReadError read(const Value& v, Appearance& out) { return read_record(v, out, kAppearanceFields, "struct Appearance"); }
ReadError read(const Value& v, DockStyle& out) { return read_record(v, out, kDockStyleFields, "struct DockStyle"); }
ReadError read(const Value& v, SecondDock& out) { return read_record(v, out, kSecondDockFields, "struct SecondDock"); }
ReadError read(const Value& v, SystemTray& out) { return read_record(v, out, kSystemTrayFields, "struct SystemTray"); }

void put(Writer& w, const Appearance& r) { write_record(w, r, kAppearanceFields); }
void put(Writer& w, const DockStyle& r) { write_record(w, r, kDockStyleFields); }
void put(Writer& w, const SecondDock& r) { write_record(w, r, kSecondDockFields); }
void put(Writer& w, const SystemTray& r) { write_record(w, r, kSystemTrayFields); }

// The brackets and keys are balanced by write_record and the numbers are integers, so what can
// fail here is text that is not valid UTF-8. The writer remembers that and reports it from
// finish().
Result<std::string> write_with(const Config& config, json::Layout layout) {
    Writer w(layout);
    write_config(w, config);
    return w.finish();
}

}  // namespace

// Checks types and integer widths only. Ranges and allowed texts are the work of normalize_config,
// which load_config runs afterwards, so a direct caller gets values as they were written.
Result<Config, ParseError> config_from_value(const Value& value) {
    Config c;
    if (auto e = read_record(value, c, kConfigFields, "struct Config", kConfigAliases)) return *e;
    return c;
}

// Fails in two stages, first on JSON syntax and then on the meaning of the values. Both return a
// ParseError, so the caller handles them alike.
Result<Config, ParseError> parse_config(std::string_view text) {
    auto value = json::parse(text);
    if (!value.ok()) return value.error();
    return config_from_value(value.value());
}

// Writes exactly one value into a writer owned by the caller, so a config can also sit inside a
// larger document, as an array element or after a key.
void write_config(Writer& writer, const Config& config) { write_record(writer, config, kConfigFields); }

Result<std::string> config_to_json(const Config& config) { return write_with(config, json::Layout::Pretty); }

Result<std::string> config_to_compact_json(const Config& config) { return write_with(config, json::Layout::Compact); }

}  // namespace vm
