// The lyrics service's requests, their order and their retries, read from the web bench's log.
#include <gtest/gtest.h>

#include "lyrics_bench.h"

using vm::test::Reply;

namespace {

// Runs whole lookups against the web bench and checks which requests went out, in what order, and
// what the lookup reported. Waits stands in for the pause between tries: it records each length
// and returns at once, so retries cost no real time. The bench and its log are shared by the
// tests, so each one notes the log's size first and looks at the paths added after it.
struct Waits {
    std::vector<unsigned> seen;
    bool stop = false;
    LyricsStopWait fn() {
        // The callback points back at this object, which must outlive the lookup. A temporary
        // Waits() in the call's arguments is enough, since it lives until the full expression
        // ends.
        return [this](unsigned ms) {
            seen.push_back(ms);
            return stop;
        };
    }
};

// The tail is appended as it stands, so callers encode it themselves. Paths are compared as whole
// strings, which makes the parameter order part of the check.
std::string GetPath(const std::wstring& title, const std::wstring& artist, const std::string& tail = "") {
    return "/api/get?track_name=" + Enc(title) + "&artist_name=" + Enc(artist) + tail;
}

TEST(LyricsService, CleanedTextsAskAgainThenSearch) {
    const size_t from = LyricsBench().requests().size();
    Waits waits;
    const LyricsFetch f = FetchLyricsOnline(L"Sonnet (Live)", L"Band - Topic", L"", 0, waits.fn());
    // Not found but reached means the service answered and has no lyrics, unlike a lookup that
    // failed.
    EXPECT_FALSE(f.result.found);
    EXPECT_TRUE(f.reached);
    // The texts are tried as given, then cleaned, then searched together, then by title alone. The
    // empty album and zero duration add no parameters.
    const std::vector<std::string> want = {"/api/get?track_name=Sonnet%20%28Live%29&artist_name=Band%20-%20Topic",
                                           "/api/get?track_name=Sonnet&artist_name=Band", "/api/search?q=Sonnet%20Band",
                                           "/api/search?track_name=Sonnet"};
    EXPECT_EQ(LyricsPathsSince(from), want);
    EXPECT_TRUE(waits.seen.empty());
    for (const auto& r : LyricsBench().requests()) EXPECT_EQ(r.header("User-Agent"), "Velmoran/1.1.0");
}

TEST(LyricsService, CleanTextsSkipTheSecondExactRequest) {
    const size_t from = LyricsBench().requests().size();
    const LyricsFetch f = FetchLyricsOnline(L"Clean Tune", L"Plain Artist", L"The Album", 215, Waits().fn());
    EXPECT_TRUE(f.reached);
    // Cleaning changes nothing here, so a second exact request would repeat the first. Album and
    // duration go into the exact request and not into the searches.
    const std::vector<std::string> want = {
        GetPath(L"Clean Tune", L"Plain Artist", "&album_name=The%20Album&duration=215"),
        "/api/search?q=Clean%20Tune%20Plain%20Artist", "/api/search?track_name=Clean%20Tune"};
    EXPECT_EQ(LyricsPathsSince(from), want);
}

TEST(LyricsService, ASyncedExactAnswerEndsTheLookup) {
    AnswerLyrics(GetPath(L"Quick", L"Finder", "&duration=200"), Reply(200, SyncedObject("Quick", "Finder", 201)));
    const size_t from = LyricsBench().requests().size();
    const LyricsFetch f = FetchLyricsOnline(L"Quick", L"Finder", L"", 200, Waits().fn());
    EXPECT_EQ(LyricsPathsSince(from).size(), 1u);
    ASSERT_TRUE(f.result.found);
    EXPECT_TRUE(f.result.synced);
    // 201 s against the wanted 200 s is within 2 s, which gives a synced exact answer 60.
    EXPECT_EQ(f.result.score, 60);
    ASSERT_EQ(f.result.lines.size(), 2u);
    EXPECT_EQ(f.result.lines[0].startMs, 1500);
    EXPECT_EQ(f.result.lines[1].text, L"World");
}

TEST(LyricsService, APlainAnswerKeepsSearchingForSyncedLines) {
    AnswerLyrics(GetPath(L"Slow", L"Seeker", "&duration=180"), Reply(200, PlainObject("Slow", "Seeker", 181)));
    // The plain exact answer scores 40 and leaves room for better. Of the three candidates here
    // "Other" fails on its title, and the synced "Slow" wins with 160.
    AnswerLyrics("/api/search?q=Slow%20Seeker",
                 Reply(200, "[" + PlainObject("Slow", "Seeker", 180) + "," + SyncedObject("Other", "Seeker", 180) + "," +
                                SyncedObject("Slow", "Seeker", 180) + "]"));
    const size_t from = LyricsBench().requests().size();
    const LyricsFetch f = FetchLyricsOnline(L"Slow", L"Seeker", L"", 180, Waits().fn());
    EXPECT_EQ(LyricsPathsSince(from).size(), 2u);  // the synced search answer ends it
    ASSERT_TRUE(f.result.found);
    EXPECT_TRUE(f.result.synced);
    EXPECT_EQ(f.result.score, 160);
}

TEST(LyricsService, AFailingRequestIsSentOnceMoreThenEndsTheLookup) {
    struct Case { const char* name; vm::test::WebAnswer answer; };
    const Case cases[] = {{"status 500", Reply(500, "oops")}, {"empty 200", Reply(200, "")}, {"no answer", vm::test::NoAnswer()}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new title for each row gives it a path of its own, so no row meets an answer set by an
        // earlier one.
        const std::wstring title = L"Broken" + std::to_wstring(n++);
        const std::string path = GetPath(title, L"Server");
        AnswerLyrics(path, c.answer);
        const size_t from = LyricsBench().requests().size();
        Waits waits;
        const LyricsFetch f = FetchLyricsOnline(title, L"Server", L"", 0, waits.fn());
        EXPECT_FALSE(f.reached);
        EXPECT_FALSE(f.result.found);
        // The same path twice and nothing after it: once the second try fails, neither search is
        // sent. The single 400 ms pause lies between the tries.
        EXPECT_EQ(LyricsPathsSince(from), (std::vector<std::string>{path, path}));
        EXPECT_EQ(waits.seen, std::vector<unsigned>{400});
    }
    // Stopping during the pause sends no second try.
    AnswerLyrics(GetPath(L"Stopper", L"Server"), Reply(503, "busy"));
    const size_t from = LyricsBench().requests().size();
    Waits stopping;
    stopping.stop = true;
    EXPECT_FALSE(FetchLyricsOnline(L"Stopper", L"Server", L"", 0, stopping.fn()).reached);
    EXPECT_EQ(LyricsPathsSince(from).size(), 1u);
}

TEST(LyricsService, TheLastSearchFailingClearsReached) {
    AnswerLyrics("/api/search?track_name=Tail", Reply(502, ""));
    const size_t from = LyricsBench().requests().size();
    const LyricsFetch f = FetchLyricsOnline(L"Tail", L"Ender", L"", 0, Waits().fn());
    EXPECT_FALSE(f.reached);
    // Exact request, joint search, then the title search twice because its first try fails.
    EXPECT_EQ(LyricsPathsSince(from).size(), 4u);
    // A found candidate stays, whatever the last request did.
    AnswerLyrics(GetPath(L"Tail", L"Ender"), Reply(200, PlainObject("Tail", "Ender", 100)));
    const LyricsFetch g = FetchLyricsOnline(L"Tail", L"Ender", L"", 0, Waits().fn());
    EXPECT_TRUE(g.result.found);
    EXPECT_FALSE(g.reached);
}

TEST(LyricsService, ResponsesThatCountAsAnswered) {
    struct Case { HttpResponse r; bool answered; bool reached; };
    // A 404 is a real answer, even with an empty body, while an empty 200 counts as a failure. A
    // body that is not JSON counts as answered, just without a candidate.
    const Case cases[] = {{{false, 0, ""}, false, false}, {{true, 404, ""}, true, true}, {{true, 200, ""}, false, false},
                          {{true, 500, "x"}, false, false}, {{true, 200, "not json"}, true, true}};
    for (const Case& c : cases) {
        LyricsSearchResult best;
        // Starts true so that the failing rows prove the call clears it.
        bool reached = true;
        EXPECT_EQ(ParseLyricsResponse(c.r, true, L"S", L"A", 0, best, reached), c.answered);
        EXPECT_EQ(reached, c.reached);
        EXPECT_FALSE(best.found);
    }
}

}  // namespace
