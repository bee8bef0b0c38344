/*
 * Splits a request head into method, target and headers, and offers the lookup and comparison used
 * on them. Names are lowered while parsing and matched exactly later, so header must be asked in
 * lower case.
 */
#include "http_request.h"

#include "base/text.h"

namespace vm {

// The pointer refers into this request and lasts only as long as its header list is unchanged. A
// repeated name gives the first value.
const std::string* HttpRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (k == name) return &v;
    }
    return nullptr;
}

std::optional<HttpRequest> parse_http_head(std::string_view head) {
    HttpRequest r;
    std::size_t line_end = head.find("\r\n");
    if (line_end == std::string_view::npos) return std::nullopt;
    const std::string_view line = head.substr(0, line_end);
    const std::size_t sp1 = line.find(' ');
    // Searching from the end leaves any extra spaces inside the target.
    const std::size_t sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
    r.method = std::string(line.substr(0, sp1));
    r.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    if (line.substr(sp2 + 1).substr(0, 5) != "HTTP/" || r.target.empty()) return std::nullopt;
    std::size_t pos = line_end + 2;
    while (pos < head.size()) {
        line_end = head.find("\r\n", pos);
        // A last line without its line break still counts.
        if (line_end == std::string_view::npos) line_end = head.size();
        const std::string_view h = head.substr(pos, line_end - pos);
        pos = line_end + 2;
        if (h.empty()) break;
        const std::size_t colon = h.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        r.headers.emplace_back(ascii_lower(h.substr(0, colon)), std::string(trim(h.substr(colon + 1))));
    }
    return r;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // Unequal lengths already decide the result; the loop then covers the shorter text.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) diff |= unsigned(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}

}  // namespace vm
