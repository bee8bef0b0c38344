#pragma once
// The dock's copy of the Windows notification centre: the poll that keeps it current, the
// records it builds, and what the UI thread does with it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "notifications/notification_records.h"
#include "notifications/notification_source.h"

namespace vm {

using KnownNotifications = std::map<std::uint32_t, Notification>;
using IconCache = std::map<std::string, std::shared_ptr<const NotificationIcon>>;

Status poll_notifications(NotificationListener& listener, KnownNotifications& known, IconCache& icon_cache,
                          bool first_poll);

// A body shows on a few lines (160 characters on a panel card, two lines of a banner): past
// this many units nothing more of it is ever seen.
constexpr std::size_t kNotificationBodyMostUnits = 1000;
// The record of one toast; the id is the caller's. Its names and texts come cut (base/text_cut.h).
Notification build_notification(const SourceToast& toast, IconCache& icon_cache);
// A toast text element as the dock shows it: line breaks and tabs as spaces, trimmed.
std::string clean_notification_text(const std::string& text);
// The sender's names: its Apps-folder name, then executable candidates.
std::vector<std::string> notification_sources(const std::string& app_id);
// The known folder and the rest of an app id of the form "{GUID}\relative\path".
struct KnownFolderAppId {
    std::string folder_id;  // the 36 characters between the braces
    std::string rest;
};
std::optional<KnownFolderAppId> split_known_folder_app_id(const std::string& app_id);

// The quiet test of a changing poll.
bool notifications_quiet();

void dismiss_notification(std::uint32_t id);
void mark_notifications_seen();
// The shell's icon of a parsing name, when it is a usable picture.
std::shared_ptr<const NotificationIcon> notification_icon(const std::string& parsing_name);
// Sorts newest first: created descending, then id descending.
void sort_newest_first(std::vector<Notification>& list);

}  // namespace vm
