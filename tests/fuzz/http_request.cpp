// The loopback host's request reader: the head of every request a local program sends to the
// settings program's port. Header names come back in lower case and are found by name; the key
// comparison agrees with plain equality.
#include <cctype>

#include "http_request.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view data_text(reinterpret_cast<const char*>(data), size);
    // The host hands the reader the head up to its empty line, CRLF included.
    const size_t end = data_text.find("\r\n\r\n");
    const std::string_view head = end == std::string_view::npos ? data_text : data_text.substr(0, end + 2);
    if (head.size() > kMaxRequestHead) return 0;
    const auto request = parse_http_head(head);
    if (!request) return 0;
    FUZZ_CHECK(!request->target.empty());
    for (const auto& [name, value] : request->headers) {
        FUZZ_CHECK(!name.empty());
        for (char c : name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        FUZZ_CHECK(request->header(name) != nullptr);
        FUZZ_CHECK(constant_time_equal(value, value));
        FUZZ_CHECK(constant_time_equal(name, value) == (name == value));
    }
    FUZZ_CHECK(constant_time_equal(request->method, request->target) == (request->method == request->target));
    return 0;
}
