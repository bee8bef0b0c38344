// config.json: reading the record (config_json) and normalising it (config_normalize). A
// normalised record written and read again is the same record, and stays as it is when
// normalised once more.
#include "config/config.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_config(text);
    if (!parsed.ok()) {
        (void)parsed.error().text();
        return 0;
    }
    const Config normal = normalize_config(parsed.value());
    FUZZ_CHECK(normalize_config(normal) == normal);
    auto written = config_to_json(normal);
    FUZZ_CHECK(written.ok());
    auto again = parse_config(written.value());
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == normal);
    auto compact = config_to_compact_json(normal);
    FUZZ_CHECK(compact.ok());
    auto from_compact = parse_config(compact.value());
    FUZZ_CHECK(from_compact.ok() && from_compact.value() == normal);
    for (const std::string& id : normal.pinned) {
        Config moved = normal;
        move_app_to_second(moved, id);
        move_app_to_main(moved, id);
    }
    return 0;
}
