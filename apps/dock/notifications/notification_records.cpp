// The centre, the request queue and the listener's wake-up.
#include "notifications/notification_records.h"

#include <condition_variable>

#include "bar/dock_slots.h"
#include "runtime/dock_messages.h"

namespace vm {

// The cell is built on the first call, which C++ makes thread-safe for function-local statics. The
// reference comes back unlocked, so each caller takes the cell's lock before touching the centre.
CenterCell& notification_center() {
    static CenterCell cell;
    return cell;
}

NotificationOptions& notification_options() {
    static NotificationOptions options;
    return options;
}

std::atomic<bool>& banner_hiding_wanted() {
    static std::atomic<bool> wanted{false};
    return wanted;
}

NotificationRequestQueue& notification_requests() {
    static NotificationRequestQueue queue;
    return queue;
}

void queue_notification_request(NotificationRequest request) {
    auto& q = notification_requests();
    std::lock_guard guard(q.lock);
    q.requests.push_back(request);
}

std::vector<NotificationRequest> take_notification_requests() {
    auto& q = notification_requests();
    std::lock_guard guard(q.lock);
    // Copying and clearing happen under one hold of the lock, so a request queued meanwhile waits
    // for the next take instead of being lost. Order is kept, oldest first.
    std::vector<NotificationRequest> out(q.requests.begin(), q.requests.end());
    q.requests.clear();
    return out;
}

std::uint32_t clamp_display_seconds(std::uint32_t seconds) {
    // So 0 and 3 give 3, 4 stays 4 and 20 gives 15.
    if (seconds < 4) return 3;
    if (seconds > 15) return 15;
    return seconds;
}

namespace {

struct ListenerWake {
    std::mutex lock;
    std::condition_variable cv;
    bool woken = false;
};

ListenerWake& listener_wake() {
    static ListenerWake wake;
    return wake;
}

}  // namespace

void wake_notification_listener() {
    auto& w = listener_wake();
    std::lock_guard guard(w.lock);
    // The flag is set under the lock the waiter holds while testing it, so a wake cannot slip in
    // between that test and the sleep.
    w.woken = true;
    w.cv.notify_all();
}

bool wait_notification_listener(std::uint64_t seconds, std::uint32_t nanoseconds) {
    auto& w = listener_wake();
    const auto start = std::chrono::steady_clock::now();
    const auto wanted = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
    std::unique_lock guard(w.lock);
    for (;;) {
        // A wake sent before the wait began ends it at once. The loop also absorbs spurious
        // wake-ups, since only the flag or the elapsed time leaves it.
        if (w.woken) break;
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent >= wanted) break;
        // Whole milliseconds, rounded up, so a short remainder never spins.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(wanted - spent);
        w.cv.wait_for(guard, left);
    }
    const bool woken = w.woken;
    // Clearing the flag uses up the wake, so several wakes before one wait count as one.
    w.woken = false;
    return woken;
}

void post_notifications_changed() {
    if (HWND window = notification_options().notify_window.load())
        PostMessageW(window, WM_NOTIFICATIONS_CHANGED, 0, 0);
}

void set_notification_access(NotificationAccess access) {
    bool changed = false;
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        changed = c.center.access != access;
        c.center.access = access;
    }
    // Posted after the lock is released and only on a real change, so repeating the same access
    // value sends no messages.
    if (changed) post_notifications_changed();
}

std::size_t unseen_notification_count() {
    auto& c = notification_center();
    std::lock_guard guard(c.lock);
    return c.center.unseen.size();
}

bool notifications_glowing(NotificationClock::time_point now) {
    if (!notification_options().dock_flash.load()) return false;
    auto& c = notification_center();
    std::lock_guard guard(c.lock);
    for (const auto& entry : c.center.glow) {
        // An entry stamped later than the caller's now counts as fresh; its negative age would
        // turn into a huge number in the unsigned casts below.
        if (entry.added > now) return true;
        auto age = now - entry.added;
        // The age is split into whole seconds and the rest: 1.25 s becomes 1 and 250000000.
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(age);
        auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(age - secs);
        if (arrived_recently(static_cast<std::uint64_t>(secs.count()), static_cast<std::uint32_t>(nanos.count())))
            return true;
    }
    return false;
}

}  // namespace vm
