// Every text from outside is cut once where it enters the island's state: 50,000 letters,
// 20,000 emoji and 50,000 combining marks through each reader, and what comes out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/text_cut.h"
#include "clipboard/clipboard_text.h"
#include "file_tray/tray_rules.h"
#include "lookup/lookup_providers.h"
#include "notifications/notification_payload.h"
#include "state/live_state.h"
#include "weather/weather_rules.h"
#include "web/text.h"
#include "support/notification_payload.h"

namespace {

// A text far over the limits, with the label a failing case prints.
struct Long {
    const char* name;
    std::wstring text;
};

// The phrase is 18 units, so the loop ends at 50,004 and the resize drops four. The marks follow a
// single "a", which makes 50,001 units one cluster.
std::vector<Long> LongTexts() {
    std::wstring letters, emoji, marks = L"a";
    while (letters.size() < 50000) letters += L"lorem ipsum dolor ";
    letters.resize(50000);
    // Each is a surrogate pair where wchar_t is 16 bits wide: 40,000 units in all, and a cut at an
    // odd count would split a pair.
    for (int i = 0; i < 20000; ++i) emoji += L"\U0001F600";
    marks.append(50000, L'\u0301');
    return {{"50,000 letters", letters}, {"20,000 emoji", emoji}, {"50,000 combining marks", marks}};
}

// The most units of one letter with what joins it.
size_t LongestCluster(const std::wstring& s) {
    size_t most = 0, start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The second half of a pair belongs to the letter its first half began, so it can't start
        // a cluster.
        const bool low = s[i] >= 0xDC00 && s[i] <= 0xDFFF;
        // For "a" with two marks start stays at 0 while i goes to 2, giving 3; the next plain
        // letter moves start and the count is 1 again. An empty text gives 0.
        if (!low && !vm::extends_cluster(s[i])) start = i;
        most = std::max(most, i + 1 - start);
    }
    return most;
}

HttpResponse Ok(const std::string& body) {
    HttpResponse r;
    r.ok = true;
    r.status = 200;
    r.body = body;
    return r;
}

// The fetch ignores its arguments and hands the same body to each request, so the provider's
// parsing runs without a network. A wrong outcome is reported, but the answer is still returned.
LookupResult Looked(LookupAnswer (*provider)(const std::wstring&, const LookupFetch&), const std::string& body) {
    const LookupAnswer a = provider(L"big cat", [&](const std::wstring&, const std::wstring&) { return Ok(body); });
    EXPECT_EQ(a.first, LookupOutcome::Found);
    return a.second;
}

// Writes the texts as payload bytes and parses them back, so what gets compared is
// ParseShowPayload's output. An ASSERT can't stand in a function that returns a value, hence the
// EXPECT.
NotificationPayload Shown(const std::wstring& app, const std::wstring& title, const std::wstring& body) {
    const std::vector<std::uint8_t> p = vm::test::notification_show_payload(0, 0, app, title, body);
    NotificationPayload out;
    EXPECT_TRUE(ParseShowPayload(p.data(), p.size(), out));
    return out;
}

}  // namespace

TEST(OutsideText, EachReaderCutsItsTextsOnceAsTheyEnter) {
    // A line is cut as a title is; a card text keeps a few lines, short enough and no cluster
    // longer than a line allows.
    enum class Cut { Line, Bounded };
    struct Path {
        const char* where;
        Cut cut;
        std::function<std::wstring(const std::wstring&)> enter;
    };
    // Puts the text in one field and leaves the other two ordinary, so the answer is still found.
    // The text goes in unescaped, which works only while it has no quote or backslash.
    auto wiki = [](const std::wstring& t, const char* field) {
        const std::string u = WideToUtf8(t);
        std::string body = R"({"title":"Lion","description":"big cat","extract":"The lion is a cat."})";
        const std::string key = std::string("\"") + field + "\":\"";
        // For "title" the key is found at 1 and is 9 long, so at is 10; the next quote is at 14
        // and the four letters of Lion are replaced.
        const size_t at = body.find(key) + key.size();
        body.replace(at, body.find('"', at) - at, u);
        return Looked(LookupWikipedia, body);
    };
    const Path paths[] = {
        {"lookup title", Cut::Line, [&](const std::wstring& t) { return wiki(t, "title").word; }},
        {"lookup description", Cut::Line, [&](const std::wstring& t) { return wiki(t, "description").subtitle; }},
        {"lookup extract", Cut::Bounded, [&](const std::wstring& t) { return wiki(t, "extract").definition; }},
        {"dictionary definition", Cut::Bounded, [](const std::wstring& t) {
             return Looked(LookupDictionary, R"([{"word":"cat","meanings":[{"partOfSpeech":"noun","definitions":[)"
                                             R"({"definition":")" + WideToUtf8(t) + R"("}]}]}])").definition;
         }},
        {"dictionary example", Cut::Bounded, [](const std::wstring& t) {
             return Looked(LookupDictionary, R"([{"word":"cat","meanings":[{"partOfSpeech":"noun","definitions":[)"
                                             R"({"definition":"A cat.","example":")" + WideToUtf8(t) + R"("}]}]}])").example;
         }},
        {"dictionary word", Cut::Line, [](const std::wstring& t) {
             return Looked(LookupDictionary, R"([{"word":")" + WideToUtf8(t) +
                                             R"(","meanings":[{"definitions":[{"definition":"A cat."}]}]}])").word;
         }},
        {"wiktionary sense", Cut::Bounded, [](const std::wstring& t) {
             return Looked(LookupWiktionary, R"({"en":[{"partOfSpeech":"Noun","definitions":[{"definition":")" +
                                                 WideToUtf8(t) + R"("}]}]})").definition;
         }},
        {"wiktionary part of speech", Cut::Line, [](const std::wstring& t) {
             return Looked(LookupWiktionary, R"({"en":[{"partOfSpeech":")" + WideToUtf8(t) +
                                                 R"(","definitions":[{"definition":"A cat."}]}]})").subtitle;
         }},
        {"banner app name", Cut::Line, [](const std::wstring& t) { return Shown(t, L"", L"").appName; }},
        {"banner title", Cut::Line, [](const std::wstring& t) { return Shown(L"", t, L"").title; }},
        {"banner body", Cut::Line, [](const std::wstring& t) { return Shown(L"", L"", t).body; }},
        {"banner row", Cut::Line, [](const std::wstring& t) { return NotificationText(L"", t, L""); }},
        {"clipboard text", Cut::Bounded, [](const std::wstring& t) { return ClipboardPreviewText(t); }},
        {"weather place", Cut::Line, [](const std::wstring& t) {
             // The third argument is empty here, so the parsed candidate becomes the area name.
             WeatherInfo w;
             ParsedWeather p;
             p.placeCandidate = t;
             ApplyWeather(w, p, L"", 0);
             return w.areaName;
         }},
        {"weather condition", Cut::Line, [](const std::wstring& t) {
             WeatherInfo w;
             ParsedWeather p;
             p.description = t;
             ApplyWeather(w, p, L"Paris", 0);
             return w.condition;
         }},
        {"tray file name", Cut::Line, [](const std::wstring& t) { return TrayLabelForPath(L"C:\\Drop\\" + t); }},
        {"tray text label", Cut::Bounded, [](const std::wstring& t) { return TrayTextLabel(t); }},
    };
    for (const Long& l : LongTexts()) {
        for (const Path& p : paths) {
            SCOPED_TRACE(std::string(p.where) + ", " + l.name);
            const std::wstring got = p.enter(l.text);
            // An empty text would pass the upper limits on size and cluster below.
            ASSERT_FALSE(got.empty());
            if (p.cut == Cut::Line) {
                // Equal to one cut of the raw text, so an ellipsis or a shorter limit added on the
                // way would show.
                EXPECT_EQ(got, vm::cut_for_line(l.text));
            } else {
                EXPECT_LE(got.size(), kLookupCardTextMostUnits + 1);
                // When the opening unit is missing, find gives npos, the largest value, so a text
                // that lost its start fails too.
                EXPECT_LE(got.find(l.text.substr(0, 1)), 1u);  // an example opens with its quote
            }
            // The marks are the hard case here: their one cluster has to be cut inside.
            EXPECT_LE(LongestCluster(got), vm::kClusterMostUnits);
        }
    }
}

TEST(OutsideText, OrdinaryTextsComeThroughAsBefore) {
    const LookupResult r = Looked(LookupWikipedia, R"({"title":"Lion","description":"Species of big cat",)"
                                                   R"("extract":"The lion is a large cat. It lives in Africa."})");
    EXPECT_EQ(r.word, L"Lion");
    EXPECT_EQ(r.subtitle, L"Species of big cat");
    EXPECT_EQ(r.definition, L"The lion is a large cat. It lives in Africa.");
    EXPECT_EQ(Shown(L"Mail", L"Hi", L"there").appName, L"Mail");
    // Carriage return and line feed each become a space, so the length stays at four.
    EXPECT_EQ(ClipboardPreviewText(L"a\r\nb"), L"a  b");
    EXPECT_EQ(ClipboardPreviewText(std::wstring(100, L'x')), std::wstring(96, L'x') + L"...");
    EXPECT_EQ(TrayLabelForPath(L"C:\\Drop\\notes.txt"), L"notes.txt");
}
