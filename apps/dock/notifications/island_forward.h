#pragma once
// Notifications to the island: WM_COPYDATA kinds and their payloads.
#include <cstdint>
#include <string>
#include <vector>

#include "notifications/notification_records.h"

namespace vm {

inline constexpr std::uint32_t COPYDATA_SHOW_NOTIFICATION = 0x564D4E01;
inline constexpr std::uint32_t COPYDATA_DISMISS_NOTIFICATION = 0x564D4E02;
inline constexpr const wchar_t* kIslandWindowClass = L"Velmoran.NativeIsland";

struct ShowPayloadTexts {
    bool show_contents = true;
    std::uint32_t seconds = 5;
    std::string hidden_title;  // the title when contents are hidden
};
// The NotificationCopyData bytes of one record.
std::vector<std::uint8_t> notification_copy_data(const Notification& record, const ShowPayloadTexts& texts);
std::vector<std::uint8_t> dismiss_copy_data(std::uint32_t id);

void send_island_notification(const Notification& record);
void send_island_dismiss(std::uint32_t id);

}  // namespace vm
