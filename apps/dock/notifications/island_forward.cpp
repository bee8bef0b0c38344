// The bytes of the island's notification messages.
#include "notifications/island_forward.h"

#include "base/text.h"

namespace vm {

namespace {

// Lays the messages out as flat bytes, low byte first: a number takes four bytes (1 becomes 01 00
// 00 00), a text its UTF-16 units closed by a zero unit. A show message is five numbers, three
// texts, then the icon's pixels.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t limit) {
    std::wstring units = utf8_to_wide(truncate_with_ellipsis(text, limit));
    for (wchar_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
    }
    out.push_back(0);
    out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> notification_copy_data(const Notification& record, const ShowPayloadTexts& texts) {
    std::vector<std::uint8_t> out;
    const NotificationIcon* icon = record.icon.get();
    put_u32(out, 1);
    put_u32(out, record.id);
    put_u32(out, texts.seconds);
    // A missing icon goes out as 0 by 0, and no pixel bytes follow the texts.
    put_u32(out, icon ? icon->width : 0);
    put_u32(out, icon ? icon->height : 0);
    put_text(out, record.app_name, 60);
    put_text(out, texts.show_contents ? record.title : texts.hidden_title, 120);
    // A hidden body still writes its two zero bytes, so the pixels follow the third text either
    // way.
    put_text(out, texts.show_contents ? record.body : std::string(), 200);
    if (icon) out.insert(out.end(), icon->pixels.begin(), icon->pixels.end());
    return out;
}

std::vector<std::uint8_t> dismiss_copy_data(std::uint32_t id) {
    std::vector<std::uint8_t> out;
    put_u32(out, id);
    return out;
}

}  // namespace vm
