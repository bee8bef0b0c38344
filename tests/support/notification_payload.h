#pragma once
// The dock's "show a notification" message as the island reads it: version, id, seconds, icon
// width and height (4 bytes each), then the app name, title and body, each UTF-16 with its
// terminator, then the icon's bytes. Pure.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vm::test {

inline std::vector<std::uint8_t> notification_show_payload(std::int32_t id, std::int32_t seconds, const std::wstring& app,
                                                           const std::wstring& title, const std::wstring& body,
                                                           std::uint32_t version = 1, std::uint32_t icon_width = 0,
                                                           std::uint32_t icon_height = 0, size_t icon_bytes = 0) {
    std::vector<std::uint8_t> p(20);
    std::memcpy(&p[0], &version, 4);
    std::memcpy(&p[4], &id, 4);
    std::memcpy(&p[8], &seconds, 4);
    std::memcpy(&p[12], &icon_width, 4);
    std::memcpy(&p[16], &icon_height, 4);
    for (const std::wstring* t : {&app, &title, &body}) {
        for (wchar_t c : *t) p.insert(p.end(), {std::uint8_t(c & 0xFF), std::uint8_t(c >> 8)});
        p.insert(p.end(), {0, 0});
    }
    for (size_t i = 0; i < icon_bytes; ++i) p.push_back(std::uint8_t(i));
    return p;
}

}  // namespace vm::test
