#pragma once
// The dock's notification messages as the island reads them (pure: no windows.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr std::uintptr_t COPYDATA_SHOW_NOTIFICATION = 0x564D4E01;
inline constexpr std::uintptr_t COPYDATA_DISMISS_NOTIFICATION = 0x564D4E02;

// A NUL-ended UTF-16 text at the byte cursor; stops at the end of the payload.
std::wstring ReadPayloadString(const std::uint8_t* payload, std::size_t size, std::size_t& cursor);
// 0..3 give 3, 15 and more (negative values read unsigned) give 15.
int ClampDisplaySeconds(std::uint32_t value);
// Title (or app name, or "New notification"), then " — " and the body when there is one, cut
// as one line.
std::wstring NotificationText(const std::wstring& appName, const std::wstring& title, const std::wstring& body);

struct NotificationPayload {
    std::int32_t id = 0;
    int seconds = 3;
    std::wstring appName, title, body;
    std::uint32_t iconWidth = 0, iconHeight = 0;
    std::vector<std::uint8_t> icon;  // empty when the payload's icon is out of range or cut off
};
// False for a payload under 20 bytes or of another version. The texts come back cut as one
// line each (base/text_cut.h).
bool ParseShowPayload(const void* data, std::size_t size, NotificationPayload& out);
// The id of a dismissal; false under 4 bytes.
bool ParseDismissPayload(const void* data, std::size_t size, std::int32_t& id);

// Once per app name per 10 seconds; only a granted glow is recorded.
class GlowThrottle {
public:
    bool Grant(const std::wstring& appName, double now);

private:
    std::map<std::wstring, double> lastGlow_;
};
