/*
 * Turns the byte messages behind notifications into values and limits how often an app may glow. A
 * show message is read front to back: a fixed header of five 32-bit numbers, three null-terminated
 * UTF-16 texts, then the icon's pixels. One cursor runs through the texts and marks where the
 * pixels begin.
 */
#include "notifications/notification_payload.h"

#include <cstring>

#include "base/text_cut.h"

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    std::uint32_t v;
    // Copied because the bytes may not be aligned for a 32-bit read.
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

// Stops after a null or when fewer than two bytes remain, so an unterminated text ends with the
// payload.
std::wstring ReadPayloadString(const std::uint8_t* payload, std::size_t size, std::size_t& cursor) {
    std::wstring text;
    while (cursor < size && size - cursor >= 2) {
        const wchar_t unit = wchar_t(payload[cursor] | payload[cursor + 1] << 8);
        cursor += 2;
        if (unit == 0) break;
        text += unit;
    }
    return text;
}

int ClampDisplaySeconds(std::uint32_t value) {
    // Capped before the conversion to int: 2 gives 3, 7 stays 7, 4000000000 gives 15.
    const std::uint32_t s = value < 15 ? value : 15;
    return s < 4 ? 3 : int(s);
}

std::wstring NotificationText(const std::wstring& appName, const std::wstring& title, const std::wstring& body) {
    std::wstring text = !title.empty() ? title : !appName.empty() ? appName : L"New notification";
    if (!body.empty()) text += L" \u2014 " + body;
    return vm::cut_for_line(text);
}

bool ParseShowPayload(const void* data, std::size_t size, NotificationPayload& out) {
    if (!data || size < 20) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (ReadU32(p) != 1) return false;
    out = {};
    out.id = std::int32_t(ReadU32(p + 4));
    out.seconds = ClampDisplaySeconds(ReadU32(p + 8));
    out.iconWidth = ReadU32(p + 12);
    out.iconHeight = ReadU32(p + 16);
    std::size_t cursor = 20;
    // The dock forwards what other programs wrote: each text is cut as a title is, here.
    out.appName = vm::cut_for_line(ReadPayloadString(p, size, cursor));
    out.title = vm::cut_for_line(ReadPayloadString(p, size, cursor));
    out.body = vm::cut_for_line(ReadPayloadString(p, size, cursor));
    if (out.iconWidth >= 1 && out.iconWidth <= 256 && out.iconHeight >= 1 && out.iconHeight <= 256) {
        const std::size_t bytes = std::size_t(out.iconWidth) * out.iconHeight * 4;
        // A 32 x 32 icon needs 4096 bytes. With fewer left, the icon stays empty and the
        // notification is still accepted.
        if (cursor <= size && bytes <= size - cursor) out.icon.assign(p + cursor, p + cursor + bytes);
    }
    return true;
}

bool ParseDismissPayload(const void* data, std::size_t size, std::int32_t& id) {
    if (!data || size < 4) return false;
    id = std::int32_t(ReadU32(static_cast<const std::uint8_t*>(data)));
    return true;
}

bool GlowThrottle::Grant(const std::wstring& appName, double now) {
    auto it = lastGlow_.find(appName);
    // A refusal does not restart the wait: after a grant at 0, 9 is refused and 10 granted.
    if (it != lastGlow_.end() && now - it->second < 10.0) return false;
    lastGlow_[appName] = now;
    return true;
}
