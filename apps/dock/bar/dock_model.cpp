/*
 * Edits the id lists behind the dock's app slots. Pinning takes an id out of the unpinned running
 * and recent lists before it joins the pins, and unpinning puts an app that still runs back among
 * the unpinned ones. The running list is only read here.
 */
#include "bar/dock_model.h"

#include <algorithm>

namespace vm {

namespace {

void remove_all(std::vector<std::string>& list, std::string_view id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

constexpr std::size_t kMaxRecent = 3;

}  // namespace

bool contains_id(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

DockModel DockModel::create(std::vector<std::string> pinned,
                            const std::vector<std::string>& recent) {
    DockModel m;
    // The pins go in first, because add_recent refuses an id that is already pinned.
    m.pinned = std::move(pinned);
    // Oldest first, so each later add_recent puts a newer one in front.
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) m.add_recent(*it);
    return m;
}

void DockModel::pin_before(const std::string& id, const std::optional<std::string>& before) {
    if (before && *before == id) return;
    remove_all(pinned, id);
    remove_all(unpinned_running, id);
    remove_all(recent, id);
    // Taken after the removals, which invalidate earlier iterators. A target that isn't pinned
    // leaves this at the end; with pins a, b, c, placing c before a gives c, a, b.
    auto at = pinned.end();
    if (before) at = std::find(pinned.begin(), pinned.end(), *before);
    pinned.insert(at, id);
}

void DockModel::add_recent(const std::string& id) {
    if (contains_id(pinned, id)) return;
    remove_all(recent, id);
    recent.insert(recent.begin(), id);
    // A fourth id pushes the oldest one off the end.
    if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
}

void DockModel::pin(const std::string& id) {
    if (contains_id(pinned, id)) return;
    remove_all(unpinned_running, id);
    remove_all(recent, id);
    pinned.push_back(id);
}

void DockModel::unpin(const std::string& id) {
    if (!contains_id(pinned, id)) return;
    remove_all(pinned, id);
    // An app that isn't running simply drops out of the visible apps.
    if (contains_id(running, id)) unpinned_running.insert(unpinned_running.begin(), id);
}

std::vector<VisibleApp> DockModel::visible_apps() const {
    std::vector<VisibleApp> out;
    out.reserve(pinned.size() + unpinned_running.size());
    for (const auto& id : pinned) out.push_back({id, contains_id(running, id)});
    for (const auto& id : unpinned_running) out.push_back({id, contains_id(running, id)});
    return out;
}

}  // namespace vm
