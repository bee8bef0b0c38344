// Sending to the island window. Only the island our supervisor started takes the dock's
// notifications: a window of that class in any other process is passed over.
#include <windows.h>

#include "notifications/focus_session.h"
#include "notifications/island_forward.h"
#include "notifications/notification_centre.h"
#include "notifications/notification_env.h"
#include "runtime/dock_globals.h"

namespace vm {

namespace {

// The island window of the supervised island; null when none runs.
HWND island_window() {
    const DWORD expected = notification_env().island_pid();
    if (expected == 0) return nullptr;
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, kIslandWindowClass, nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(found, &pid);
        if (pid == expected) return found;
    }
    return nullptr;
}

void send_copy_data(HWND island, std::uint32_t kind, const std::vector<std::uint8_t>& payload) {
    COPYDATASTRUCT data{};
    data.dwData = kind;
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = const_cast<std::uint8_t*>(payload.data());
    DWORD_PTR result = 0;
    SendMessageTimeoutW(island, WM_COPYDATA, reinterpret_cast<WPARAM>(dock_globals().dock_window.load()),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 500, &result);
}

}  // namespace

void send_island_notification(const Notification& record) {
    const auto& options = notification_options();
    if (!options.forward_to_island.load()) return;
    if (options.respect_focus.load() && notification_env().focus_active()) return;
    HWND island = island_window();
    if (!island) return;
    ShowPayloadTexts texts;
    texts.show_contents = options.show_contents.load();
    texts.seconds = options.display_seconds.load();
    texts.hidden_title = new_notification_text();
    send_copy_data(island, COPYDATA_SHOW_NOTIFICATION, notification_copy_data(record, texts));
}

void send_island_dismiss(std::uint32_t id) {
    if (HWND island = island_window()) send_copy_data(island, COPYDATA_DISMISS_NOTIFICATION, dismiss_copy_data(id));
}

}  // namespace vm
