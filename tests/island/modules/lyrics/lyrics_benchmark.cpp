// Run by hand (build/testbin/island_lyrics_benchmark.exe under Wine): reading a large search
// answer of the lyrics service, and one pruning pass over a cache folder of many files. Prints
// milliseconds per run.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "lyrics/lyrics_cache.h"
#include "lyrics/lyrics_service.h"

namespace {

// Reads the clock once before and once after the whole loop and divides by runs, so the result is
// a mean without clock overhead in each run. The number of runs must be above zero.
template <class F>
double MsPerRun(int runs, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

// Builds the JSON by hand. The doubled backslashes put the two characters \n into the body, which
// the parser then turns into line breaks.
std::string SearchAnswer(int objects, int lines) {
    std::string body = "[";
    for (int o = 0; o < objects; ++o) {
        std::string synced, plain;
        for (int l = 0; l < lines; ++l) {
            char tag[32];
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d] ", l / 20, (l * 3) % 60, l % 100);
            synced += tag + std::string("A line of words number ") + std::to_string(l) + "\\n";
            plain += "A line of words number " + std::to_string(l) + "\\n";
        }
        if (o) body += ",";
        // Seven titles take turns, so 29 of the 200 objects are called "Song 3". Durations run
        // from 170 to 189, around the 180 asked for, which gives the parser several candidates to
        // compare.
        body += "{\"id\":" + std::to_string(o) + ",\"trackName\":\"Song " + std::to_string(o % 7) +
                "\",\"artistName\":\"Band\",\"albumName\":\"Album\",\"duration\":" + std::to_string(170 + o % 20) +
                ",\"instrumental\":false,\"plainLyrics\":\"" + plain + "\",\"syncedLyrics\":\"" + synced + "\"}";
    }
    return body + "]";
}

}  // namespace

int main() {
    HttpResponse answer;
    answer.ok = true;
    answer.status = 200;
    answer.body = SearchAnswer(200, 80);
    const double parse = MsPerRun(20, [&] {
        // Starts empty in each run, so a best match from the run before cannot change the work
        // done.
        LyricsSearchResult best;
        bool reached = true;
        ParseLyricsResponse(answer, false, L"Song 3", L"Band", 180, best, reached);
    });
    std::printf("ParseLyricsResponse, %zu-byte search answer of 200 objects: %.2f ms\n", answer.body.size(), parse);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"vm-lyrics-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root.c_str(), nullptr);
    LyricsCache cache(root, false);
    const int files = 2000;
    for (int i = 0; i < files; ++i) {
        LyricsCacheEntry e;
        const LyricsRequestKey key = MakeLyricsRequestKey(L"Song " + std::to_wstring(i), L"Band", L"", 200);
        e.synced = true;
        // Saved now, so the pruning pass finds no entry expired and keeps all the files.
        e.saved = UnixTimeNow();
        e.dur = 200;
        e.lkey = key.lkey;
        e.fkey = key.fkey;
        e.lkeyHash = key.lkeyHash;
        e.fkeyHash = key.fkeyHash;
        for (int l = 0; l < 60; ++l) e.lines.push_back({l * 2500, L"A line of words number " + std::to_wstring(l)});
        cache.SaveLyricsCacheFile(e, L"Song", L"Band");
    }
    // A changed limit forces a pass each run; the limit stays above the folder's size.
    std::int64_t cap = 1024ll * 1048576;
    const double prune = MsPerRun(5, [&] { cache.PruneLyricsCache(true, cap--, 0, UnixTimeNow()); });
    std::printf("PruneLyricsCache over %d files (%lld bytes): %.2f ms\n", cache.Counts().count,
                static_cast<long long>(cache.Counts().bytes), prune);
    // RemoveDirectoryW removes only empty folders, so the files go first, then the inner folder,
    // then the root.
    cache.ClearLyricsCache();
    RemoveDirectoryW((root + L"\\lyrics").c_str());
    RemoveDirectoryW(root.c_str());
    return 0;
}
