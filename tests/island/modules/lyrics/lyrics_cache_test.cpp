// The lyrics cache: keys, the file format, the reader's verdicts, lookups, pruning and clear,
// in a temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "state/island_shared.h"
#include "lyrics/lyrics_cache.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The time passed to the cache as "now". Being fixed, it makes the expiry limits exact and lets
// the expected file bytes contain it literally.
constexpr std::int64_t kNow = 1700000000;

// Binary mode keeps the line ends as they are on disk; in text mode Windows would turn CR LF into
// LF and hide a difference.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Takes a FILETIME value, which counts steps of 100 nanoseconds, and splits it into its lower and
// upper 32 bits. Pruning goes by this time as the last use.
void SetWriteTime(const fs::path& p, std::uint64_t fileTime) {
    HANDLE h = CreateFileW(p.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft{DWORD(fileTime), DWORD(fileTime >> 32)};
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

// Joins the two halves again, the reverse of SetWriteTime. The structure starts zeroed, so a file
// that cannot be read gives 0.
std::uint64_t WriteTime(const fs::path& p) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    GetFileAttributesExW(p.wstring().c_str(), GetFileExInfoStandard, &d);
    return (std::uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

// Copies the keys and hashes from the request, so the entry is found again by that same request.
// The two lines are the same for every track.
LyricsCacheEntry EntryFor(const LyricsRequestKey& key, bool synced = true, std::int64_t saved = kNow) {
    LyricsCacheEntry e;
    e.synced = synced;
    e.saved = saved;
    e.dur = key.durationSeconds;
    e.lkey = key.lkey;
    e.fkey = key.fkey;
    e.lkeyHash = key.lkeyHash;
    e.fkeyHash = key.fkeyHash;
    e.lines = {{1000, L"One"}, {2500, L"Two"}};
    return e;
}

// Writes a file's text independently of the cache's own writer. The keys are always a|b with 200
// seconds, whatever name the file gets, which one test uses to imitate a hash collision.
std::string FileText(std::int64_t saved, const std::string& status, const std::string& body, bool synced = true) {
    return "VTLLC 1\nsaved=" + std::to_string(saved) + "\nstatus=" + status + "\nsynced=" + (synced ? "1" : "0") +
           "\ndur=200\nlkey=a|b\nfkey=a|b||200\ntitle=B\nartist=A\n---\n" + body;
}

struct LyricsCacheFiles : testing::Test {
    // Declared before the cache, which needs its path. Members are destroyed in reverse order, so
    // the cache is gone before its folder is.
    vm::test::TempDir data{L"vm-lyrics"};
    LyricsCache cache{data.path(), false};
    fs::path folder() const { return data.fs_path() / "lyrics"; }
    // Counts everything in the folder, not just .lrc files. The folder may not exist before the
    // first save, and iterating over a missing one would throw.
    size_t FileCount() const {
        if (!fs::exists(folder())) return 0;
        return size_t(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()));
    }
};

TEST(LyricsCacheKeys, NormalisedKeysAndTheirHashes) {
    // The bar separates the parts of a key, so it must not survive inside a name; otherwise two
    // different tracks could produce the same key.
    EXPECT_EQ(NormalizeLyricsKey(L"  The  |Band\t"), L"the band");
    EXPECT_EQ(NormalizeLyricsKey(L"||"), L"");
    const LyricsRequestKey k = MakeLyricsRequestKey(L"Song", L"Artist", L" My  Album ", 200);
    EXPECT_EQ(k.lkey, L"artist|song");
    // The loose key is artist and title; the full key adds the album and the length in seconds. An
    // absent album or length still keeps its place, as in "a|s||0".
    EXPECT_EQ(k.fkey, L"artist|song|my album|200");
    EXPECT_EQ(k.lkeyHash, 0xa02eb25228a51af7ull);
    EXPECT_EQ(MakeLyricsRequestKey(L"s", L"a", L"", 0).fkey, L"a|s||0");
    // Case and spacing do not part two tracks.
    EXPECT_EQ(MakeLyricsRequestKey(L"SONG ", L" artist", L"X", 1).fkey, MakeLyricsRequestKey(L"song", L"Artist", L"x", 1).fkey);
    // Hashing nothing gives the starting value of 64-bit FNV-1a. These values must not change,
    // since the hashes make up the names of files already on disk.
    EXPECT_EQ(Fnv1a64Utf8(L""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64Utf8(L"a"), 0xaf63dc4c8601ec8cull);
    // The hash runs over UTF-8, so the accented letter counts as two bytes rather than one wide
    // character.
    EXPECT_EQ(Fnv1a64Utf8(L"\u00e9|x"), 0xf92d7bc6f2df3eadull);
    // Both hashes are padded to 16 hex digits. The loose key's comes first, so all the files of
    // one artist and title share the start of their names.
    EXPECT_EQ(LyricsCacheFileName(1, 0xabc), L"0000000000000001-0000000000000abc.lrc");
}

TEST_F(LyricsCacheFiles, ASavedFileHasTheseBytes) {
    LyricsRequestKey key = MakeLyricsRequestKey(L"Song", L"Band", L"", 200);
    LyricsCacheEntry e = EntryFor(key);
    // A line break inside a lyric or a title would split it in the file, so CR LF is written as a
    // single blank. Negative start times are kept as they are.
    e.lines = {{1000, L"One\r\nline"}, {-5, L"Caf\u00e9"}};
    cache.SaveLyricsCacheFile(e, L"So\nng", L"Ba\r\nnd");
    const fs::path file = folder() / LyricsCacheFileName(key.lkeyHash, key.fkeyHash);
    EXPECT_EQ(ReadBytes(file), "VTLLC 1\nsaved=1700000000\nstatus=found\nsynced=1\ndur=200\nlkey=band|song\n"
                               "fkey=band|song||200\ntitle=So ng\nartist=Ba nd\n---\n1000\tOne line\n-5\tCaf\xc3\xa9\n");
    EXPECT_EQ(cache.Counts().count, 1);
    EXPECT_EQ(cache.Counts().bytes, std::int64_t(fs::file_size(file)));
    // Saving again replaces the file and only adjusts the bytes.
    e.synced = false;
    cache.SaveLyricsCacheFile(e, L"Song", L"Band");
    EXPECT_EQ(cache.Counts().count, 1);
    EXPECT_EQ(cache.Counts().bytes, std::int64_t(fs::file_size(file)));
    EXPECT_NE(ReadBytes(file).find("---\nOne line\nCaf"), std::string::npos);
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(LyricsCacheFiles, ReaderVerdicts) {
    fs::create_directories(folder());
    const std::string lines = "1000\tOne\n2000\tTwo\n";
    struct Case { const char* name; std::string bytes; LyricsFileVerdict want; };
    // The limits are included: 86,400 seconds (one day) ahead and 7,776,000 seconds (90 days) old
    // are still usable, one second more is expired. A synced file needs a time and a TAB on each
    // line, while a plain one may contain blank lines.
    const Case cases[] = {
        {"usable", FileText(kNow, "found", lines), LyricsFileVerdict::Hit},
        {"last line without LF", FileText(kNow, "found", "1000\tOne"), LyricsFileVerdict::Hit},
        {"plain", FileText(kNow, "found", "One\n\nTwo\n", false), LyricsFileVerdict::Hit},
        {"CRLF", "VTLLC 1\r\nsaved=1700000000\r\nstatus=found\r\nsynced=1\r\nlkey=a|b\r\nfkey=a|b\r\n---\r\n1\tx\r\n", LyricsFileVerdict::Invalid},
        {"line without TAB", FileText(kNow, "found", "1000\tOne\n2000 Two\n"), LyricsFileVerdict::Invalid},
        {"TAB first", FileText(kNow, "found", "\tOne\n"), LyricsFileVerdict::Invalid},
        {"86,401 s ahead", FileText(kNow + 86401, "found", lines), LyricsFileVerdict::Expired},
        {"86,400 s ahead", FileText(kNow + 86400, "found", lines), LyricsFileVerdict::Hit},
        {"exactly 90 days", FileText(kNow - 7776000, "found", lines), LyricsFileVerdict::Hit},
        {"90 days and a second", FileText(kNow - 7776001, "found", lines), LyricsFileVerdict::Expired},
        {"notfound", FileText(kNow, "notfound", ""), LyricsFileVerdict::Invalid},
        {"unknown status", FileText(kNow, "maybe", lines), LyricsFileVerdict::Invalid},
        {"saved 0", FileText(0, "found", lines), LyricsFileVerdict::Invalid},
        {"no lines", FileText(kNow, "found", "\n\n"), LyricsFileVerdict::Invalid},
        {"no separator", "VTLLC 1\nsaved=1700000000\nstatus=found\nlkey=a\nfkey=b\n", LyricsFileVerdict::Invalid},
        {"no lkey", "VTLLC 1\nsaved=1700000000\nstatus=found\nfkey=b\n---\nx\n", LyricsFileVerdict::Invalid},
        {"foreign", "VTLLC 2\nsaved=1\n", LyricsFileVerdict::Invalid},
        {"empty", "", LyricsFileVerdict::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = folder() / "case.lrc";
        WriteBytes(p, c.bytes);
        const LyricsFileRead r = cache.ReadLyricsCacheFile(p.wstring(), kNow);
        EXPECT_EQ(r.verdict, c.want);
        // The size is reported whatever the verdict, including for files that will not be used.
        EXPECT_EQ(r.size, c.bytes.size());
        if (c.want == LyricsFileVerdict::Hit) {
            EXPECT_EQ(r.entry.lkey, L"a|b");
            // The file holds only the text of the keys, so the reader has to compute the hashes
            // from it.
            EXPECT_EQ(r.entry.fkeyHash, Fnv1a64Utf8(L"a|b||200"));
            EXPECT_EQ(r.entry.dur, 200);
        }
    }
    WriteBytes(folder() / "case.lrc", FileText(kNow, "found", lines));
    const LyricsFileRead r = cache.ReadLyricsCacheFile((folder() / "case.lrc").wstring(), kNow);
    ASSERT_EQ(r.entry.lines.size(), 2u);
    EXPECT_EQ(r.entry.lines[1].startMs, 2000);
    EXPECT_EQ(r.entry.lines[1].text, L"Two");
    EXPECT_TRUE(r.entry.synced);
    // A missing file has a verdict of its own and is not mistaken for a damaged one.
    EXPECT_EQ(cache.ReadLyricsCacheFile((folder() / "missing.lrc").wstring(), kNow).verdict, LyricsFileVerdict::CannotOpen);
}

TEST_F(LyricsCacheFiles, DiskLookupsExactAndByLooseKey) {
    const LyricsRequestKey saved = MakeLyricsRequestKey(L"Song", L"Band", L"Album", 200);
    cache.SaveLyricsCacheFile(EntryFor(saved), L"Song", L"Band");
    ASSERT_TRUE(cache.FindLyricsOnDisk(saved, kNow).has_value());
    struct Case { const char* name; std::wstring album; int dur; bool hit; };
    // The saved track has 200 seconds. Lengths up to 3 seconds away match in either direction, 5
    // seconds is too far, and a length of 0 means unknown and matches. The album does not matter
    // for the loose match.
    const Case cases[] = {{"other album", L"Other", 200, true}, {"2 s off", L"Album", 202, true},
                          {"3 s off", L"Album", 197, true},      {"5 s off", L"Album", 205, false},
                          {"unknown length", L"", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LyricsCacheEntry> hit =
            cache.FindLyricsOnDisk(MakeLyricsRequestKey(L"song", L"BAND", c.album, c.dur), kNow);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (hit) {
            // The entry keeps the key it was saved under, not the key of the request that found
            // it.
            EXPECT_EQ(hit->fkey, saved.fkey);
        }
    }
    // A closer duration wins among the candidates.
    const LyricsRequestKey closer = MakeLyricsRequestKey(L"Song", L"Band", L"Live", 203);
    cache.SaveLyricsCacheFile(EntryFor(closer), L"Song", L"Band");
    // For 204 seconds the first entry is 4 seconds off and the new one 1 second, so the new one is
    // returned.
    EXPECT_EQ(cache.FindLyricsOnDisk(MakeLyricsRequestKey(L"Song", L"Band", L"", 204), kNow)->fkey, closer.fkey);
    EXPECT_EQ(cache.Counts().count, 2);
}

TEST_F(LyricsCacheFiles, DiskLookupDeletesBadFilesButNotACollision) {
    const LyricsRequestKey key = MakeLyricsRequestKey(L"Song", L"Band", L"", 200);
    fs::create_directories(folder());
    // The exact name holding another track's entry: neither used nor deleted.
    const fs::path exact = folder() / LyricsCacheFileName(key.lkeyHash, key.fkeyHash);
    WriteBytes(exact, FileText(kNow, "found", "1\tx\n"));
    wchar_t other[64];
    // Begins with the request's loose hash, so the lookup takes it as a candidate; the second half
    // only has to differ from the full key's hash.
    swprintf(other, 64, L"%016llx-00000000000000aa.lrc", static_cast<unsigned long long>(key.lkeyHash));
    WriteBytes(folder() / other, "garbage");
    // A limit of 0 does not empty the folder: the valid file under the exact name is still there
    // afterwards.
    cache.PruneLyricsCache(true, 0, 0, kNow);  // counts the folder: the garbage goes at once
    EXPECT_FALSE(fs::exists(folder() / other));
    // One second over 90 days, written after the pass so that the lookup itself meets it and has
    // to delete it.
    WriteBytes(folder() / other, FileText(kNow - 7776001, "found", "1\tx\n"));
    EXPECT_FALSE(cache.FindLyricsOnDisk(key, kNow).has_value());
    EXPECT_TRUE(fs::exists(exact));
    EXPECT_FALSE(fs::exists(folder() / other));  // expired candidate deleted
    // An invalid exact file is deleted and uncounted.
    cache.PruneLyricsCache(true, 1 << 30, 0, kNow);  // a changed limit: counted anew
    EXPECT_EQ(cache.Counts().count, 1);
    std::string broken = ReadBytes(exact);
    // Spoils the first line of the file without changing its length, so taking it off the count
    // brings the bytes back to exactly 0.
    broken[0] = 'X';
    WriteBytes(exact, broken);
    EXPECT_FALSE(cache.FindLyricsOnDisk(key, kNow).has_value());
    EXPECT_FALSE(fs::exists(exact));
    EXPECT_EQ(cache.Counts().count, 0);
    EXPECT_EQ(cache.Counts().bytes, 0);
}

TEST_F(LyricsCacheFiles, MemoryListKeepsThirtyByFullKey) {
    // T0 to T30 are 31 entries, one too many, so the oldest goes and T1 becomes the front.
    for (int i = 0; i < 31; ++i) cache.RememberLyrics(EntryFor(MakeLyricsRequestKey(L"T" + std::to_wstring(i), L"A", L"", 100)));
    ASSERT_EQ(cache.Memory().size(), 30u);
    EXPECT_EQ(cache.Memory().front().lkey, L"a|t1");
    // The same full key replaces, and moves to the back.
    LyricsCacheEntry again = EntryFor(MakeLyricsRequestKey(L"T5", L"A", L"", 100));
    again.lines = {{0, L"new"}};
    cache.RememberLyrics(again);
    ASSERT_EQ(cache.Memory().size(), 30u);
    EXPECT_EQ(cache.Memory().back().lines[0].text, L"new");

    // Exact before loose; the loose match needs a compatible length; a hit moves to the back.
    cache.RememberLyrics(EntryFor(MakeLyricsRequestKey(L"Song", L"Band", L"X", 200)));
    cache.RememberLyrics(EntryFor(MakeLyricsRequestKey(L"Song", L"Band", L"Y", 203)));
    // Puts another track at the back, so that the move of "Song" to the back can be seen after the
    // hit.
    cache.RememberLyrics(EntryFor(MakeLyricsRequestKey(L"T7", L"A", L"", 100)));
    EXPECT_EQ(cache.FindLyricsInMemory(MakeLyricsRequestKey(L"Song", L"Band", L"X", 200), kNow, false)->fkey, L"band|song|x|200");
    EXPECT_EQ(cache.Memory().back().fkey, L"band|song|x|200");
    // No entry has album Z, so the loose key decides: Y is 1 second away and X 2 seconds.
    EXPECT_EQ(cache.FindLyricsInMemory(MakeLyricsRequestKey(L"Song", L"Band", L"Z", 202), kNow, false)->fkey, L"band|song|y|203");
    // 207 is 4 seconds from Y and 7 from X. With 3 seconds still accepted, 4 is the first whole
    // second refused.
    EXPECT_FALSE(cache.FindLyricsInMemory(MakeLyricsRequestKey(L"Song", L"Band", L"Z", 207), kNow, false).has_value());
    // An entry out of date is passed over.
    cache.RememberLyrics(EntryFor(MakeLyricsRequestKey(L"Old", L"Band", L"", 1), true, kNow - 7776001));
    EXPECT_FALSE(cache.FindLyricsInMemory(MakeLyricsRequestKey(L"Old", L"Band", L"", 1), kNow, false).has_value());
    // Remembering and finding in memory write nothing to disk.
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(LyricsCacheFiles, PruningKeepsGoodFilesAndCutsToNinetyPercentByLastUse) {
    fs::create_directories(folder());
    // Makes the five files equal in size and large, so the limits below can be given in whole
    // files.
    const std::string body(1000, 'x');
    std::vector<fs::path> files;
    for (int i = 0; i < 5; ++i) {
        const fs::path p = folder() / ("f" + std::to_string(i) + ".lrc");
        WriteBytes(p, FileText(kNow, "found", "1\t" + body + "\n"));
        files.push_back(p);
    }
    // Last use: f3 oldest, then f1, f4, f0, f2.
    const std::uint64_t base = 133000000000000000ull;
    const int order[5] = {3, 1, 4, 0, 2};
    // Places the files one second apart (10,000,000 steps of 100 nanoseconds) in the order given,
    // which differs from the order of their names, so deleting by name would fail the test.
    for (int rank = 0; rank < 5; ++rank) SetWriteTime(files[size_t(order[rank])], base + std::uint64_t(rank) * 10000000ull);
    WriteBytes(folder() / "x.tmp", "partial");
    WriteBytes(folder() / "notfound.lrc", FileText(kNow, "notfound", ""));
    WriteBytes(folder() / "future.lrc", FileText(kNow + 86401, "found", "1\tx\n"));
    WriteBytes(folder() / "readme.txt", "kept, not counted");
    const std::int64_t one = std::int64_t(fs::file_size(files[0]));

    // The limit of 25 MiB is far above the folder's size, so this pass only removes leftovers: the
    // .tmp file, the "notfound" file and the one dated too far ahead. Files with other endings are
    // left alone.
    cache.PruneLyricsCache(true, 26214400, 100.0, kNow);
    EXPECT_EQ(FileCount(), 6u);  // five .lrc and readme.txt
    EXPECT_EQ(cache.Counts().count, 5);
    EXPECT_EQ(cache.Counts().bytes, 5 * one);
    EXPECT_TRUE(cache.Counts().valid);

    // A lowered limit: delete oldest first until at most 90 % of it is left.
    const std::int64_t cap = 4 * one;  // goal: 3.6 files' worth, so two go
    cache.PruneLyricsCache(true, cap, 101.0, kNow);
    EXPECT_FALSE(fs::exists(files[3]));
    EXPECT_FALSE(fs::exists(files[1]));
    for (int i : {0, 2, 4}) EXPECT_TRUE(fs::exists(files[size_t(i)]));
    EXPECT_EQ(cache.Counts().count, 3);
    EXPECT_EQ(cache.Counts().bytes, 3 * one);
    EXPECT_TRUE(fs::exists(folder() / "readme.txt"));

    // The same limit and nothing written: no pass, even a new stray file stays.
    WriteBytes(folder() / "y.tmp", "partial");
    // 399 seconds have passed since the last pass, so it is the lack of a write that prevents this
    // one, not the time.
    cache.PruneLyricsCache(true, cap, 500.0, kNow);
    EXPECT_TRUE(fs::exists(folder() / "y.tmp"));
    // After a write, a pass again once 60 s have passed since the last.
    cache.SaveLyricsCacheFile(EntryFor(MakeLyricsRequestKey(L"S", L"B", L"", 1)), L"S", L"B");
    // The pass at 101 is the last one that ran; the skipped call at 500 does not count. At 160
    // only 59 seconds have passed, at 161 the full 60.
    cache.PruneLyricsCache(true, cap, 101.0 + 59.0, kNow);
    EXPECT_TRUE(fs::exists(folder() / "y.tmp"));
    cache.PruneLyricsCache(true, cap, 101.0 + 60.0, kNow);
    EXPECT_FALSE(fs::exists(folder() / "y.tmp"));
    // Off: nothing at all.
    WriteBytes(folder() / "z.tmp", "partial");
    // Both the limit and the time would call for a pass here, so only the switch holds it back.
    cache.PruneLyricsCache(false, 1, 1000.0, kNow);
    EXPECT_TRUE(fs::exists(folder() / "z.tmp"));
}

TEST_F(LyricsCacheFiles, TouchingMovesTheLastUse) {
    const LyricsRequestKey key = MakeLyricsRequestKey(L"Song", L"Band", L"", 200);
    cache.SaveLyricsCacheFile(EntryFor(key), L"Song", L"Band");
    const fs::path file = folder() / LyricsCacheFileName(key.lkeyHash, key.fkeyHash);
    // An old time, so that any touch shows as a later one.
    SetWriteTime(file, 130000000000000000ull);
    cache.RememberLyrics(EntryFor(key));
    ASSERT_TRUE(cache.FindLyricsInMemory(key, kNow, false).has_value());
    EXPECT_EQ(WriteTime(file), 130000000000000000ull);  // cache off: no file touched
    // A hit in memory also has to refresh the file when the cache is on; otherwise pruning would
    // treat a track played often from memory as long unused.
    ASSERT_TRUE(cache.FindLyricsInMemory(key, kNow, true).has_value());
    EXPECT_GT(WriteTime(file), 130000000000000000ull);
    SetWriteTime(file, 130000000000000000ull);
    ASSERT_TRUE(cache.FindLyricsOnDisk(key, kNow).has_value());
    EXPECT_GT(WriteTime(file), 130000000000000000ull);
    // Use moves the file's time but not the saved time inside it, so playing a track does not put
    // off its expiry after 90 days.
    EXPECT_NE(ReadBytes(file).find("saved=1700000000\n"), std::string::npos);
}

TEST_F(LyricsCacheFiles, ClearEmptiesMemoryFilesAndCounts) {
    const LyricsRequestKey key = MakeLyricsRequestKey(L"Song", L"Band", L"", 200);
    cache.SaveLyricsCacheFile(EntryFor(key), L"Song", L"Band");
    cache.RememberLyrics(EntryFor(key));
    cache.PruneLyricsCache(true, 26214400, 0, kNow);
    WriteBytes(folder() / "a.tmp", "x");
    WriteBytes(folder() / "notes.txt", "x");
    cache.ClearLyricsCache();
    EXPECT_TRUE(cache.Memory().empty());
    // Only notes.txt is left: clearing removes the cache's own .lrc and .tmp files and nothing
    // else in the folder.
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_EQ(cache.Counts().count, 0);
    EXPECT_EQ(cache.Counts().bytes, 0);
    EXPECT_TRUE(cache.Counts().valid);
    // The next pass counts the folder again, whatever the limit.
    cache.SaveLyricsCacheFile(EntryFor(key), L"Song", L"Band");
    // One second after the last pass and with the same limit, this call would normally be skipped.
    cache.PruneLyricsCache(true, 26214400, 1, kNow);
    EXPECT_EQ(cache.Counts().count, 1);
}

TEST(LyricsCacheFolder, OnlyForAUsableDataFolder) {
    EXPECT_EQ(LyricsCache(L"", false).LyricsCacheDir(false), L"");
    EXPECT_EQ(LyricsCache(std::wstring(260, L'a'), false).LyricsCacheDir(false), L"");
    // "C:\x" and 255 letters make 259 characters, the longest path that fits MAX_PATH with its
    // terminator. The result is longer by the 7 characters of "\lyrics".
    EXPECT_EQ(LyricsCache(L"C:\\x" + std::wstring(255, L'a'), false).LyricsCacheDir(false).size(), 259u + 7u);
    LyricsCache none(L"", false);
    const LyricsRequestKey key = MakeLyricsRequestKey(L"S", L"A", L"", 1);
    // Without a folder, saving and finding do nothing and report no error, and the count stays at
    // 0.
    none.SaveLyricsCacheFile(EntryFor(key), L"S", L"A");
    EXPECT_FALSE(none.FindLyricsOnDisk(key, kNow).has_value());
    EXPECT_EQ(none.Counts().count, 0);
}

TEST(LyricsCacheStatistics, TheMenuSeesEveryChange) {
    vm::test::TempDir data{L"vm-lyrics-stats"};
    // The published statistics belong to the whole process, so they are reset here and again at
    // the end to keep other tests apart.
    PublishLyricsCacheStats(LyricsCacheStatsValue{});
    LyricsCache cache(data.path(), true);
    const LyricsRequestKey key = MakeLyricsRequestKey(L"Song", L"Band", L"", 200);
    cache.SaveLyricsCacheFile(EntryFor(key), L"Song", L"Band");
    const std::uint64_t size = fs::file_size(data.fs_path() / "lyrics" / LyricsCacheFileName(key.lkeyHash, key.fkeyHash));
    LyricsCacheStatsValue v = LyricsCacheStats();
    // The save is already counted, but files from earlier could be in the folder too, so the
    // numbers are not called known until a pass has counted it.
    EXPECT_FALSE(v.known);  // not counted by a pass yet
    EXPECT_EQ(v.songs, 1);
    EXPECT_EQ(v.bytes, size);
    cache.PruneLyricsCache(true, 26214400, 0, kNow);
    EXPECT_TRUE(LyricsCacheStats().known);
    cache.ClearLyricsCache();
    v = LyricsCacheStats();
    // After a clear the numbers are known to be zero, so no further pass is needed.
    EXPECT_TRUE(v.known);
    EXPECT_EQ(v.songs, 0);
    EXPECT_EQ(v.bytes, 0u);
    PublishLyricsCacheStats(LyricsCacheStatsValue{});
}

}  // namespace
