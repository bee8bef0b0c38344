#pragma once
// Small pure operations tying the dock's items to other things by their texts:
// notification matching, tray ids, executable candidates, ellipsis truncation.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Whether a notification (its sender's display name and icon sources) belongs to the app id.
bool notification_matches_app(std::string_view app_name,
                              const std::vector<std::string>& icon_sources, std::string_view id);

// Whether `word` is one whole word of `text` (letters and digits of any script form words).
bool contains_word(std::string_view word, std::string_view text);

// 0 overflow, 1 network, 2 volume, 3 notifications, 4 quick settings.
std::optional<std::uint8_t> tray_item_kind(std::string_view id);

void push_exe_candidate(std::vector<std::string>& list, std::string path);

// At most n characters; a longer text keeps n - 1 and ends in "…".
std::string truncate_with_ellipsis(std::string_view text, std::size_t n);

// BGRA pixels shared between the notification list and its readers.
struct NotificationIcon {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
};
std::shared_ptr<const NotificationIcon> share_logo_image(std::vector<std::uint8_t> pixels);

// Text rules shared with the other pure files (approximate Unicode data, see the .cpp).
bool is_word_char(char32_t cp);
bool is_white_space(char32_t cp);
std::u32string decode_utf8(std::string_view text);

// "Sin conexión" or "Not connected" after the dock's language (chosen on first use).
std::string not_connected_text();
// "Notificaciones" or "Notifications": the name of a notification's unknown sender.
std::string notifications_fallback_text();
// "Notificación nueva" or "New notification": the island's title when contents are hidden.
std::string new_notification_text();
// The language choice itself: 1 Spanish when the primary UI language is Spanish, else 2.
std::uint8_t ui_language_from_langid(std::uint16_t langid);

}  // namespace vm
