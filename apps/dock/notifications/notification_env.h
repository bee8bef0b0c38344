#pragma once
// What the notification services take from the world, in one place so that tests can point it
// elsewhere: the source, the clocks and waits, the island's process, and the shell lookups.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "notifications/notification_records.h"
#include "notifications/notification_source.h"

namespace vm {

struct NotificationEnv {
    std::shared_ptr<NotificationSource> source;
    std::function<std::uint64_t()> uptime_ms;                      // the system's tick count
    std::function<void(std::chrono::nanoseconds)> wait;           // the listener's waits
    std::function<NotificationClock::time_point()> now;            // glow instants
    std::function<void(std::chrono::milliseconds)> sleep;          // the short-lived threads
    std::function<DWORD()> island_pid;                             // the island the supervisor runs
    std::function<bool()> focus_active;
    std::function<bool()> system_quiet;                            // shell state and quiet hours
    std::function<std::optional<std::string>(const std::string&)> link_target;
    std::function<std::optional<std::string>(const std::string&)> known_folder;  // by GUID text
    std::function<std::shared_ptr<const NotificationIcon>(const std::string&)> shell_icon;
    std::function<bool(const std::string&)> shell_item_exists;
    std::function<void(const std::string&)> open_app;  // empty: a thread opens it with the shell
};

// The environment in force; every member set (the real one unless replaced).
const NotificationEnv& notification_env();
// Replaces members that are set in `env`; the others stay real. Not while a listener runs.
void set_notification_env(NotificationEnv env);
void reset_notification_env();

}  // namespace vm
