#pragma once
// What the listener and the poll need of Windows' notification listener: the real source
// wraps UserNotificationListener; tests script a fake.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "notifications/notification_records.h"

namespace vm {

// One toast as Windows reports it, each field absent when it could not be read.
struct SourceToast {
    std::optional<std::uint32_t> id;
    bool has_app_info = false;
    bool has_display_info = false;
    std::optional<std::string> display_name;
    std::optional<std::string> app_id;
    std::vector<std::string> texts;  // the toast's text elements as given
    std::optional<std::int64_t> created;
    // The app's logo decoded to 48 x 48 BGRA, asked only when the icon is not cached.
    std::function<std::optional<std::vector<std::uint8_t>>()> logo;
};

// One answer of the notification list: what was read, and whether stepping through it failed
// part way (the poll goes on with what was read).
struct SourceList {
    std::vector<SourceToast> toasts;
};

class NotificationListener {
public:
    virtual ~NotificationListener() = default;
    // 1 allowed, other values as Windows answers.
    virtual Result<int> access_status() = 0;
    virtual Result<int> request_access() = 0;
    // The change event calls on_change from any thread; false when the subscription failed.
    virtual bool subscribe(std::function<void()> on_change) = 0;
    virtual void unsubscribe() = 0;
    virtual Status remove_notification(std::uint32_t id) = 0;
    virtual Status clear_notifications() = 0;
    virtual Result<SourceList> toasts() = 0;
};

class NotificationSource {
public:
    virtual ~NotificationSource() = default;
    // UserNotificationListener.Current; an error when the class or the object is unavailable.
    virtual Result<std::unique_ptr<NotificationListener>> current() = 0;
};

// The real source over Windows' notification listener.
std::shared_ptr<NotificationSource> windows_notification_source();

}  // namespace vm
