#pragma once
// The small HTTP/1.1 subset the loopback host speaks: one request per connection, bodies by
// Content-Length only. No windows.h.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::size_t kMaxRequestHead = 16 * 1024;

struct HttpRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    const std::string* header(std::string_view name) const;
};

// The head up to its empty line; none when it is malformed.
std::optional<HttpRequest> parse_http_head(std::string_view head);
// Equal texts, compared without an early exit.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace vm
