#pragma once
// The listener thread and its two flags (apply_notification_settings is a dock service).
namespace vm {
void notification_listener() noexcept;
bool listener_enabled();
bool listener_running();
}  // namespace vm
