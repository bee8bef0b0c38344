/*
 * Decides where a request goes: the real host over TLS on port 443, or a plain HTTP port on the
 * loopback address when a test port was parsed.
 */
#include "web/web_target.h"

std::optional<std::uint16_t> ParseTestWebBase(const std::wstring& value) {
    static const std::wstring prefix = L"http://127.0.0.1:";
    // At most five digits may follow, so the sum below cannot overflow.
    if (value.compare(0, prefix.size(), prefix) != 0 || value.size() == prefix.size() || value.size() > prefix.size() + 5) {
        return std::nullopt;
    }
    unsigned port = 0;
    for (size_t i = prefix.size(); i < value.size(); ++i) {
        if (value[i] < L'0' || value[i] > L'9') return std::nullopt;
        port = port * 10 + unsigned(value[i] - L'0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    return std::uint16_t(port);
}

WebTarget WebTargetFor(const std::wstring& host, const std::wstring& path, std::optional<std::uint16_t> testPort) {
    if (!testPort) return {host, 443, path, true};
    // The host becomes the first path segment, so one local server can tell services apart: host
    // "a.b" with path "/x" gives "/a.b/x".
    std::wstring local = L"/" + host;
    if (path.empty() || path[0] != L'/') local += L'/';
    local += path;
    return {L"127.0.0.1", *testPort, local, false};
}
