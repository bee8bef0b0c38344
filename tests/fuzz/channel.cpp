// The command channel: every message the page sends (over WebView2 or the loopback host), and
// the configuration commands' reading of the record and its parts. A record the page sends
// reads back the same once written; replies are valid JSON.
#include "channel.h"
#include "config_commands.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

void ReadRecord(const json::Value& value) {
    auto page = deserialize_config(value);
    (void)read_appearance(value), (void)read_dock_style(value), (void)read_second_dock(value);
    (void)read_system_tray(value), (void)read_icon_overrides(value), (void)read_dock_position(value);
    (void)read_language(value), (void)read_palette(value), (void)read_border_style(value);
    (void)read_indicator_style(value), (void)read_dock_side(value);
    if (value.is_string()) {
        (void)visit_dock_position(value.text), (void)visit_language(value.text), (void)visit_palette(value.text);
        (void)visit_border_style(value.text), (void)visit_indicator_style(value.text), (void)visit_dock_side(value.text);
    }
    if (!page.ok()) return;
    const std::string written = write_config_json(page.value());
    auto reread = json::parse(written);
    FUZZ_CHECK(reread.ok());
    auto again = deserialize_config(reread.value());
    FUZZ_CHECK(again.ok() && again.value() == page.value());
    // What set_config saves: the file's record with the page's changes.
    const Config defaults = Config::defaults();
    (void)merge_page_record(defaults, page.value(), std::nullopt);
    (void)merge_page_record(defaults, page.value(), defaults);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto request = parse_page_request(text);
    if (!request.ok()) {
        if (request.error().id) FUZZ_CHECK(json::parse(reply_message(*request.error().id, Reply::error(request.error().text))).ok());
        return 0;
    }
    const PageRequest& r = request.value();
    FUZZ_CHECK(r.args.is_object());
    FUZZ_CHECK(json_depth(r.args) <= kMaxArgumentDepth + 1);
    FUZZ_CHECK(canonical_object_order(r.args) == r.args);
    FUZZ_CHECK(json::parse(reply_message(r.id, Reply::null())).ok());
    FUZZ_CHECK(json::parse(reply_message(r.id, Reply::error(r.name))).ok());
    FUZZ_CHECK(json::parse(event_message(r.name)).ok());
    for (const json::Member& m : r.args.members) ReadRecord(m.value);
    return 0;
}
