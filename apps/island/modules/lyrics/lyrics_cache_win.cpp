// The lyrics cache's files: listing, reading, touching, deleting and pruning under the
// island's data folder. Every file-system failure only means a miss or a file left alone.
#include <windows.h>

#include <algorithm>
#include <ctime>

#include "loop/island_files.h"
#include "state/island_shared.h"
#include "lyrics/lyrics_cache.h"
#include "web/http.h"

namespace {

constexpr wchar_t kLyricsFolderName[] = L"lyrics";
// Sharing everything, deletion included, means an open handle here does not stop others from
// reading, replacing or deleting the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool EndsWithNoCase(const std::wstring& name, const wchar_t* tail) {
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // tail.
    const size_t n = wcslen(tail);
    return name.size() >= n && _wcsicmp(name.c_str() + name.size() - n, tail) == 0;
}

std::uint64_t SizeOf(const WIN32_FIND_DATAW& d) {
    return (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

// Every non-directory entry of folder matching pattern, in listing order.
template <typename Visit>
bool ListFiles(const std::wstring& folder, const std::wstring& pattern, Visit visit) {
    WIN32_FIND_DATAW d{};
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &d);
    // A pattern that matches nothing also ends here, as FindFirstFileW reports that as a failure.
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        // In a do-while loop, continue still runs the condition, so the listing moves on past a
        // directory.
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!visit(d)) break;
    } while (FindNextFileW(find, &d));
    FindClose(find);
    return true;
}

// Owns one handle from CreateFileW and closes it at the end of its scope. Failure is
// INVALID_HANDLE_VALUE, not null, so every test compares with that. Copying is barred because two
// owners would close the same handle twice.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

// Returns the handle as a temporary built in place at the caller, which is why this works with a
// type that cannot be copied.
FileHandle OpenForReading(const std::wstring& path) {
    return FileHandle(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::int64_t UnixTimeNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

LyricsCache::LyricsCache(const std::wstring& dataDir, bool publish) : publish_(publish) {
    // An unusable data folder leaves folder_ empty, and the disk methods take that as the sign to
    // do nothing.
    if (!dataDir.empty() && dataDir.size() < MAX_PATH) folder_ = dataDir + L"\\" + kLyricsFolderName;
}

LyricsCache& LyricsCache::Process() {
    static LyricsCache cache(GetAppDataDir(), true);
    return cache;
}

std::wstring LyricsCache::LyricsCacheDir(bool create) const {
    if (create && !folder_.empty()) {
        // CreateDirectoryW makes one level only, so the data folder has to come before its
        // "lyrics" folder. The results are ignored: an existing folder also counts as a failure,
        // and a real one shows up when the file is written.
        CreateDirectoryW(folder_.substr(0, folder_.rfind(L'\\')).c_str(), nullptr);
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    return folder_;
}

void LyricsCache::Publish() const {
    if (!publish_) return;
    LyricsCacheStatsValue v;
    v.known = counts_.valid;
    v.songs = counts_.count;
    // The published size is unsigned, so a negative total would otherwise turn into an enormous
    // one.
    v.bytes = std::uint64_t(std::max<std::int64_t>(counts_.bytes, 0));
    PublishLyricsCacheStats(v);
}

// Marks a file as recently used by setting its last-write time, which PruneLyricsCache sorts by.
// The "saved" time inside the file stays as it was, so frequent use protects an entry from the
// size cap but not from the 90-day limit.
void LyricsCache::Touch(std::uint64_t lkeyHash, std::uint64_t fkeyHash) const {
    if (folder_.empty()) return;
    const std::wstring path = folder_ + L"\\" + LyricsCacheFileName(lkeyHash, fkeyHash);
    // OPEN_EXISTING matters: an entry that lives only in memory must not leave an empty file
    // behind. The right to write attributes is enough for SetFileTime.
    FileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SetFileTime(file.get(), nullptr, nullptr, &now);
}

// Adjusts the counts only when the file is really gone. They are held at zero because a file can
// be deleted before the first pruning pass has counted it.
void LyricsCache::DeleteCounted(const std::wstring& path, std::uint64_t size) {
    if (!DeleteFileW(path.c_str())) return;
    counts_.count = counts_.count <= 1 ? 0 : counts_.count - 1;
    counts_.bytes -= std::int64_t(size);
    if (counts_.bytes < 1) counts_.bytes = 0;
    Publish();
}

std::optional<LyricsCacheEntry> LyricsCache::FindLyricsInMemory(const LyricsRequestKey& key, std::int64_t now, bool cacheOn) {
    std::optional<size_t> exact, loose;
    std::int32_t looseScore = 0;
    // Runs from the most recently used entry backwards. An exact key ends the search at once,
    // while loose matches compete on duration distance, and the strict comparison lets the more
    // recent one win a tie. For a 200-second request, an entry of 199 seconds beats one of 202.
    for (size_t i = memory_.size(); i-- > 0;) {
        const LyricsCacheEntry& e = memory_[i];
        // Entries out of date are passed over, not removed; they leave when newer ones push them
        // out, when the same key is stored again or when the cache is cleared.
        if (!LyricsSavedTimeValid(e.saved, now)) continue;
        if (e.fkey == key.fkey) {
            exact = i;
            break;
        }
        if (e.lkey == key.lkey && LyricsDurationsCompatible(e.dur, key.durationSeconds)) {
            const std::int32_t score = LyricsDurationScore(e.dur, key.durationSeconds);
            if (!loose || score < looseScore) {
                loose = i;
                looseScore = score;
            }
        }
    }
    const std::optional<size_t> hit = exact ? exact : loose;
    if (!hit) return std::nullopt;
    LyricsCacheEntry entry = std::move(memory_[*hit]);
    // Moving the hit to the back keeps the list in order of use, which RememberLyrics relies on
    // when it drops from the front.
    memory_.erase(memory_.begin() + std::ptrdiff_t(*hit));
    memory_.push_back(entry);
    if (cacheOn) Touch(entry.lkeyHash, entry.fkeyHash);
    return entry;
}

LyricsFileRead LyricsCache::ReadLyricsCacheFile(const std::wstring& path, std::int64_t now) const {
    LyricsFileRead r;
    FileHandle file = OpenForReading(path);
    if (!file) return r;
    // From here the file exists, so every early return reports Invalid and the disk lookup will
    // delete it. CannotOpen, the default above, leaves it alone.
    r.verdict = LyricsFileVerdict::Invalid;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return r;
    // The size is recorded before the limits are checked, so that deleting an oversized file
    // subtracts its true size from the counts.
    r.size = size.QuadPart > 0 ? std::uint64_t(size.QuadPart) : 0;
    // The limit of 1 MiB also bounds the buffer allocated below and keeps the length within a
    // DWORD.
    if (size.QuadPart < 1 || std::uint64_t(size.QuadPart) > kLyricsFileMaxBytes) return r;
    std::string bytes(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()) return r;
    r.verdict = ParseLyricsCacheText(bytes, now, r.entry);
    return r;
}

std::optional<LyricsCacheEntry> LyricsCache::FindLyricsOnDisk(const LyricsRequestKey& key, std::int64_t now) {
    if (folder_.empty()) return std::nullopt;
    const std::wstring exactName = LyricsCacheFileName(key.lkeyHash, key.fkeyHash);
    const std::wstring exactPath = folder_ + L"\\" + exactName;
    LyricsFileRead exact = ReadLyricsCacheFile(exactPath, now);
    // The name holds only hashes, so the full key is compared as well. A sound file with another
    // key is left in place and not returned.
    if (exact.verdict == LyricsFileVerdict::Hit && exact.entry.fkey == key.fkey) {
        Touch(key.lkeyHash, key.fkeyHash);
        return std::move(exact.entry);
    }
    if (exact.verdict == LyricsFileVerdict::Invalid || exact.verdict == LyricsFileVerdict::Expired)
        DeleteCounted(exactPath, exact.size);

    // Names are gathered before any file is read or deleted, so deletions cannot disturb the
    // running listing. Stopping at 16 bounds the reading for one request; the exact name is left
    // out because it has just been tried.
    std::vector<std::wstring> names;
    ListFiles(folder_, LyricsCandidatePattern(key.lkeyHash), [&](const WIN32_FIND_DATAW& d) {
        if (_wcsicmp(d.cFileName, exactName.c_str()) != 0) names.push_back(d.cFileName);
        return names.size() < 16;
    });
    std::optional<LyricsCacheEntry> best;
    std::int32_t bestScore = 0;
    for (const std::wstring& name : names) {
        const std::wstring path = folder_ + L"\\" + name;
        LyricsFileRead r = ReadLyricsCacheFile(path, now);
        if (r.verdict == LyricsFileVerdict::Invalid || r.verdict == LyricsFileVerdict::Expired) {
            DeleteCounted(path, r.size);
            continue;
        }
        // The loose key is compared as text for the same reason as the full one: equal hashes do
        // not prove equal keys.
        if (r.verdict != LyricsFileVerdict::Hit || r.entry.lkey != key.lkey ||
            !LyricsDurationsCompatible(r.entry.dur, key.durationSeconds))
            continue;
        const std::int32_t score = LyricsDurationScore(r.entry.dur, key.durationSeconds);
        // Replaces the best only for a strictly smaller distance, so the first file listed wins a
        // tie.
        if (!best || score < bestScore) {
            best = std::move(r.entry);
            bestScore = score;
        }
    }
    // Only the file that is returned counts as used; the other candidates keep their place in the
    // pruning order.
    if (best) Touch(best->lkeyHash, best->fkeyHash);
    return best;
}

void LyricsCache::RememberLyrics(const LyricsCacheEntry& entry) {
    // Removing an entry with the same full key first prevents duplicates and lets the new one
    // enter as most recently used. Entries that share only the loose key stay side by side.
    memory_.erase(std::remove_if(memory_.begin(), memory_.end(),
                                 [&](const LyricsCacheEntry& e) { return e.fkey == entry.fkey; }),
                  memory_.end());
    memory_.push_back(entry);
    while (memory_.size() > kLyricsMemoryEntries) memory_.erase(memory_.begin());
}

void LyricsCache::SaveLyricsCacheFile(const LyricsCacheEntry& entry, const std::wstring& title, const std::wstring& artist) {
    const std::wstring folder = LyricsCacheDir(true);
    if (folder.empty()) return;
    const std::wstring path = folder + L"\\" + LyricsCacheFileName(entry.lkeyHash, entry.fkeyHash);
    const std::string text = FormatLyricsCacheFile(entry, title, artist);
    WIN32_FILE_ATTRIBUTE_DATA old{};
    // The old size has to be read before the write replaces the file. Overwriting 4000 bytes with
    // 4600 then adds 600 to the total and leaves the count alone.
    const bool existed = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &old) != 0;
    const std::int64_t oldSize = existed ? std::int64_t((std::uint64_t(old.nFileSizeHigh) << 32) | old.nFileSizeLow) : 0;
    // After a failed write the counts and the dirty flag stay as they were.
    if (!AtomicWriteFile(path, text)) return;
    if (existed) {
        counts_.bytes += std::int64_t(text.size()) - oldSize;
    } else {
        counts_.count = counts_.count < 0 ? 0 : counts_.count + 1;
        counts_.bytes += std::int64_t(text.size());
    }
    if (counts_.bytes < 0) counts_.bytes = 0;
    // Lets a later PruneLyricsCache run although the cap has not changed.
    dirty_ = true;
    Publish();
}

void LyricsCache::PruneLyricsCache(bool cacheOn, std::int64_t capBytes, double steadyNow, std::int64_t now) {
    if (!cacheOn) return;
    // A pass runs the first time, when the cap changes, or when something was saved and at least
    // 60 seconds have gone by since the last pass. Otherwise the call costs no disk access, so it
    // can be made often.
    if (prunedOnce_ && capBytes == lastCap_ && !(dirty_ && steadyNow - lastPruneAt_ >= 60.0)) return;
    struct Kept {
        std::wstring path;
        std::uint64_t size;
        std::uint64_t written;
    };
    std::vector<Kept> kept;
    std::int64_t total = 0;
    // The listing is completed first, because the loop below deletes from the same folder.
    std::vector<WIN32_FIND_DATAW> listed;
    if (!folder_.empty()) {
        ListFiles(folder_, L"*", [&](const WIN32_FIND_DATAW& d) {
            listed.push_back(d);
            return true;
        });
    }
    for (const WIN32_FIND_DATAW& d : listed) {
        const std::wstring name = d.cFileName;
        const std::wstring path = folder_ + L"\\" + name;
        if (EndsWithNoCase(name, L".tmp")) {
            DeleteFileW(path.c_str());
        } else if (EndsWithNoCase(name, L".lrc")) {
            // The header fields that decide are at the very start, so 255 bytes are enough and the
            // lyrics are not read. A shorter file is cut to the bytes received, and a failed open
            // leaves an empty head.
            std::string head(255, '\0');
            DWORD got = 0;
            bool read = false;
            {
                // The inner scope closes the handle before the file may be deleted; with it still
                // open, Windows would only mark the file for deletion.
                FileHandle file = OpenForReading(path);
                read = file && ReadFile(file.get(), head.data(), DWORD(head.size()), &got, nullptr);
            }
            head.resize(got);
            if (read && LyricsHeaderKeepable(head, now)) {
                // The two halves form one 64-bit time in units of 100 nanoseconds, so a plain
                // comparison orders the files by last use.
                const std::uint64_t written =
                    (std::uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
                kept.push_back(Kept{path, SizeOf(d), written});
                total += std::int64_t(SizeOf(d));
            } else {
                DeleteFileW(path.c_str());
            }
        }
    }
    std::int32_t count = std::int32_t(kept.size());
    // A cap of zero or less means no limit; files that are out of date or malformed have already
    // gone by then.
    if (capBytes > 0 && total > capBytes) {
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.written < b.written; });
        // Trimming goes down to nine tenths of the cap, so that the next few saves do not exceed
        // it again. With a cap of 10000000 bytes, a total of 10400000 is cut until it is at most
        // 9000000, the least recently used files first.
        const std::int64_t goal = capBytes - capBytes / 10;
        for (const Kept& k : kept) {
            if (total <= goal) break;
            // A file that cannot be deleted stays in the count and the total, and the next oldest
            // is tried instead.
            if (!DeleteFileW(k.path.c_str())) continue;
            --count;
            total -= std::int64_t(k.size);
        }
    }
    // The totals are replaced, not adjusted, which corrects any drift from the saves and deletions
    // counted since the last pass.
    counts_.count = count;
    counts_.bytes = total;
    counts_.valid = true;
    prunedOnce_ = true;
    dirty_ = false;
    lastPruneAt_ = steadyNow;
    lastCap_ = capBytes;
    Publish();
}

void LyricsCache::ClearLyricsCache() {
    memory_.clear();
    const std::wstring folder = LyricsCacheDir(false);
    if (!folder.empty()) {
        // Collects the paths first and deletes after the listing has closed. Files with other
        // endings are left alone.
        std::vector<std::wstring> doomed;
        ListFiles(folder, L"*", [&](const WIN32_FIND_DATAW& d) {
            const std::wstring name = d.cFileName;
            if (EndsWithNoCase(name, L".lrc") || EndsWithNoCase(name, L".tmp")) doomed.push_back(folder + L"\\" + name);
            return true;
        });
        for (const std::wstring& path : doomed) DeleteFileW(path.c_str());
    }
    counts_.count = 0;
    counts_.bytes = 0;
    // Makes the next PruneLyricsCache with the cache on count the folder afresh, whatever the cap
    // and the time, so files that could not be deleted show up again.
    prunedOnce_ = false;
    dirty_ = false;
    Publish();
}
