// The lookup sources against the web bench: which paths are asked in which order, how each
// answer becomes a card, the sentence picker, and the result cache.
#include <gtest/gtest.h>

#include "lookup/lookup_providers.h"
#include "support/web_bench.h"
#include "web/http.h"
#include "web/text.h"

using vm::test::Reply;
using vm::test::WebBench;

namespace {

// Makes the fetch function the providers take: host and path are kept as asked, while the request
// goes to the bench's port. The port is copied, so the function holds no reference to the bench,
// but the bench must still be alive when a lookup runs.
LookupFetch Through(const WebBench& bench) {
    const std::uint16_t port = bench.port();
    return [port](const std::wstring& host, const std::wstring& path) {
        return HttpGetAt(WebTargetFor(host, path, port), kLookupUserAgent);
    };
}

// Requests in the order the bench received them, as host and path joined, so one comparison checks
// both the sequence and that nothing more was asked.
std::vector<std::string> Asked(const WebBench& bench) {
    std::vector<std::string> out;
    for (const auto& r : bench.requests()) out.push_back(r.host + r.path);
    return out;
}

const std::string kDict = "api.dictionaryapi.dev", kWikt = "en.wiktionary.org", kWiki = "en.wikipedia.org";

}  // namespace

TEST(LookupProviders, SourcesAreAskedInOrderUntilOneFinds) {
    struct Case {
        std::wstring query;
        std::vector<std::string> paths;
    };
    // Two words start at Wikipedia and skip the dictionary; one word starts at Wiktionary.
    // Wiktionary tries lower case and then the word as typed, so "café" is asked once. Spaces
    // become underscores for Wikipedia and %20 for Wiktionary, and é becomes its two UTF-8 bytes,
    // %C3%A9.
    const Case cases[] = {
        {L"ice cream",
         {kWiki + "/api/rest_v1/page/summary/ice_cream", kWiki + "/api/rest_v1/page/summary/Ice_Cream",
          kWikt + "/api/rest_v1/page/definition/ice%20cream"}},
        {L"Paris",
         {kWikt + "/api/rest_v1/page/definition/paris", kWikt + "/api/rest_v1/page/definition/Paris",
          kDict + "/api/v2/entries/en/paris", kWiki + "/api/rest_v1/page/summary/Paris"}},
        {L"caf\u00E9", {kWikt + "/api/rest_v1/page/definition/caf%C3%A9", kDict + "/api/v2/entries/en/caf%C3%A9",
                        kWiki + "/api/rest_v1/page/summary/caf%C3%A9", kWiki + "/api/rest_v1/page/summary/Caf%C3%A9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query.begin(), c.query.end()));
        // A new bench for each query, so the request list starts empty.
        WebBench bench;  // nothing scripted: every source answers 404
        const LookupAnswer a = RunLookupProviders(c.query, Through(bench));
        EXPECT_EQ(a.first, LookupOutcome::NotFound);
        EXPECT_EQ(Asked(bench), c.paths);
        for (const auto& r : bench.requests()) EXPECT_EQ(r.header("User-Agent"), "Velmoran/1.1.0 QuickLookup");
    }
}

TEST(LookupProviders, TheFirstFoundEndsTheSequence) {
    WebBench bench;
    // The lower-case title isn't scripted and answers 404, so the card comes from the second
    // title. That makes two requests; a third would mean the dictionary or Wikipedia was asked
    // after the find.
    bench.answer(kWikt, "/api/rest_v1/page/definition/Paris",
                 Reply(200, R"({"en":[{"partOfSpeech":"Proper noun","definitions":[{"definition":"The capital of France."}]}]})"));
    const LookupAnswer a = RunLookupProviders(L"Paris", Through(bench));
    ASSERT_EQ(a.first, LookupOutcome::Found);
    EXPECT_EQ(a.second.word, L"Paris");
    EXPECT_EQ(a.second.subtitle, L"proper noun");
    EXPECT_EQ(a.second.definition, L"The capital of France.");
    EXPECT_EQ(a.second.source, L"Wiktionary");
    EXPECT_EQ(bench.requests().size(), 2u);
}

TEST(LookupProviders, AFailureAnywhereMakesNothingFoundAFailure) {
    WebBench bench;
    // The other sources answer 404 here. The one without an answer still turns the result into a
    // failure, because "not found" would claim more than is known.
    bench.answer(kDict, "/api/v2/entries/en/word", vm::test::NoAnswer());
    EXPECT_EQ(RunLookupProviders(L"word", Through(bench)).first, LookupOutcome::Failed);
    // A failed Wiktionary request ends that source: its second title is not asked.
    WebBench second;
    // "Word" is asked in lower case first. A 404 would lead on to "Word" as typed, but a 500 stops
    // there, hence the single request.
    second.answer(kWikt, "/api/rest_v1/page/definition/word", Reply(500, "oops"));
    EXPECT_EQ(LookupWiktionary(L"Word", Through(second)).first, LookupOutcome::Failed);
    EXPECT_EQ(second.requests().size(), 1u);
    // 200 with an empty body is a failure too; an unknown status of Wikipedia as well.
    WebBench third;
    third.answer(kWiki, "/api/rest_v1/page/summary/x", Reply(200, ""));
    third.answer(kWiki, "/api/rest_v1/page/summary/y", Reply(301, "moved"));
    EXPECT_EQ(LookupWikipedia(L"x", Through(third)).first, LookupOutcome::Failed);
    EXPECT_EQ(LookupWikipedia(L"y", Through(third)).first, LookupOutcome::Failed);
    // One request for each lookup: after a failure the capitalised titles "X" and "Y" aren't
    // tried.
    EXPECT_EQ(third.requests().size(), 2u);
}

TEST(LookupProviders, WiktionaryCardsNumberUpToThreeSensesAndListPartsOfSpeechOnce) {
    // Covers several rules at once: tags and double spaces to clean, five senses where three are
    // kept, "noun" repeated in another case, parts without definitions, a fourth distinct part,
    // and a French section that must not show.
    const std::string five =
        R"({"en":[{"partOfSpeech":"Noun","language":"English","definitions":[)"
        R"({"definition":"A <b>small</b>, domesticated carnivorous mammal.","example":"The <i>cat</i> sat."},)"
        R"({"definition":"Any similar animal."},{"definition":"A  person."},{"definition":"Fourth."},{"definition":"Fifth."}]},)"
        R"({"partOfSpeech":"Verb","definitions":[{"definition":"To hoist."}]},)"
        R"({"partOfSpeech":"noun","definitions":[]},{"partOfSpeech":"Adjective"},{"partOfSpeech":"Adverb"}],)"
        R"("fr":[{"partOfSpeech":"Nom","definitions":[{"definition":"Chat."}]}]})";
    const std::string one = R"({"en":[{"partOfSpeech":"Noun","definitions":[{"definition":"Only sense."}]}]})";
    const std::string none = R"({"en":[{"partOfSpeech":"Noun","definitions":[{"definition":""}]}]})";
    WebBench bench;
    // The pages are scripted under the exact titles asked, so "Cat" finds its answer at the
    // lower-case path and the card carries that title.
    bench.answer(kWikt, "/api/rest_v1/page/definition/cat", Reply(200, five));
    bench.answer(kWikt, "/api/rest_v1/page/definition/one", Reply(200, one));
    bench.answer(kWikt, "/api/rest_v1/page/definition/empty", Reply(200, none));
    bench.answer(kWikt, "/api/rest_v1/page/definition/Empty", Reply(200, one));

    const LookupAnswer cat = LookupWiktionary(L"Cat", Through(bench));
    ASSERT_EQ(cat.first, LookupOutcome::Found);
    EXPECT_EQ(cat.second.word, L"cat");
    // A part of speech counts even without definitions, as the adjective shows. The second noun is
    // dropped as a repeat and the adverb because three are already listed.
    EXPECT_EQ(cat.second.subtitle, L"noun  \u00B7  verb  \u00B7  adjective");
    // The noun's first three senses fill the card, so the verb's sense doesn't appear.
    EXPECT_EQ(cat.second.definition, L"1. A small, domesticated carnivorous mammal.\n2. Any similar animal.\n3. A person.");
    EXPECT_EQ(cat.second.example, L"\u201CThe cat sat.\u201D");

    const LookupAnswer single = LookupWiktionary(L"one", Through(bench));
    ASSERT_EQ(single.first, LookupOutcome::Found);
    // A number is added when there is more than one sense; a single one stands bare.
    EXPECT_EQ(single.second.definition, L"Only sense.");
    EXPECT_EQ(single.second.example, L"");

    // A page without a usable sense sends the lookup on to the second title.
    const LookupAnswer next = LookupWiktionary(L"Empty", Through(bench));
    // The lower-case page has one sense with an empty text, which counts as nothing found rather
    // than as a failure, so the title as typed is tried and gives the word on the card.
    ASSERT_EQ(next.first, LookupOutcome::Found);
    EXPECT_EQ(next.second.word, L"Empty");
}

TEST(LookupProviders, DictionaryEntriesGiveThePhoneticOrItsFallback) {
    struct Case {
        const char* word;
        std::string body;
        LookupOutcome outcome;
        std::wstring subtitle, definition, example;
    };
    // "dog" has no phonetic of its own and takes the first listed one with a text, passing over
    // the entry that has just audio. "emu" and "gnu" lack one half of the subtitle, so no dot is
    // left hanging. The last three have no usable definition: no meanings, one of blanks, and an
    // empty list.
    const Case cases[] = {
        {"cat", R"([{"word":"cat","phonetic":"/k\u00e6t/","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"A small   animal.","example":"The cat sat."},{"definition":"Second."}]}]},{"word":"cat2"}])",
         LookupOutcome::Found, L"/k\u00E6t/  \u00B7  noun", L"A small animal.", L"\u201CThe cat sat.\u201D"},
        {"dog", R"([{"word":"dog","phonetics":[{"audio":""},{"text":"/d\u0252g/"}],"meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"A dog."}]}]}])",
         LookupOutcome::Found, L"/d\u0252g/  \u00B7  noun", L"A dog.", L""},
        {"emu", R"([{"word":"emu","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"A bird."}]}]}])",
         LookupOutcome::Found, L"noun", L"A bird.", L""},
        {"gnu", R"([{"word":"gnu","phonetic":"/nu/","meanings":[{"definitions":[{"definition":"An antelope."}]}]}])",
         LookupOutcome::Found, L"/nu/", L"An antelope.", L""},
        {"yak", R"([{"word":"yak","phonetic":"/jak/"}])", LookupOutcome::NotFound, L"", L"", L""},
        {"owl", R"([{"word":"owl","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"  "}]}]}])",
         LookupOutcome::NotFound, L"", L"", L""},
        {"bee", "[]", LookupOutcome::NotFound, L"", L"", L""},
    };
    WebBench bench;
    // All answers are scripted up front; the words differ, so one bench can serve every case.
    for (const Case& c : cases) bench.answer(kDict, std::string("/api/v2/entries/en/") + c.word, Reply(200, c.body));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string w = c.word;
        const LookupAnswer a = LookupDictionary(std::wstring(w.begin(), w.end()), Through(bench));
        EXPECT_EQ(a.first, c.outcome);
        // Without a find there is no card to compare.
        if (c.outcome != LookupOutcome::Found) continue;
        EXPECT_EQ(a.second.subtitle, c.subtitle);
        EXPECT_EQ(a.second.definition, c.definition);
        EXPECT_EQ(a.second.example, c.example);
        EXPECT_EQ(a.second.source, L"Dictionary");
    }
}

// A card's texts are cut where they enter, marks included; the quote before an example and the
// number before a sense are the card's own characters, and marks at the start of the text must
// not stack on them past the bound.
TEST(LookupProviders, MarksAtTheStartOfAnExampleOrASenseStayWithinTheClusterBound) {
    // Written as JSON escapes, so the marks pass through the parser as they would from a real
    // source.
    std::string marks;
    for (int i = 0; i < 32; ++i) marks += "\\u0301";
    // The bound is 32 units to a cluster. The opening quote is the base and takes one, leaving
    // room for 31 of the 32 marks; the ellipsis stands for what was cut, the x included.
    const std::wstring kept = L"\u201C" + std::wstring(31, L'\u0301') + L"\u2026";
    WebBench bench;
    bench.answer(kDict, "/api/v2/entries/en/cat",
                 Reply(200, R"([{"word":"cat","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"A cat.","example":")" +
                                marks + R"(x"}]}]}])"));
    bench.answer(kWikt, "/api/rest_v1/page/definition/cat",
                 Reply(200, R"({"en":[{"partOfSpeech":"Noun","definitions":[{"definition":"One."},{"definition":")" + marks +
                                R"(x"}]}]})"));
    const LookupAnswer dictionary = LookupDictionary(L"cat", Through(bench));
    ASSERT_EQ(dictionary.first, LookupOutcome::Found);
    EXPECT_EQ(dictionary.second.example, kept + L"\u201D");
    const LookupAnswer wiktionary = LookupWiktionary(L"cat", Through(bench));
    ASSERT_EQ(wiktionary.first, LookupOutcome::Found);
    // Here the space after "2." is the base the marks attach to, so again 1 + 31 = 32 units.
    EXPECT_EQ(wiktionary.second.definition, L"1. One.\n2. " + std::wstring(31, L'\u0301') + L"\u2026");
}

// A quote or a separator the card adds after a text that ends with a joiner would join that
// text's last cluster: a cluster of 32 units (a letter, or the opening quote, with 30 marks and
// a joiner) would pass the bound. The joiner is left out, and nothing after it is lost.
TEST(LookupProviders, AQuoteOrSeparatorAfterAJoinerJoinsNoCluster) {
    // 31 units in all. With a letter or the opening quote before them the cluster is exactly 32,
    // so it passes uncut and one joined character more would make 33.
    std::string joined;  // 30 marks and a joiner, as the source sends them
    for (int i = 0; i < 30; ++i) joined += "\\u0301";
    joined += "\\u200d";
    const std::wstring marks(30, L'\u0301');
    // The two builders fill one page each with a varying text in two places, so a case can put the
    // joiner just before the character the card adds.
    auto dictionary = [](const std::string& phonetic, const std::string& example) {
        return R"([{"word":"cat","phonetic":")" + phonetic +
               R"(","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"A cat.","example":")" + example +
               R"("}]}]}])";
    };
    auto wiktionary = [](const std::string& part, const std::string& first) {
        return R"({"en":[{"partOfSpeech":")" + part + R"(","definitions":[{"definition":")" + first +
               R"("},{"definition":"Two."}]},{"partOfSpeech":"Verb","definitions":[]}]})";
    };
    using Text = std::wstring LookupResult::*;
    // The member pointer names the card field a case is about, so one loop can check example,
    // subtitle and definition alike.
    struct Case {
        const char* name;
        bool wiki;  // from the wiki dictionary, else the dictionary
        std::string body;
        Text text;
        std::wstring want;
    };
    // Each expected text has the 30 marks but not the joiner, followed by the added quote, dot or
    // line break in full. The capital A of the fourth case comes back in lower case, as parts of
    // speech do.
    const Case cases[] = {
        {"the example's closing quote", false, dictionary("", joined), &LookupResult::example,
         L"\u201C" + marks + L"\u201D"},
        {"the example's closing quote after a letter", false, dictionary("", "a" + joined), &LookupResult::example,
         L"\u201Ca" + marks + L"\u201D"},
        {"the dot before the part of speech", false, dictionary("a" + joined, "Hi."), &LookupResult::subtitle,
         L"a" + marks + L"  \u00B7  noun"},
        {"the dot between parts of speech", true, wiktionary("A" + joined, "One."), &LookupResult::subtitle,
         L"a" + marks + L"  \u00B7  verb"},
        {"the line before the next sense", true, wiktionary("Noun", "a" + joined), &LookupResult::definition,
         L"1. a" + marks + L"\n2. Two."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebBench bench;
        // The flag picks the host and the path together, and must agree with the lookup called
        // below.
        bench.answer(c.wiki ? kWikt : kDict, c.wiki ? "/api/rest_v1/page/definition/cat" : "/api/v2/entries/en/cat",
                     Reply(200, c.body));
        const LookupAnswer a = c.wiki ? LookupWiktionary(L"cat", Through(bench)) : LookupDictionary(L"cat", Through(bench));
        ASSERT_EQ(a.first, LookupOutcome::Found);
        EXPECT_EQ(a.second.*c.text, c.want);
    }
}

TEST(LookupProviders, WikipediaSummariesKeepTheirFirstSentences) {
    WebBench bench;
    // The first title asked, "ice_cream", has an empty extract, which sends the lookup on to
    // "Ice_Cream".
    bench.answer(kWiki, "/api/rest_v1/page/summary/Ice_Cream",
                 Reply(200, R"({"title":"Ice cream","description":"Frozen dessert","extract":"Ice cream is a frozen dessert. It is sweet.\nIt is cold. It melts."})"));
    bench.answer(kWiki, "/api/rest_v1/page/summary/ice_cream", Reply(200, R"({"title":"Ice cream","extract":""})"));
    const LookupAnswer a = LookupWikipedia(L"ice cream", Through(bench));
    ASSERT_EQ(a.first, LookupOutcome::Found);
    // The word is the page's own title, not the query, hence the capital.
    EXPECT_EQ(a.second.word, L"Ice cream");
    EXPECT_EQ(a.second.subtitle, L"Frozen dessert");
    // Three sentences are kept and "It melts." is dropped; the line break inside the extract
    // becomes a space.
    EXPECT_EQ(a.second.definition, L"Ice cream is a frozen dessert. It is sweet. It is cold.");
    EXPECT_EQ(a.second.example, L"");
    EXPECT_EQ(a.second.source, L"Wikipedia");
}

TEST(LookupProviders, FirstSentencesTakesUpToThreeAndKnowsAbbreviations) {
    struct Case {
        std::wstring text, want;
    };
    // A full stop doesn't end a sentence after "Dr.", an initial or "ca.", nor inside 2.5. A
    // question mark followed by a lower-case word doesn't either, and a closing bracket stays with
    // its sentence. An unfinished tail such as "End" is dropped once a sentence was found, but a
    // text with no end at all is returned whole.
    const Case cases[] = {
        {L"Dr. Smith went home. He slept. Then he woke. Later more.", L"Dr. Smith went home. He slept. Then he woke."},
        {L"J. R. R. Tolkien was a writer.", L"J. R. R. Tolkien was a writer."},
        {L"Version 2.5 is out. Yes.", L"Version 2.5 is out. Yes."},
        {L"It was ca. 1900 in the U.S. city, e.g.x here. End", L"It was ca. 1900 in the U.S. city, e.g.x here."},
        {L"Stop! \"Why?\" he asked. (Nobody knew.) Fine.", L"Stop! \"Why?\" he asked. (Nobody knew.)"},
        {L"Born in 1990. 5. Then things went on.", L"Born in 1990. 5. Then things went on."},
        {L"no end here", L"no end here"},
        {L"One.   ", L"One."},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstSentences(c.text), c.want) << std::string(c.text.begin(), c.text.end());

    // A later sentence is kept only when it ends by 320; the first always.
    const std::wstring first = L"Short one. ";
    // The first sentence and its space take 11 characters and this one 336, so it would end at
    // 347, past 320.
    const std::wstring longer = L"Then " + std::wstring(330, L'x') + L". Last.";
    EXPECT_EQ(FirstSentences(first + longer), L"Short one.");
    std::wstring huge;
    // One sentence of 80 * 5 + 4 = 404 characters. Being the first it is kept whole, so the length
    // of the card rests on the cut at a word that follows.
    for (int i = 0; i < 80; ++i) huge += L"word ";
    huge += L"end. Next.";
    const std::wstring card = TruncateAtWord(FirstSentences(huge), 320);
    // At most 320 characters of text and the ellipsis.
    EXPECT_LE(card.size(), 321u);
    EXPECT_EQ(card.back(), L'\u2026');
}

TEST(LookupCache, TheLeastRecentlyUsedEntryGoesAndAHitProtectsIt) {
    LookupResult r;
    r.word = L"w";
    // The cache holds 40 entries and is shared by the whole process. Forty new keys push out
    // whatever was there before, so the test starts from a known order with evict0 the oldest.
    for (int i = 0; i < 40; ++i) StoreCachedLookup(L"evict" + std::to_wstring(i), true, r);
    bool found = false;
    LookupResult out;
    ASSERT_TRUE(FindCachedLookup(L"evict0", found, out));  // now the most recent
    StoreCachedLookup(L"evict40", false, r);             // the 41st: evict1 goes
    // The earlier hit moved evict0 to the newest place, so evict1 had become the oldest. That
    // evict2 is still there shows that one entry went, not several.
    EXPECT_TRUE(FindCachedLookup(L"evict0", found, out));
    EXPECT_FALSE(FindCachedLookup(L"evict1", found, out));
    EXPECT_TRUE(FindCachedLookup(L"evict2", found, out));
    // "Nothing found" is remembered without a card; keys are compared exactly.
    ASSERT_TRUE(FindCachedLookup(L"evict40", found, out));
    EXPECT_FALSE(found);
    // The hit on evict2 just before left "w" in the card, so an empty word proves that this lookup
    // overwrote it. The card passed in when storing was dropped, because the entry says nothing
    // was found.
    EXPECT_EQ(out.word, L"");
    EXPECT_FALSE(FindCachedLookup(L"Evict2", found, out));
    // Storing a key again replaces its entry.
    r.word = L"again";
    // Same key with a different card: the lookup must give the new word, not the older entry.
    StoreCachedLookup(L"evict2", true, r);
    ASSERT_TRUE(FindCachedLookup(L"evict2", found, out));
    EXPECT_EQ(out.word, L"again");
}
