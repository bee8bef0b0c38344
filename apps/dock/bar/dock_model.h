/*
 * Holds the ordered lists as public data, with the edits that keep them consistent with each
 * other. Writing to a list directly skips those steps, such as dropping a newly pinned id from the
 * recents. The free functions at the end only forward to the methods.
 */
#pragma once
// The dock's item model: the four lists of app ids the visible slots are built from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

struct VisibleApp {
    std::string id;
    bool running = false;
    bool operator==(const VisibleApp&) const = default;
};

bool contains_id(const std::vector<std::string>& list, std::string_view id);

struct DockModel {
    std::vector<std::string> pinned;
    // Shown after the pins in this order; unpin inserts at the front.
    std::vector<std::string> unpinned_running;
    // Pinned and unpinned ids alike; it sets the running mark and decides whether unpin keeps an
    // app visible.
    std::vector<std::string> running;
    std::vector<std::string> recent;  // newest first, at most 3, never pinned

    static DockModel create(std::vector<std::string> pinned,
                            const std::vector<std::string>& recent);

    void pin_before(const std::string& id, const std::optional<std::string>& before);
    void add_recent(const std::string& id);
    void pin(const std::string& id);
    void unpin(const std::string& id);
    std::vector<VisibleApp> visible_apps() const;
};

inline void pin(DockModel& m, const std::string& id) { m.pin(id); }
inline void unpin(DockModel& m, const std::string& id) { m.unpin(id); }
inline void add_recent(DockModel& m, const std::string& id) { m.add_recent(id); }
inline void pin_before(DockModel& m, const std::string& id, const std::optional<std::string>& before) {
    m.pin_before(id, before);
}
inline std::vector<VisibleApp> visible_apps(const DockModel& m) { return m.visible_apps(); }

}  // namespace vm
