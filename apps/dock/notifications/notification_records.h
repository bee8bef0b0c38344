#pragma once
// The dock's notification records and the small signals between the UI thread and the
// listener thread. One set per dock process.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bar/item_identity.h"

namespace vm {

struct Notification {
    std::string app_name;
    std::string app_id;
    std::string title;
    std::string body;
    std::vector<std::string> sources;
    std::int64_t created = 0;  // 100-ns intervals since 1601, 0 when unknown
    std::shared_ptr<const NotificationIcon> icon;
    std::uint32_t id = 0;
};

using NotificationClock = std::chrono::steady_clock;

struct GlowEntry {
    Notification record;
    NotificationClock::time_point added;
};

// 0 off, 1 allowed, 2 denied, 3 unavailable.
using NotificationAccess = std::uint8_t;

struct NotificationCenter {
    std::vector<Notification> list;  // newest first
    std::vector<GlowEntry> glow;
    std::set<std::uint32_t> unseen;
    std::set<std::uint32_t> dismissed;
    NotificationAccess access = 0;
};

// The centre and its lock.
struct CenterCell {
    std::mutex lock;
    NotificationCenter center;
};
CenterCell& notification_center();

struct NotificationOptions {
    std::atomic<HWND> notify_window{nullptr};
    std::atomic<bool> forward_to_island{false};
    std::atomic<bool> show_contents{true};
    std::atomic<bool> respect_focus{true};
    std::atomic<std::uint32_t> display_seconds{5};
    std::atomic<bool> dock_flash{true};
};
NotificationOptions& notification_options();

std::atomic<bool>& banner_hiding_wanted();

struct NotificationRequest {
    enum Kind : std::uint8_t { Remove = 0, ClearAll = 1 };
    std::uint8_t kind = Remove;
    std::uint32_t id = 0;
};

struct NotificationRequestQueue {
    std::mutex lock;
    std::deque<NotificationRequest> requests;
};
NotificationRequestQueue& notification_requests();
void queue_notification_request(NotificationRequest request);
std::vector<NotificationRequest> take_notification_requests();

// notificationSeconds kept within 3..15 (below 4 gives 3).
std::uint32_t clamp_display_seconds(std::uint32_t seconds);

void wake_notification_listener();
// Waits at most that long; true when a wake ended it.
bool wait_notification_listener(std::uint64_t seconds, std::uint32_t nanoseconds);

void set_notification_access(NotificationAccess access);
// Posts WM_NOTIFICATIONS_CHANGED to the recorded window, if any.
void post_notifications_changed();

// Readers of the dock core, each under the centre lock.
std::size_t unseen_notification_count();
// Whether a glow entry younger than 1.4 s exists while the dock flash is on.
bool notifications_glowing(NotificationClock::time_point now);

}  // namespace vm
