// The settings program's configuration commands on what the page sends: get_config,
// default_config, set_config and move_app, over a record held in memory. A refused command
// leaves the record as it was; whatever is saved is a normalised record, and the record served
// reads back as the one saved.
#include "channel.h"
#include "config_commands.h"
#include "stand_ins/config_store.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

Config Served(const Reply& reply) {
    FUZZ_CHECK(reply.ok);
    auto value = json::parse(reply.text);
    FUZZ_CHECK(value.ok());
    auto config = deserialize_config(value.value());
    FUZZ_CHECK(config.ok());
    return config.value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto request = parse_page_request(text);
    if (!request.ok() || request.value().kind != PageRequest::Kind::Command) return 0;
    Invocation inv;
    inv.page = request.value().page;
    inv.name = request.value().name;
    inv.args = request.value().args;

    // Each input starts from the defaults, served to its page: what one input leaves never
    // reaches the next.
    Config& record = stand_in_config_record();
    record = Config::defaults();
    stand_in_config_updates() = 0;
    remember_page_record(inv.page, record);
    const Config before = record;

    Reply reply;
    if (inv.name == "get_config") {
        FUZZ_CHECK(Served(get_config(inv)) == record);
        return 0;
    } else if (inv.name == "default_config") {
        FUZZ_CHECK(Served(default_config(inv)) == Config::defaults());
        return 0;
    } else if (inv.name == "set_config") {
        reply = set_config(inv);
    } else if (inv.name == "move_app") {
        reply = move_app(inv);
    } else {
        return 0;
    }
    if (!reply.ok) {
        FUZZ_CHECK(!reply.text.empty() && record == before);
        return 0;
    }
    FUZZ_CHECK(reply.text == "null" && stand_in_config_updates() == 1);
    FUZZ_CHECK(normalize_config(record) == record);
    if (inv.name == "set_config") {
        // A second dock switched off gives its apps back to the main dock; the page's record
        // is remembered as what it saw now.
        if (!record.secondDock.enabled) FUZZ_CHECK(record.secondDock.pinned.empty());
        FUZZ_CHECK(page_record(inv.page).has_value() || inv.page.empty());
    }
    FUZZ_CHECK(Served(get_config(inv)) == record);
    return 0;
}
