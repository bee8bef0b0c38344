#pragma once
// Notifications relayed by the dock, and the quiet-hours state that silences them.
#include <windows.h>

#include <cstdint>
#include <string>

BOOL HandleNotificationCopyData(const COPYDATASTRUCT* data);
bool ShouldGlowNotification(const std::wstring& appName, double now);
bool PostNotificationOpen(std::uint32_t id);
