// The listener thread: access to Windows' notifications, the change event and the store
// watcher, the removal requests, banner hiding, and a poll at least every 30 s (1.5 s
// without the change event). apply_notification_settings starts and ends it.
#include <windows.h>

#include "base/detached_thread.h"
#include "base/win.h"
#include "notifications/banner_hiding.h"
#include "notifications/notification_centre.h"
#include "notifications/notification_env.h"
#include "notifications/notification_listener.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_services.h"

namespace vm {

namespace {

using namespace std::chrono_literals;

// g_enabled is the wish, set by the settings; g_running says that a listener thread exists or is
// being started. Whoever turns g_running from false to true starts the thread, which keeps it to
// one at a time.
std::atomic<bool> g_enabled{false};
std::atomic<bool> g_running{false};

constexpr std::uint64_t kGraceMs = 120'000;

void wait_for(std::chrono::nanoseconds d) { notification_env().wait(d); }

void start_listener_thread() {
    if (!start_detached_thread(notification_listener))
        g_running = false;  // no thread: the next settings change tries again
}

void watch_notification_store(std::wstring folder, std::shared_ptr<std::atomic<bool>> stop) noexcept {
    HANDLE change = FindFirstChangeNotificationW(
        folder.c_str(), FALSE,
        FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_FILE_NAME);
    if (change == INVALID_HANDLE_VALUE) return;
    // The flag named stop holds true for as long as the watcher is to run; the listener stores
    // false to end it. The one-second timeout below lets both flags be noticed even when no file
    // changes.
    while (stop->load() && g_enabled.load()) {
        if (WaitForSingleObject(change, 1000) != WAIT_OBJECT_0) continue;
        // Holds a burst of writes down to about eight wakes a second at most, instead of one for
        // each write.
        Sleep(120);
        wake_notification_listener();
        if (!FindNextChangeNotification(change)) break;
    }
    FindCloseChangeNotification(change);
}

void start_store_watcher(const std::shared_ptr<std::atomic<bool>>& stop) {
    auto local = get_env(L"LOCALAPPDATA");
    if (!local) return;
    std::wstring folder = *local + L"\\Microsoft\\Windows\\Notifications";
    DWORD attrs = GetFileAttributesW(folder.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
    // Without the watcher the listener still polls.
    (void)start_detached_thread([folder, stop] { watch_notification_store(folder, stop); });
}

// Asks for access; true when granted.
bool obtain_access(NotificationListener& listener) {
    // Access is requested only when it is not already granted, which is 1. A failed request is
    // recorded as 3 and any other answer as 2, so the two stay distinguishable.
    auto status = listener.access_status();
    if (status.ok() && status.value() == 1) return true;
    auto answer = listener.request_access();
    if (!answer.ok()) {
        set_notification_access(3);
        return false;
    }
    if (answer.value() == 1) return true;
    set_notification_access(2);
    return false;
}

// Runs ahead of the poll in each round, so the poll asks for the list after the removals. Results
// are ignored: if a single removal fails, its id in the dismissed set still keeps it off the dock.
void carry_out_requests(NotificationListener& listener) {
    for (const NotificationRequest& r : take_notification_requests()) {
        if (r.kind == NotificationRequest::ClearAll) (void)listener.clear_notifications();
        else (void)listener.remove_notification(r.id);
    }
}

}  // namespace

bool listener_enabled() { return g_enabled.load(); }
bool listener_running() { return g_running.load(); }

void notification_listener() noexcept {
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const auto& env = notification_env();
    const std::uint64_t up = env.uptime_ms();
    // Soon after a system start the listener holds back for what is left of 120 s, but at most 30
    // s: at 100 s of uptime it waits 20 s, at 10 s it waits 30 s.
    if (up < kGraceMs) wait_for(std::chrono::milliseconds(std::min<std::uint64_t>(kGraceMs - up, 30'000)));

    // These outlive the listener object made in each round, so connecting again after a failed
    // poll does not announce old toasts as new.
    KnownNotifications known;
    IconCache icons;
    bool first_poll = true;
    while (g_enabled.load()) {
        auto current = env.source->current();
        if (!current.ok()) {
            set_notification_access(3);
            wait_for(10s);
            continue;
        }
        std::unique_ptr<NotificationListener> listener = std::move(current.value());
        if (!obtain_access(*listener)) {
            wait_for(10s);
            continue;
        }
        set_notification_access(1);
        // Each round gets its own flag. The previous watcher may need about a second to notice its
        // end and holds a share of the old flag; a reused one set back to true would keep it
        // running.
        auto stop = std::make_shared<std::atomic<bool>>(true);
        start_store_watcher(stop);
        const bool subscribed = listener->subscribe([] { wake_notification_listener(); });
        // Tracks what this round has applied, so hiding is changed only when the wish differs and
        // is undone below only if it was on.
        bool hidden = false;
        if (g_enabled.load()) {
            do {
                if (banner_hiding_wanted().load() != hidden) {
                    hidden = banner_hiding_wanted().load();
                    apply_banner_hiding(hidden);
                }
                carry_out_requests(*listener);
                if (!poll_notifications(*listener, known, icons, first_poll).ok()) break;
                wait_for(subscribed ? std::chrono::nanoseconds(30s) : std::chrono::nanoseconds(1500ms));
                // Reached only after a successful poll: if the very first one fails, the next
                // still treats the toasts it finds as old.
                first_poll = false;
            } while (g_enabled.load());
        }
        if (hidden) apply_banner_hiding(false);
        stop->store(false);
        if (subscribed) listener->unsubscribe();
        if (g_enabled.load()) wait_for(3s);
    }

    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        c.center.list.clear();
        c.center.glow.clear();
        c.center.unseen.clear();
        c.center.dismissed.clear();
        c.center.access = 0;
    }
    // Must come before the last look at g_enabled. A settings change then either sees false here
    // and starts a thread itself, or has set g_enabled in time for that look; the exchange lets
    // only one of them win.
    g_running = false;
    post_notifications_changed();
    if (SUCCEEDED(com)) CoUninitialize();
    // A re-enabling that raced with this ending is never lost, and never makes two threads.
    if (g_enabled.load() && !g_running.exchange(true)) start_listener_thread();
}

void apply_notification_settings(const Config& config, HWND window) {
    const bool listen = !is_side_mode() && (config.systemTray.notifications || config.islandNotifications);
    auto& o = notification_options();
    o.notify_window = window;
    o.forward_to_island = config.islandNotifications && config.islandEnabled;
    o.show_contents = config.notificationContents;
    o.respect_focus = config.notificationFocus;
    o.display_seconds = clamp_display_seconds(config.notificationSeconds);
    o.dock_flash = config.dockNotificationFlash;

    if (config.islandNotifications && listen && config.hideWindowsBanners) {
        // Switching on only records the wish, which the listener loop carries out. Switching off
        // is done here at once, and only if hiding was wanted before.
        bool was = banner_hiding_wanted().exchange(config.islandEnabled);
        if (was && !config.islandEnabled) apply_banner_hiding(false);
    } else {
        if (banner_hiding_wanted().exchange(false)) apply_banner_hiding(false);
    }
    // Set before a thread is started, since the listener's loop ends as soon as it reads false.
    g_enabled = listen;
    if (!listen) {
        // Cuts the listener's wait short, which can be 30 s, so that it sees the change and ends.
        wake_notification_listener();
        return;
    }
    if (!g_running.exchange(true)) start_listener_thread();
}

}  // namespace vm
