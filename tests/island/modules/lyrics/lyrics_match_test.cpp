// Cleaning, matching, time tags and the scoring of the lyrics service's answers, by tables.
#include <gtest/gtest.h>

#include "lyrics/lyrics_match.h"

namespace {

// Feeds the lyrics text helpers and the candidate scorer fixed inputs and compares what comes
// back, with no request sent. The checks follow a lookup's text from cleaning, through matching
// and line parsing, to scoring whole JSON bodies. The scorer updates a result passed in by
// reference, so a test starts with a fresh one unless it checks how candidates replace each other.
TEST(LyricsCleaning, TitlesLoseNoiseGroupsAndTails) {
    struct Case { std::wstring in, want; };
    // A closed bracket group goes if it holds a noise word, wherever it stands. A noisy tail is
    // cut at the last separator, so "A - B - Radio Edit" keeps "A - B", while "A - Radio Edit - B"
    // stays whole. A tail needs text before it, but a title that is one noise group comes out
    // empty.
    const Case cases[] = {
        {L"Song (Live at Home) [Official Video] - Remastered 2011", L"Song"},
        {L"Intro - Part 2", L"Intro - Part 2"},
        {L"Song (Live)", L"Song"},
        {L"(Live) Song", L"Song"},
        {L"Song (Acoustic)", L"Song (Acoustic)"},
        {L"Song [Unclosed Live", L"Song [Unclosed Live"},
        {L"Song (Acoustic) (feat. B)", L"Song (Acoustic)"},
        {L"Song | Official Audio", L"Song"},
        {L" | Song", L"| Song"},
        {L"A - B - Radio Edit", L"A - B"},
        {L"A - Radio Edit - B", L"A - Radio Edit - B"},
        {L"- Live", L"- Live"},
        {L"  Plain  ", L"Plain"},
        {L"(Official Video)", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(CleanTrackTitle(c.in), c.want);
    }
}

TEST(LyricsCleaning, ArtistsLoseSuffixesAndFeaturedNames) {
    struct Case { std::wstring in, want; };
    // The text is cut at a separator only if something stands before it, which is why ", Band" and
    // a bare "vevo" survive. The letter x separates names only between spaces, so "Axe" is kept,
    // while a slash needs none and "AC/DC" becomes "AC".
    const Case cases[] = {
        {L"Band - Topic", L"Band"},
        {L"A feat. B, C", L"A"},
        {L"ArtistVEVO", L"Artist"},
        {L"vevo", L"vevo"},
        {L" - Topic", L"- Topic"},
        {L", Band", L", Band"},
        {L"A x B", L"A"},
        {L"A \u00D7 B", L"A"},
        {L"A; B", L"A"},
        {L"AC/DC", L"AC"},
        {L"A ft B", L"A"},
        {L"Axe", L"Axe"},
        {L"  Solo  \r\n", L"Solo"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        // The copy narrows each wide character to one char. That garbles the multiplication sign,
        // but the text only labels a failure.
        SCOPED_TRACE(testing::Message() << std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(CleanTrackArtist(c.in), c.want);
    }
}

TEST(LyricsCleaning, NoiseWordsAreSubstringsOfTheLowerCasedText) {
    struct Case { std::wstring in; bool want; };
    // "Alive" counts because it contains "live". "with" and "from" count only when more text
    // follows them.
    const Case cases[] = {{L"LIVE", true},     {L"Alive", true},   {L"with", false}, {L"with me", true},
                          {L"From Home", true}, {L"from", false},   {L"", false},     {L"Acoustic", false},
                          {L"Remastered", true}, {L"Ft. X", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(ContainsNoiseWord(c.in), c.want);
    }
    EXPECT_EQ(TrimSpace(L"\t \r\nx y\n "), L"x y");
}

TEST(LyricsMatching, SimilarityOfNormalisedTexts) {
    EXPECT_EQ(NormalizeForMatch(L"  Don't  Stop!! Me"), L"don t stop me");
    EXPECT_EQ(NormalizeForMatch(L"!!!"), L"");
    struct Case { std::wstring a, b; int want; };
    // Equal normalised texts give 2, one holding the other in either direction gives 1, the rest
    // 0. "!!!" normalises to nothing and must give 0, although an empty string is a substring of
    // any text.
    const Case cases[] = {{L"Hello, World!", L"hello world", 2}, {L"Hello", L"Hello World", 1},
                          {L"Hello World", L"world", 1},         {L"", L"x", 0},
                          {L"abc", L"xyz", 0},                   {L"!!!", L"abc", 0}};
    for (const Case& c : cases) EXPECT_EQ(MatchSimilarity(c.a, c.b), c.want);
}

TEST(LyricsParsing, TimeTagsScaleTheirFractionByItsDigits) {
    struct Case { std::wstring tag; std::int64_t want; };
    // One digit counts as tenths and two as hundredths, so ".5" is 500 ms and ".05" is 50 ms.
    // Digits past the third are dropped. Spaces before a number are accepted: " 1: 2.3" is 60000 +
    // 2000 + 300.
    const Case cases[] = {{L"00:12.34", 12340}, {L"01:02", 62000},  {L"00:01.500", 1500}, {L"00:01.5", 1500},
                          {L"00:01.05", 1050},  {L"00:01.2345", 1234}, {L"10:00.00", 600000}, {L" 1: 2.3", 62300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.tag.begin(), c.tag.end()));
        ASSERT_TRUE(ParseLyricsTimeTag(c.tag).has_value());
        EXPECT_EQ(*ParseLyricsTimeTag(c.tag), c.want);
    }
    for (const wchar_t* bad : {L"ar:Someone", L"12", L"", L":12", L"00:"}) EXPECT_FALSE(ParseLyricsTimeTag(bad).has_value());
}

TEST(LyricsParsing, SyncedAndPlainLines) {
    // Four of the eight lines have a valid time tag and are kept, in text order rather than by
    // time: 62000 comes before 3000. A tag followed by nothing but spaces still yields a line,
    // with empty text.
    const std::vector<LyricsLine> synced =
        ParseSyncedLyrics(L"[ar:Someone]\n[00:12.34] Hello\n[01:02]World\n[]\nab\nno tag\n[00:03.00]  \n[00:04.000]\tTab");
    ASSERT_EQ(synced.size(), 4u);
    EXPECT_EQ(synced[0].startMs, 12340);
    EXPECT_EQ(synced[0].text, L"Hello");
    EXPECT_EQ(synced[1].startMs, 62000);
    EXPECT_EQ(synced[1].text, L"World");
    EXPECT_EQ(synced[2].startMs, 3000);
    EXPECT_EQ(synced[2].text, L"");
    EXPECT_EQ(synced[3].text, L"\tTab");  // only spaces are trimmed
    const std::vector<LyricsLine> plain = ParsePlainLyrics(L"One\n\nTwo\n");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].startMs, -1);
    EXPECT_EQ(plain[1].text, L"Two");
}

TEST(LyricsParsing, DurationDifference) {
    struct Case { std::string object; int seconds; int want; };
    // The gap comes back in whole seconds without a sign: 180.6 against 180 gives 1, and 170.4
    // gives 10. A missing, null, zero or negative length on either side gives -1, which means
    // unknown rather than equal.
    const Case cases[] = {{"{\"duration\":180.6}", 180, 1}, {"{\"duration\": 177}", 180, 3},
                          {"{\"duration\":180}", 0, -1},     {"{\"duration\":null}", 180, -1},
                          {"{\"duration\":-5}", 180, -1},    {"{\"duration\":0}", 180, -1},
                          {"{}", 180, -1},                  {"{\"duration\":170.4}", 180, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(LyricsDurationDifference(c.object, c.seconds), c.want);
    }
}

// Strings go into the JSON unescaped, so callers must pass text that is already escaped, such as a
// backslash and n for a line break. A null pointer writes JSON null, which differs from an empty
// string.
std::string Object(const std::string& track, const std::string& artist, double duration, const char* synced,
                   const char* plain, bool instrumental = false) {
    std::string o = "{\"trackName\":\"" + track + "\",\"artistName\":\"" + artist + "\",\"duration\":" +
                    std::to_string(duration) + ",\"instrumental\":" + (instrumental ? "true" : "false");
    o += std::string(",\"syncedLyrics\":") + (synced ? "\"" + std::string(synced) + "\"" : "null");
    o += std::string(",\"plainLyrics\":") + (plain ? "\"" + std::string(plain) + "\"" : "null");
    return o + "}";
}

TEST(LyricsScoring, ExactAndSearchCandidates) {
    const char* kSynced = "[00:01.00] One\\n[00:02.00] Two";
    struct Case {
        const char* name;
        std::string body;
        bool exact;
        std::wstring artist;  // searchArtist
        bool found;
        bool synced;
        int score;
    };
    // Exact answers are not compared by name, so "X" by "Y" still scores. Plain lines score 20
    // less than synced ones, 40 against 60. A synced search match drops from 160 to 125 at 10 s
    // off and is refused at 11 s. With a different artist the limit is tighter: 3 s passes and 4 s
    // does not.
    const Case cases[] = {
        {"plain exact within 2 s", Object("Song", "Band", 181, nullptr, "One\\nTwo"), true, L"Band", true, false, 40},
        {"synced exact within 2 s", Object("X", "Y", 179, kSynced, "One"), true, L"Band", true, true, 60},
        {"exact 4 s off", Object("X", "Y", 184, nullptr, "One"), true, L"Band", true, false, 25},
        {"exact 7 s off", Object("X", "Y", 187, kSynced, nullptr), true, L"Band", true, true, 25},
        {"synced search, both equal", "[" + Object("Song", "Band", 180, kSynced, nullptr) + "]", false, L"Band", true, true, 160},
        {"search, title held, artist equal", Object("Song Remix", "band", 180, nullptr, "x"), false, L"Band", true, false, 110},
        {"search, title off", Object("Other", "Band", 180, kSynced, nullptr), false, L"Band", false, false, 0},
        {"search 11 s off", Object("Song", "Band", 191, kSynced, nullptr), false, L"Band", false, false, 0},
        {"search 10 s off", Object("Song", "Band", 190, kSynced, nullptr), false, L"Band", true, true, 125},
        {"artist off, 3 s", Object("Song", "Nobody", 183, kSynced, nullptr), false, L"Band", true, true, 105},
        {"artist off, 4 s", Object("Song", "Nobody", 184, kSynced, nullptr), false, L"Band", false, false, 0},
        {"no search artist", Object("Song", "Anyone", 180, nullptr, "x"), false, L"", true, false, 120},
        {"instrumental", Object("Song", "Band", 180, kSynced, "x", true), true, L"Band", false, false, 0},
        {"both null", Object("Song", "Band", 180, nullptr, nullptr), true, L"Band", false, false, 0},
        {"synced without tags falls back to plain", Object("Song", "Band", 180, "no tags", "a"), true, L"Band", true, false, 40},
        {"empty array", "  []", false, L"Band", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsSearchResult best;
        ScoreLyricsBody(c.body, c.exact, L"Song", c.artist, 180, best);
        EXPECT_EQ(best.found, c.found);
        // For refused rows the last two columns are fillers and are not compared.
        if (!c.found) continue;
        EXPECT_EQ(best.synced, c.synced);
        EXPECT_EQ(best.score, c.score);
    }
}

TEST(LyricsScoring, OnlyAHigherScoreReplacesTheBest) {
    LyricsSearchResult best;
    ScoreLyricsBody(Object("Song", "Band", 181, nullptr, "First"), true, L"Song", L"Band", 180, best);
    ASSERT_TRUE(best.found);
    EXPECT_EQ(best.score, 40);
    // A tie keeps the earlier candidate.
    ScoreLyricsBody("[" + Object("Song", "Band", 181, nullptr, "Tie") + "]", true, L"Song", L"Band", 180, best);
    EXPECT_EQ(best.lines[0].text, L"First");
    // Both candidates pass through the same result, so the synced one must win over the plain one
    // before it. Its single line also shows that lines are replaced, not appended.
    ScoreLyricsBody("[" + Object("Song", "Band", 180, nullptr, "Low") + "," +
                        Object("Song", "Band", 180, "[00:05.50]High", nullptr) + "]",
                    false, L"Song", L"Band", 180, best);
    EXPECT_EQ(best.score, 160);
    EXPECT_TRUE(best.synced);
    ASSERT_EQ(best.lines.size(), 1u);
    EXPECT_EQ(best.lines[0].startMs, 5500);
    EXPECT_EQ(best.lines[0].text, L"High");
}

}  // namespace
