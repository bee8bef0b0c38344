#pragma once
// One web bench for the whole test process: the island reads VELMORAN_TEST_WEB once, at its
// first request, so every lyrics test shares this bench and tells its requests apart by path.
#include <windows.h>

#include <string>
#include <vector>

#include "lyrics/lyrics_service.h"
#include "support/web_bench.h"
#include "web/text.h"

inline vm::test::WebBench& LyricsBench() {
    static vm::test::WebBench* bench = [] {
        auto* b = new vm::test::WebBench();
        SetEnvironmentVariableW(L"VELMORAN_TEST_WEB", b->base_url().c_str());
        return b;
    }();
    return *bench;
}

inline const std::string kLyricsHost = "lrclib.net";

// The paths of the lyrics requests logged from index `from` on.
inline std::vector<std::string> LyricsPathsSince(size_t from) {
    std::vector<std::string> out;
    const auto log = LyricsBench().requests();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].host == kLyricsHost) out.push_back(log[i].path);
    }
    return out;
}

inline std::string Enc(const std::wstring& text) { return UrlEncode(text); }

inline void AnswerLyrics(const std::string& path, vm::test::WebAnswer answer) {
    LyricsBench().answer(kLyricsHost, path, std::move(answer));
}

inline std::string SyncedObject(const std::string& track, const std::string& artist, int duration,
                                const std::string& synced = "[00:01.50] Hello\\n[00:03.25] World") {
    return "{\"id\":1,\"trackName\":\"" + track + "\",\"artistName\":\"" + artist + "\",\"duration\":" +
           std::to_string(duration) + ",\"instrumental\":false,\"plainLyrics\":\"Hello\\nWorld\",\"syncedLyrics\":\"" +
           synced + "\"}";
}

inline std::string PlainObject(const std::string& track, const std::string& artist, int duration) {
    return "{\"trackName\":\"" + track + "\",\"artistName\":\"" + artist + "\",\"duration\":" + std::to_string(duration) +
           ",\"plainLyrics\":\"Just words\",\"syncedLyrics\":null}";
}
