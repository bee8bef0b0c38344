// The loopback host's request reader: the head of every request a local program sends to the
// settings program's port. The request line splits where its spaces are; header names come back
// in lower case, values trimmed, and the first of a name is found; the key comparison holds
// equal texts equal and any changed byte or length unequal.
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
    // The request line: the method up to the first space, the target up to the last, a version.
    const std::string_view line = head.substr(0, head.find("\r\n"));
    FUZZ_CHECK(!request->target.empty() && request->method.find(' ') == std::string::npos);
    FUZZ_CHECK(line.size() > request->method.size() + request->target.size() + 2);
    FUZZ_CHECK(line.substr(0, request->method.size() + 1) == request->method + " ");
    FUZZ_CHECK(line.substr(request->method.size() + 1, request->target.size()) == request->target);
    FUZZ_CHECK(line.substr(request->method.size() + request->target.size() + 1, 6) == " HTTP/");
    // One header a line, each from a line of the head.
    std::size_t lines = 0;
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) ++lines;
    FUZZ_CHECK(request->headers.size() <= lines);
    for (std::size_t i = 0; i < request->headers.size(); ++i) {
        const auto& [name, value] = request->headers[i];
        FUZZ_CHECK(!name.empty() && name.find(':') == std::string::npos);
        // Lines end at CRLF only: a bare CR or LF stays inside its line's name or value, so it
        // never starts a header of its own.
        for (char c : name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        FUZZ_CHECK(name.find("\r\n") == std::string::npos && value.find("\r\n") == std::string::npos);
        if (!value.empty()) {
            for (char end : {value.front(), value.back()}) FUZZ_CHECK(end != ' ' && end != '\t');
        }
        // The first header of a name is the one found.
        std::size_t first = 0;
        while (request->headers[first].first != name) ++first;
        FUZZ_CHECK(request->header(name) == &request->headers[first].second);

        // The key comparison: equal texts only, whatever their storage.
        const std::string copy = value;
        FUZZ_CHECK(constant_time_equal(copy, value));
        FUZZ_CHECK(!constant_time_equal(copy + "x", value) && !constant_time_equal(value, copy + "x"));
        if (!copy.empty()) {
            std::string changed = copy;
            changed[i % changed.size()] ^= char(1 + (i & 0x7F));
            FUZZ_CHECK(!constant_time_equal(changed, value));
        }
        FUZZ_CHECK(constant_time_equal(name, value) == (name == value));
    }
    FUZZ_CHECK(constant_time_equal(request->method, request->target) == (request->method == request->target));
    return 0;
}
