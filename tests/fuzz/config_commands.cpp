// The settings program's configuration commands on what the pages send: get_config,
// default_config, set_config and move_app, over a record held in memory, in sequences with
// another writer (a dock, another settings page) saving the file between them.
//
// The input is steps, one a line: a page's request as the command channel carries it, or "!"
// and an object whose members another writer saves over the file's. A set_config's record is
// the page's copy (what it was last served or sent) with the request's members over it, as the
// page edits and sends its copy. Each step is checked against a model: the served record is the
// file's; a refused command leaves it as it was; move_app moves one id, except File Explorer's in
// any case (Unicode's lower case, as app ids are made; the stand-in WINDIR has capitals that
// ASCII lower-casing leaves, a dotted capital I among them); and set_config saves the
// file's lists, and of the rest the page's value where the page changed it from what it last
// saw (every key when it saw nothing), else the file's value, then gives a disabled second
// dock's apps back to the main dock and normalises. A merge that ignored what the page saw
// would undo the other writer's saves.
#include <map>
#include <optional>

#include "channel.h"
#include "config_commands.h"
#include "shell/lower_case.h"
#include "stand_ins/config_store.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

constexpr int kMaxSteps = 12;  // fewer pages than the commands remember (16)

json::Value AsValue(const Config& c) {
    auto v = json::parse(write_config_json(c));
    FUZZ_CHECK(v.ok() && v.value().is_object());
    return v.value();
}

Config Served(const Reply& reply) {
    FUZZ_CHECK(reply.ok);
    auto value = json::parse(reply.text);
    FUZZ_CHECK(value.ok());
    auto config = deserialize_config(value.value());
    FUZZ_CHECK(config.ok());
    return config.value();
}

bool FileOwned(const std::string& parent, const std::string& key) {
    if (parent.empty()) return key == "pinned" || key == "recent" || key == "taskbarPins" || key == "iconOverrides";
    return key == "pinned";
}

// One member of the saved record: the page's where it differs from what the page saw.
void Take(json::Value& out, const json::Value& page, const json::Value* seen, const std::string& parent) {
    for (json::Member& m : out.members) {
        if (FileOwned(parent, m.key)) continue;
        const json::Value* p = page.find(m.key);
        FUZZ_CHECK(p != nullptr);  // both written by the same writer
        const json::Value* s = seen ? seen->find(m.key) : nullptr;
        if (parent.empty() && m.key == "secondDock") {
            Take(m.value, *p, s, "secondDock");
        } else if (!seen || !(*s == *p)) {
            m.value = *p;
        }
    }
}

Config ModelSetConfig(const Config& file, const Config& page, const std::optional<Config>& seen) {
    json::Value out = AsValue(file);
    const json::Value p = AsValue(page);
    const std::optional<json::Value> s = seen ? std::optional<json::Value>(AsValue(*seen)) : std::nullopt;
    Take(out, p, s ? &*s : nullptr, "");
    auto merged = deserialize_config(out);
    FUZZ_CHECK(merged.ok());
    Config saved = merged.value();
    if (!saved.secondDock.enabled) {
        for (const std::string& id : saved.secondDock.pinned)
            if (std::find(saved.pinned.begin(), saved.pinned.end(), id) == saved.pinned.end()) saved.pinned.push_back(id);
        saved.secondDock.pinned.clear();
    }
    return normalize_config(saved);
}

// What each page load holds: its copy of the record and what the commands remember it saw.
struct PageModel {
    std::optional<json::Value> copy;
    std::optional<Config> seen;
};

// Another writer's save: its members over the file's.
void OtherWriterSaves(std::string_view text) {
    auto members = json::parse(text);
    if (!members.ok() || !members.value().is_object()) return;
    Config& record = stand_in_config_record();
    json::Value value = AsValue(record);
    for (const json::Member& m : members.value().members)
        if (json::Value* slot = value.find(m.key)) *slot = m.value;
    auto saved = deserialize_config(value);
    if (saved.ok()) record = normalize_config(saved.value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The commands remember pages for the process: each input names its own.
    static unsigned serial = 0;
    const std::string prefix = std::to_string(++serial) + "/";

    Config& record = stand_in_config_record();
    record = Config::defaults();
    std::map<std::string, PageModel> pages;

    std::size_t at = 0;
    for (int step = 0; step < kMaxSteps && at < text.size(); ++step) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line[0] == '!') {
            OtherWriterSaves(line.substr(1));
            continue;
        }
        auto request = parse_page_request(line);
        if (!request.ok() || request.value().kind != PageRequest::Kind::Command) continue;
        Invocation inv;
        inv.page = request.value().page.empty() ? std::string() : prefix + request.value().page;
        inv.name = request.value().name;
        inv.args = request.value().args;
        PageModel& page = pages[inv.page];

        const Config before = record;
        stand_in_config_updates() = 0;
        if (inv.name == "get_config") {
            FUZZ_CHECK(Served(get_config(inv)) == record);
            page.copy = AsValue(record);
            if (!inv.page.empty()) page.seen = record;
        } else if (inv.name == "default_config") {
            FUZZ_CHECK(Served(default_config(inv)) == Config::defaults());
            page.copy = AsValue(Config::defaults());
        } else if (inv.name == "set_config") {
            // The page sends its copy with the request's members changed.
            json::Value* sent = inv.args.find("config");
            if (sent && sent->is_object() && page.copy) {
                json::Value edited = *page.copy;
                for (const json::Member& m : sent->members)
                    if (json::Value* slot = edited.find(m.key)) *slot = m.value;
                *sent = std::move(edited);
            }
            auto sentConfig = sent ? deserialize_config(*sent) : Result<Config>(Err{std::string("no config")});
            const Reply reply = set_config(inv);
            FUZZ_CHECK(reply.ok == sentConfig.ok());
            if (!reply.ok) {
                FUZZ_CHECK(!reply.text.empty() && record == before && stand_in_config_updates() == 0);
            } else {
                FUZZ_CHECK(reply.text == "null" && stand_in_config_updates() == 1);
                FUZZ_CHECK(record == ModelSetConfig(before, sentConfig.value(), page.seen));
                page.copy = *sent;
                if (!inv.page.empty()) page.seen = sentConfig.value();
            }
        } else if (inv.name == "move_app") {
            const json::Value* id = inv.args.find("id");
            const json::Value* side = inv.args.find("side");
            const Reply reply = move_app(inv);
            if (!id || !id->is_string() || !side || !side->is_bool()) {
                FUZZ_CHECK(!reply.ok);
            } else if (id->text.empty() || id->text == "velmoran:start" ||
                       unicode_lower(id->text) == unicode_lower(explorer_path())) {
                FUZZ_CHECK(!reply.ok && reply.text == "This app always stays in the main dock.");
            } else {
                FUZZ_CHECK(reply.ok && reply.text == "null" && stand_in_config_updates() == 1);
                Config moved = before;
                AppIdList& from = side->boolean ? moved.pinned : moved.secondDock.pinned;
                AppIdList& to = side->boolean ? moved.secondDock.pinned : moved.pinned;
                from.erase(std::remove(from.begin(), from.end(), id->text), from.end());
                if (std::find(to.begin(), to.end(), id->text) == to.end()) to.push_back(id->text);
                FUZZ_CHECK(record == normalize_config(moved));
            }
            if (!reply.ok) FUZZ_CHECK(record == before && stand_in_config_updates() == 0);
        } else {
            continue;
        }
        // Whatever is saved is a normalised record, and what the commands remember of each page
        // is what it last saw.
        FUZZ_CHECK(normalize_config(record) == record);
        if (!inv.page.empty()) FUZZ_CHECK(page_record(inv.page) == page.seen);
    }
    return 0;
}
