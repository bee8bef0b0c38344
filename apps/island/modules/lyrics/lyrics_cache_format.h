#pragma once
// The lyrics cache's keys, its "VTLLC 1" file text and the rules on its entries (pure: no
// windows.h).
#include <cstdint>
#include <string>
#include <vector>

#include "state/live_state.h"

struct LyricsRequestKey {
    std::wstring lkey;  // artist|title, normalised: the loose key
    std::wstring fkey;  // lkey|album|seconds: the full key
    std::int32_t durationSeconds = 0;
    std::uint64_t lkeyHash = 0, fkeyHash = 0;
};

inline constexpr std::int32_t kLyricsFound = 0;
inline constexpr std::int32_t kLyricsNotFound = 1;

struct LyricsCacheEntry {
    std::int32_t status = kLyricsFound;
    bool synced = false;
    std::int64_t saved = 0;  // Unix seconds of the fetch
    std::int32_t dur = 0;
    std::wstring lkey, fkey;
    std::uint64_t lkeyHash = 0, fkeyHash = 0;
    std::vector<LyricsLine> lines;
};

// What reading a cache file gave.
enum class LyricsFileVerdict { Hit = 0, CannotOpen = 1, Invalid = 2, Expired = 3 };

inline constexpr std::int64_t kLyricsMaxAgeSeconds = 7776000;  // 90 days
inline constexpr std::int64_t kLyricsFutureSlackSeconds = 86400;
inline constexpr std::uint64_t kLyricsFileMaxBytes = 1048576;

// White space and "|" separate; runs of them become one space, none at either end; lower case.
std::wstring NormalizeLyricsKey(const std::wstring& text);
std::uint64_t Fnv1a64Utf8(const std::wstring& text);
LyricsRequestKey MakeLyricsRequestKey(const std::wstring& title, const std::wstring& artist,
                                      const std::wstring& album, std::int32_t durationSeconds);
std::wstring LyricsCacheFileName(std::uint64_t lkeyHash, std::uint64_t fkeyHash);
// "%016llx-*.lrc": every file of one loose key.
std::wstring LyricsCandidatePattern(std::uint64_t lkeyHash);

bool LyricsSavedTimeValid(std::int64_t saved, std::int64_t now);
// Either unknown, or at most 3 s apart.
bool LyricsDurationsCompatible(std::int32_t entryDur, std::int32_t keyDur);
// Of compatible durations: 0 when either is unknown, else their distance.
std::int32_t LyricsDurationScore(std::int32_t entryDur, std::int32_t keyDur);

// No CR, every LF a space.
std::wstring OneLine(const std::wstring& text);
std::string FormatLyricsCacheFile(const LyricsCacheEntry& entry, const std::wstring& title, const std::wstring& artist);
// The verdict on a whole file's bytes (never CannotOpen); the entry only with Hit.
LyricsFileVerdict ParseLyricsCacheText(const std::string& bytes, std::int64_t now, LyricsCacheEntry& out);
// The pruner's look at a file's first bytes (at most 255): a found entry still in date.
bool LyricsHeaderKeepable(const std::string& head, std::int64_t now);
