// The island's shallow JSON reader by substring search, on the web services' answers. Objects
// it cuts out start with "{" and end with "}", and each lies in the text.
#include "web/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::string key = p.ConsumeRandomLengthString(16);
    const std::string json = p.ConsumeRemainingBytesAsString();
    std::string raw;
    if (JsonFindString(json, key, raw)) (void)JsonUnescape(raw);
    for (const std::string& object : JsonSplitObjects(json)) {
        FUZZ_CHECK(object.size() >= 2 && object.front() == '{' && object.back() == '}');
        FUZZ_CHECK(json.find(object) != std::string::npos);
        std::string title;
        if (JsonFindString(object, "title", title)) (void)JsonUnescape(title);
    }
    const size_t brace = json.find('{');
    if (brace != std::string::npos) {
        const std::string object = JsonObjectAt(json, brace);
        if (!object.empty()) FUZZ_CHECK(json.compare(brace, object.size(), object) == 0);
    }
    (void)JsonObjectAt(json, json.size());
    (void)JsonUnescape(json);
    return 0;
}
