#pragma once
// Window icons per process, at most 32, the least recently used going first. An entry counts
// only for the same image path and size, so a reused process id never shows the old program's
// icon (pure: no windows.h; the caller holds ProcessIconCacheMutex).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "state/live_state.h"

struct ProcessIconCacheEntry {
    std::uint32_t processId = 0;
    std::wstring imagePath;
    SharedPixels icon;
    std::uint64_t useStamp = 0;
};

class ProcessIconCacheMap {
public:
    static constexpr std::size_t kCapacity = 32;
    // The cached icon when the entry matches path and size; marks it used.
    SharedPixels Find(std::uint32_t processId, const std::wstring& imagePath, std::uint32_t size);
    // Inserts or replaces; removes the least recently used entry beyond the capacity.
    void Insert(std::uint32_t processId, const std::wstring& imagePath, SharedPixels icon);
    std::size_t Size() const { return entries_.size(); }
    bool Holds(std::uint32_t processId) const { return entries_.count(processId) != 0; }
    void Clear() { entries_.clear(); }

private:
    std::map<std::uint32_t, ProcessIconCacheEntry> entries_;
    std::uint64_t useCounter_ = 0;
};

extern std::mutex ProcessIconCacheMutex;
ProcessIconCacheMap& ProcessIconCache();
