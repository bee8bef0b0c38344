#pragma once
// The lyrics cache: the 30 most recently used results in memory and one file per result in
// the folder "lyrics" of the island's data folder. Only the lyrics thread uses it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/lyrics_cache_format.h"

struct LyricsCacheCounts {
    std::int32_t count = 0;
    std::int64_t bytes = 0;
    bool valid = false;  // a pruning pass has counted the folder
};

struct LyricsFileRead {
    LyricsFileVerdict verdict = LyricsFileVerdict::CannotOpen;
    LyricsCacheEntry entry;
    std::uint64_t size = 0;
};

inline constexpr std::size_t kLyricsMemoryEntries = 30;

class LyricsCache {
public:
    // The folder is dataDir + "\lyrics"; an empty dataDir, or one of 260 characters or more,
    // leaves only the memory list. With `publish` every change of the counts goes to the menu.
    LyricsCache(const std::wstring& dataDir, bool publish);
    // The island's own cache, its folder found on first use.
    static LyricsCache& Process();

    std::wstring LyricsCacheDir(bool create) const;
    std::optional<LyricsCacheEntry> FindLyricsInMemory(const LyricsRequestKey& key, std::int64_t now, bool cacheOn);
    std::optional<LyricsCacheEntry> FindLyricsOnDisk(const LyricsRequestKey& key, std::int64_t now);
    void RememberLyrics(const LyricsCacheEntry& entry);
    void SaveLyricsCacheFile(const LyricsCacheEntry& entry, const std::wstring& title, const std::wstring& artist);
    LyricsFileRead ReadLyricsCacheFile(const std::wstring& path, std::int64_t now) const;
    // `steadyNow` is seconds since start, `now` Unix seconds.
    void PruneLyricsCache(bool cacheOn, std::int64_t capBytes, double steadyNow, std::int64_t now);
    void ClearLyricsCache();

    LyricsCacheCounts Counts() const { return counts_; }
    const std::vector<LyricsCacheEntry>& Memory() const { return memory_; }

private:
    void Touch(std::uint64_t lkeyHash, std::uint64_t fkeyHash) const;
    void DeleteCounted(const std::wstring& path, std::uint64_t size);
    void Publish() const;

    std::wstring folder_;
    bool publish_ = false;
    std::vector<LyricsCacheEntry> memory_;  // least recently used first
    LyricsCacheCounts counts_;
    bool prunedOnce_ = false, dirty_ = false;
    double lastPruneAt_ = -1e300;
    std::int64_t lastCap_ = 0;
};

// Unix seconds of the system clock.
std::int64_t UnixTimeNow();
