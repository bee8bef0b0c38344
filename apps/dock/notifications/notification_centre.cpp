// The poll of the Windows notification list and the centre's operations on the UI thread.
#include "notifications/notification_centre.h"

#include <algorithm>
#include <cctype>

#include "base/detached_thread.h"
#include "base/text.h"
#include "base/text_cut.h"
#include "base/win.h"
#include "notifications/banner_hiding.h"
#include "notifications/island_forward.h"
#include "notifications/notification_env.h"
#include "runtime/dock_services.h"
#include "runtime/diag.h"
#include "shell/shell_open.h"

namespace vm {

namespace {

// Compares the toasts Windows reports with the records already known, builds records for the new
// ones and publishes a sorted list into the shared centre. The known map and the icon cache belong
// to the poll's caller; the list and the dismissed, unseen and glow entries are shared with the UI
// operations and touched under the centre's lock. Redraw posts and island messages go out after
// that lock is released. A dismissal removes the record at once but keeps its id, so later polls
// hold it back until Windows stops reporting it.
constexpr std::string_view kAppsFolder = "shell:AppsFolder\\";
constexpr auto kGlowKept = std::chrono::seconds(10);

bool blank(const std::string& text) {
    for (char32_t cp : decode_utf8(text))
        if (!is_white_space(cp)) return false;
    return true;
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects the form without braces: groups of 8, 4, 4, 4 and 12 hex digits, which puts the dashes
// at 8, 13, 18 and 23.
bool is_guid_text(std::string_view s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !is_hex(s[i])) return false;
    }
    return true;
}

// Sources begin with the app id's own shell name, so two apps that share a display name still
// differ. Without app ids both lists are empty and the name alone decides.
bool same_sender(const Notification& a, const Notification& b) {
    return a.app_name == b.app_name && a.sources == b.sources;
}

}  // namespace

// Trims decoded code points, not bytes, so white space of several bytes is found too. Each break
// becomes its own space: "a\r\nb" keeps two spaces between the letters, while "\r\nHi\n" becomes
// "Hi".
std::string clean_notification_text(const std::string& text) {
    std::string spaced = text;
    for (char& c : spaced)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    std::u32string cps = decode_utf8(spaced);
    std::size_t b = 0, e = cps.size();
    while (b < e && is_white_space(cps[b])) ++b;
    while (e > b && is_white_space(cps[e - 1])) --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i) append_utf8(out, cps[i]);
    return out;
}

std::optional<KnownFolderAppId> split_known_folder_app_id(const std::string& app_id) {
    if (app_id.empty() || app_id[0] != '{') return std::nullopt;
    std::size_t end = app_id.find("}\\", 1);
    if (end == std::string::npos) return std::nullopt;
    // In a well-formed id the closing brace is at index 37: the folder is characters 1 to 36, and
    // the rest starts at 39, past the brace and the backslash.
    std::string folder = app_id.substr(1, end - 1);
    if (!is_guid_text(folder)) return std::nullopt;
    return KnownFolderAppId{folder, app_id.substr(end + 2)};
}

std::vector<std::string> notification_sources(const std::string& app_id) {
    std::vector<std::string> out;
    if (app_id.empty()) return out;
    const std::string parsing = std::string(kAppsFolder) + app_id;
    // Added without a check that the shell knows it, and first in the list; build_notification
    // tells it from the executables by its "shell:" prefix.
    out.push_back(parsing);
    const auto& env = notification_env();
    if (auto target = env.link_target(parsing)) push_exe_candidate(out, *target);
    if (auto split = split_known_folder_app_id(app_id))
        if (auto folder = env.known_folder(split->folder_id)) push_exe_candidate(out, *folder + "\\" + split->rest);
    // An id that is itself a drive path, such as C:\Tools\a.exe, is a candidate as it stands.
    if (app_id.size() > 3 && app_id[1] == ':') push_exe_candidate(out, app_id);
    return out;
}

Notification build_notification(const SourceToast& toast, IconCache& icon_cache) {
    Notification n;
    const std::string fallback = notifications_fallback_text();
    // Stays in place when the toast has no app info, no display info or a blank name. It then also
    // serves as the title of a toast without texts and as the icon key of one without an app id.
    n.app_name = fallback;
    if (toast.has_app_info) {
        if (toast.has_display_info && toast.display_name && !blank(*toast.display_name))
            n.app_name = cut_for_line_utf8(*toast.display_name);
        n.app_id = toast.app_id.value_or("");
    }
    std::vector<std::string> texts;
    for (const auto& t : toast.texts)
        if (auto c = clean_notification_text(t); !c.empty()) texts.push_back(std::move(c));
    // The toast's texts are the sender's: each is cut once here, the title as a line, the body
    // (every further text) at a longer bound; the panel, the flash and the island see only this.
    if (texts.empty()) {
        n.title = n.app_name;
    } else {
        n.title = cut_for_line_utf8(texts[0]);
        std::string body;
        // Joining stops once the body holds 4 * 1000 = 4000 bytes. A UTF-8 character takes at most
        // four, so that is at least 1000 characters for the cut below. The last text is appended
        // whole, so the body may overshoot before it is cut.
        for (std::size_t i = 1; i < texts.size() && body.size() < 4 * kNotificationBodyMostUnits; ++i) {
            if (i > 1) body += ' ';
            body += texts[i];
        }
        n.body = cut_for_line_utf8(body, kNotificationBodyMostUnits);
    }
    n.created = toast.created.value_or(0);
    n.sources = notification_sources(n.app_id);

    const std::string key = n.app_id.empty() ? n.app_name : n.app_id;
    if (auto hit = icon_cache.find(key); hit != icon_cache.end()) {
        n.icon = hit->second;
    } else {
        std::shared_ptr<const NotificationIcon> icon;
        // The toast's own logo comes first, but only at exactly 48 * 48 * 4 = 9216 bytes; other
        // sizes fall through to the shell's icons.
        if (toast.has_display_info && toast.logo)
            if (auto pixels = toast.logo(); pixels && pixels->size() == 48u * 48u * 4u)
                icon = share_logo_image(std::move(*pixels));
        if (!icon && !n.app_id.empty()) icon = notification_icon(std::string(kAppsFolder) + n.app_id);
        // The first source with a usable icon wins. The "shell:" entry is passed over because that
        // name was already tried above.
        for (const auto& s : n.sources) {
            if (icon) break;
            if (s.rfind("shell:", 0) == 0) continue;
            icon = notification_icon(s);
        }
        // A search that found nothing is stored as null too, so the next toast of this sender does
        // not repeat the shell lookups.
        icon_cache[key] = icon;
        n.icon = icon;
    }
    n.id = toast.id.value_or(0);
    return n;
}

std::shared_ptr<const NotificationIcon> notification_icon(const std::string& parsing_name) {
    auto icon = notification_env().shell_icon(parsing_name);
    if (!icon) return nullptr;
    if (icon->width < 1 || icon->width > 256 || icon->height < 1 || icon->height > 256) return nullptr;
    // The byte count must match the stated size, 9216 for 48 by 48; this also keeps the loop below
    // on whole pixels.
    if (icon->pixels.size() != std::size_t(icon->width) * icon->height * 4) return nullptr;
    // Looks at the last byte of each pixel: one that is not zero is enough, and a picture with
    // zeros there throughout counts as no icon.
    for (std::size_t i = 3; i < icon->pixels.size(); i += 4)
        if (icon->pixels[i] != 0) return icon;
    return nullptr;
}

// The id breaks ties, so toasts of the same instant, or without a time and therefore at 0, keep
// the same order from poll to poll.
void sort_newest_first(std::vector<Notification>& list) {
    std::sort(list.begin(), list.end(), [](const Notification& a, const Notification& b) {
        if (a.created != b.created) return a.created > b.created;
        return a.id > b.id;
    });
}

bool notifications_quiet() {
    if (get_env(L"VELMORAN_TEST_GLOW_ANYWAY")) return false;
    const auto& env = notification_env();
    if (env.focus_active()) return true;
    return env.system_quiet();
}

Status poll_notifications(NotificationListener& listener, KnownNotifications& known, IconCache& icon_cache,
                          bool first_poll) {
    auto answer = listener.toasts();
    // Leaves before anything is touched: a failed read must not pass for an empty list, which
    // would drop all known records.
    if (!answer.ok()) return answer.error();

    std::set<std::uint32_t> current;
    std::vector<Notification> fresh;
    for (const SourceToast& toast : answer.value().toasts) {
        if (!toast.id) continue;
        const std::uint32_t id = *toast.id;
        current.insert(id);
        // While an id stays known its record is not rebuilt, and an id that occurs twice in one
        // answer is taken once.
        if (known.count(id)) continue;
        Notification record = build_notification(toast, icon_cache);
        if (!first_poll && banner_hiding_wanted().load() && banner_hiding_active()) hide_new_app_banners(record.app_id);
        // The copy must come before the move on the next line, which gives the record's contents
        // away.
        known[id] = record;
        fresh.push_back(std::move(record));
    }
    std::size_t removed = 0;
    for (auto it = known.begin(); it != known.end();) {
        if (!current.count(it->first)) {
            it = known.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Known also holds dismissed records, so their disappearance from Windows counts as a change
    // and lets the dismissed ids be pruned below.
    if (fresh.empty() && removed == 0) return Ok{};

    std::vector<Notification> full;
    full.reserve(known.size());
    for (const auto& [id, record] : known) full.push_back(record);
    sort_newest_first(full);

    std::vector<Notification> to_island;
    bool glow_added = false;
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        NotificationCenter& center = c.center;
        // Ids that Windows no longer reports are forgotten first; those left filter the new list.
        // Without this, a dismissed toast would return to the dock while its removal is still
        // pending.
        std::erase_if(center.dismissed, [&](std::uint32_t id) { return !current.count(id); });
        std::erase_if(full, [&](const Notification& n) { return center.dismissed.count(n.id) != 0; });
        std::erase_if(center.unseen, [&](std::uint32_t id) { return !current.count(id); });
        // Toasts found by the first poll were there before the listener: they are listed, but not
        // marked unseen, flashed or sent to the island.
        if (!first_poll) {
            const bool quiet = notifications_quiet();
            const auto now = notification_env().now();
            std::erase_if(center.glow, [&](const GlowEntry& g) { return now - g.added >= kGlowKept; });
            for (const Notification& n : fresh) {
                if (center.dismissed.count(n.id)) continue;
                center.unseen.insert(n.id);
                to_island.push_back(n);
                // A sender that already has a glow entry gets no second one, and its instant is
                // not renewed: after toasts at 0 s and 8 s the entry still dates from 0 s. The
                // second toast goes to the island all the same.
                bool glowing = std::any_of(center.glow.begin(), center.glow.end(),
                                           [&](const GlowEntry& g) { return same_sender(g.record, n); });
                if (!glowing && notification_options().dock_flash.load() && !quiet) {
                    center.glow.push_back(GlowEntry{n, now});
                    glow_added = true;
                }
            }
        }
        center.list = std::move(full);
    }
    post_notifications_changed();
    if (glow_added) {
        // The dock redraws once the flash is over. The wait is taken now, by value: the thread
        // may outlive a change of the environment.
        if (!start_detached_thread([sleep = notification_env().sleep] {
                sleep(std::chrono::milliseconds(1500));
                post_notifications_changed();
            }))
            write_stderr_line("velmoran: could not start the redraw after the notification flash");
    }
    // Oldest first, the reverse of the list, so the newest notification reaches the island last.
    std::stable_sort(to_island.begin(), to_island.end(),
                     [](const Notification& a, const Notification& b) { return a.created < b.created; });
    for (const Notification& n : to_island) send_island_notification(n);
    return Ok{};
}

bool notifications_glowing_now() { return notifications_glowing(notification_env().now()); }

void dismiss_notification(std::uint32_t id) {
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        c.center.dismissed.insert(id);
        c.center.unseen.erase(id);
        std::erase_if(c.center.list, [&](const Notification& n) { return n.id == id; });
    }
    send_island_dismiss(id);
    // Queued before the wake, so the woken listener finds it. The removal from Windows runs on the
    // listener's thread; the dock's own list has already changed.
    queue_notification_request(NotificationRequest{NotificationRequest::Remove, id});
    wake_notification_listener();
    post_notifications_changed();
}

void mark_notifications_seen() {
    bool had = false;
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        had = !c.center.unseen.empty();
        c.center.unseen.clear();
    }
    if (had) post_notifications_changed();
}

void mark_app_notifications_seen(const std::string& app_id) {
    bool changed = false;
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        NotificationCenter& center = c.center;
        for (const Notification& n : center.list)
            if (notification_matches_app(n.app_name, n.sources, app_id) && center.unseen.erase(n.id)) changed = true;
        auto before = center.glow.size();
        // Glow entries carry their own copy of the record, so they are matched here even when the
        // notification has already left the list.
        std::erase_if(center.glow, [&](const GlowEntry& g) {
            return notification_matches_app(g.record.app_name, g.record.sources, app_id);
        });
        changed = changed || center.glow.size() != before;
    }
    if (changed) post_notifications_changed();
}

namespace {

void open_notification_app_worker(std::string target) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (auto s = shell_execute(L"open", target); !s.ok())
        write_stderr_line("velmoran: could not open the notification's app: " + s.error().text());
    // Only a successful initialisation may be balanced; after a failed one this would undo
    // somebody else's.
    if (SUCCEEDED(hr)) CoUninitialize();
}

}  // namespace

// False means that nothing was opened and the notification stays. True means that it was dismissed
// and an opening was attempted; the outcome is not waited for.
bool open_notification_app(std::uint32_t id) {
    std::string app_id;
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        auto it = std::find_if(c.center.list.begin(), c.center.list.end(),
                               [&](const Notification& n) { return n.id == id; });
        if (it == c.center.list.end()) return false;
        // Copied out so that the lock is free again before dismiss_notification takes it.
        app_id = it->app_id;
    }
    if (app_id.empty()) return false;
    const std::string target = std::string(kAppsFolder) + app_id;
    const auto& env = notification_env();
    // Tested before the dismissal, so a notification whose app the shell cannot find is not lost.
    if (!env.shell_item_exists(target)) return false;
    dismiss_notification(id);
    if (env.open_app) env.open_app(target);
    else if (!start_detached_thread([target] { open_notification_app_worker(target); }))
        write_stderr_line("velmoran: could not open the notification's app: no thread to open it");
    return true;
}

}  // namespace vm
