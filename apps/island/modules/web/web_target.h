#pragma once
// Where a request of the island goes (pure: no windows.h). Normally the real host over TLS on
// port 443; with the test switch VELMORAN_TEST_WEB ("http://127.0.0.1:<port>") plain HTTP to
// that port, with the real host as the first path segment.
#include <cstdint>
#include <optional>
#include <string>

struct WebTarget {
    std::wstring host;
    std::uint16_t port = 443;
    std::wstring path;
    bool secure = true;
};

// The port of an accepted switch value; none for anything but "http://127.0.0.1:<port>".
std::optional<std::uint16_t> ParseTestWebBase(const std::wstring& value);
WebTarget WebTargetFor(const std::wstring& host, const std::wstring& path, std::optional<std::uint16_t> testPort);
