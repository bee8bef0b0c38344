// config/json: the strict JSON reader of config.json, the command channel and the island's
// helpers. A value read back from its own writing is the same value, in both layouts.
#include "config/json.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

void Visit(const json::Value& v) {
    if (v.is_number()) {
        (void)v.is_integer();
        (void)v.as_int64();
        (void)v.as_uint64();
        (void)v.as_double();
    }
    for (const json::Value& item : v.items) Visit(item);
    for (const json::Member& m : v.members) {
        FUZZ_CHECK(v.find(m.key) != nullptr);
        Visit(m.value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = json::parse(text);
    if (!parsed.ok()) {
        (void)parsed.error().text();
        return 0;
    }
    const json::Value& value = parsed.value();
    Visit(value);
    for (json::Layout layout : {json::Layout::Pretty, json::Layout::Compact}) {
        auto written = json::write(value, layout);
        FUZZ_CHECK(written.ok());
        auto again = json::parse(written.value());
        FUZZ_CHECK(again.ok());
        FUZZ_CHECK(again.value() == value);
    }
    json::Value ordered = value;
    json::order_members_by_name(ordered);
    json::Value twice = ordered;
    json::order_members_by_name(twice);
    FUZZ_CHECK(twice == ordered);
    return 0;
}
