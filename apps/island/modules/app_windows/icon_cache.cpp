/*
 * Keeps drawn icons in one map shared by the whole program. Each hit or insert takes the next
 * value of a rising counter, so the lowest stamp marks the entry to drop.
 */
#include "app_windows/icon_cache.h"

#include "state/island_shared.h"

std::mutex ProcessIconCacheMutex;

ProcessIconCacheMap& ProcessIconCache() {
    static ProcessIconCacheMap cache;
    return cache;
}

SharedPixels ProcessIconCacheMap::Find(std::uint32_t processId, const std::wstring& imagePath, std::uint32_t size) {
    auto it = entries_.find(processId);
    if (it == entries_.end()) return nullptr;
    ProcessIconCacheEntry& e = it->second;
    // A mismatched entry stays until Insert overwrites it. Each process has one entry, so asking
    // for another size replaces the first.
    if (e.imagePath != imagePath || !e.icon || e.icon->width != size) return nullptr;
    e.useStamp = ++useCounter_;
    return e.icon;
}

void ProcessIconCacheMap::Insert(std::uint32_t processId, const std::wstring& imagePath, SharedPixels icon) {
    entries_[processId] = {processId, imagePath, std::move(icon), ++useCounter_};
    if (entries_.size() <= kCapacity) return;
    // The new entry holds the highest stamp, so this scan cannot choose it.
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.useStamp < oldest->second.useStamp) oldest = it;
    }
    entries_.erase(oldest);
}
