// The web helpers' text and JSON rules.
#include <gtest/gtest.h>

#include "web/json.h"
#include "web/text.h"
#include "web/web_target.h"

// Fixes the exact results of the small text functions that the web modules build on, mostly as
// tables of input and expected output. On the JSON side the functions work in a chain: objects are
// cut out of the text, a string value is found in it still escaped, and JsonUnescape turns that
// into wide text. On the request side, text is encoded for a URL and a host and path become a
// target. Malformed input has a defined result throughout, so a change in an odd-looking row is a
// change for the callers.
TEST(WebText, UrlEncodeKeepsOnlyTheUnreservedBytes) {
    // The accented letter becomes its two UTF-8 bytes, C3 A9, each encoded alone. The slash is
    // encoded too, so this suits one path segment or query value, not a whole path.
    EXPECT_EQ(UrlEncode(L"a b/\u00e9"), "a%20b%2F%C3%A9");
    EXPECT_EQ(UrlEncode(L"AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(UrlEncode(std::wstring(L"ab\0cd", 5)), "ab");  // up to the first NUL
    EXPECT_EQ(UrlEncode(L"+"), "%2B");
    // Each byte becomes the unit of the same value; UTF-8 is not decoded here.
    EXPECT_EQ(WidenAscii("a\xE9"), L"a\u00e9");
    // Unlike UrlEncode, this keeps a NUL and what follows it.
    EXPECT_EQ(WideToUtf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(WebJson, FindStringTakesTheFirstRawStringValue) {
    const std::string json = R"({"a":"x","b":{"a":"y"},"c":"say \"hi\"","d": "spaced","e":"open)";
    struct Case { const char* key; bool found; std::string want; };
    // "a" gives "x", which stands before the nested "y". "b" holds an object, "d" has a space
    // after its colon and "e" has no closing quote, so none of them is found.
    const Case cases[] = {
        {"a", true, "x"}, {"b", false, "-"}, {"c", true, R"(say \"hi\")"}, {"d", false, "-"},
        {"e", false, "-"}, {"missing", false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string out = "-";
        EXPECT_EQ(JsonFindString(json, c.key, out), c.found);
        EXPECT_EQ(out, c.want);  // untouched when not found
    }
    std::string raw;
    ASSERT_TRUE(JsonFindString(json, "c", raw));
    EXPECT_EQ(JsonUnescape(raw), L"say \"hi\"");
}

TEST(WebJson, UnescapeTable) {
    struct Case { std::string raw; std::wstring want; };
    const Case cases[] = {
        {"caf\\u00e9", L"caf\u00e9"},
        {std::string("a\\u0000b"), L"a"},
        {"x\\u12", L"xu12"},
        {"end\\", L"end\\"},
        {"\\n\\r\\t\\b\\f\\/\\\\\\\"", L"\n\r\tbf/\\\""},
        {"\\ud83d\\ude00", L"\ufffd\ufffd"},  // halves of a pair are not joined
        {"\\u00zz", L""},  // reading stops at the first non-digit: unit 0 ends the text
        {"\xC3\xA9\xFF", L"\u00e9\ufffd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(JsonUnescape(c.raw), c.want);
    }
}

TEST(WebJson, ObjectsAreCutByBalancedBracesOutsideStrings) {
    const std::string json = R"({"a":"} {","b":{"c":1}} tail)";
    EXPECT_EQ(JsonObjectAt(json, 0), R"({"a":"} {","b":{"c":1}})");
    EXPECT_EQ(JsonObjectAt(json, json.size()), "");
    // An object that is never closed gives nothing, not a fragment.
    EXPECT_EQ(JsonObjectAt(R"({"a":{)", 0), "");
    // The second object's string holds an escaped quote and then a brace. If that quote ended the
    // string, the brace would be counted and the cut would go wrong.
    const auto objects = JsonSplitObjects(R"([{"a":"x"},{"b":{"c":"\"}"}}])");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], R"({"a":"x"})");
    EXPECT_EQ(objects[1], R"({"b":{"c":"\"}"}})");
    EXPECT_TRUE(JsonSplitObjects("[]").empty());
    EXPECT_TRUE(JsonSplitObjects("").empty());
}

TEST(WebText, StripHtmlDropsTagsAndDecodesKnownEntities) {
    EXPECT_EQ(StripHtml(L"<i>cat</i> &amp; dog&nbsp;&#39;s&#x41;"), L"cat & dog 's" L"A");
    // Zero, a surrogate and 70000, which is above 65535 and doesn't fit one UTF-16 unit, are left
    // as written, like unknown names.
    EXPECT_EQ(StripHtml(L"&unknown; &#0; &#xD800; &#70000; a&b"), L"&unknown; &#0; &#xD800; &#70000; a&b");
    // Dropping "< b >" leaves two spaces side by side, and they come out as one.
    EXPECT_EQ(StripHtml(L"a < b > c"), L"a c");
    EXPECT_EQ(StripHtml(L"x > y"), L"x > y");
    EXPECT_EQ(StripHtml(L"&averyveryl;"), L"&averyveryl;");  // a name over 8 characters
}

TEST(WebText, CollapseAndTruncate) {
    // npos means no limit. npos + 1 wraps to 0, so a length check written with that sum would cut
    // everything.
    EXPECT_EQ(CollapseWhitespace(L"  a \t\n b  ", std::wstring::npos), L"a b");
    EXPECT_EQ(CollapseWhitespace(L"abcdef", 3), L"abcd");
    // Never more than limit + 1 units, also when a collapsed space falls at the limit: 80 units
    // and a space, not 82 in an 80-unit field.
    struct Limit { std::wstring text; size_t limit; std::wstring want; };
    // A collapsed space is kept only if more text follows: at limit 3, "abc  de" gives "abc " but
    // "abc " gives "abc".
    const Limit limits[] = {
        {L"abc  de", 3, L"abc "}, {L"abc de", 4, L"abc d"}, {L"ab cd", 2, L"ab "}, {L"abc ", 3, L"abc"},
        {std::wstring(80, L'x') + L"\t\t yz", 80, std::wstring(80, L'x') + L" "},
        {L"a b", 0, L"a"},
    };
    for (const Limit& c : limits) {
        const std::wstring got = CollapseWhitespace(c.text, c.limit);
        EXPECT_EQ(got, c.want) << c.text.size() << " units, limit " << c.limit;
        EXPECT_LE(got.size(), c.limit + 1);
    }
    // NUL and the no-break space count as whitespace, and a mixed run of them makes one space.
    EXPECT_EQ(CollapseWhitespace(std::wstring(L"a\0\u00a0b", 4), 10), L"a b");
    struct Case { std::wstring text; size_t limit; std::wstring want; };
    // The limit doesn't count the ellipsis. For "one two three four" at 10, the last space in
    // reach is at 7, past half, so the cut falls there. In "ab cdefghijklmnop" it is at 2, so all
    // ten units stay. A comma left at the cut is dropped.
    const Case cases[] = {
        {L"one two three four", 10, L"one two\u2026"},
        {L"ab cdefghijklmnop", 10, L"ab cdefghi\u2026"},  // the only space lies before half
        {L"short", 10, L"short"},
        {L"word, more text here", 6, L"word\u2026"},
        {L"abcd\U0001F600xyz", 5, L"abcd\u2026"},  // never half a pair
        {L"ab cdefgh\u200Dijk", 10, L"ab cdefgh\u2026"},  // a joiner would join the ellipsis to its cluster
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateAtWord(c.text, c.limit), c.want);
    }
}

TEST(WebTarget, TheTestSwitchTakesOnlyALoopbackPort) {
    struct Case { const wchar_t* value; int port; };
    const Case cases[] = {
        {L"http://127.0.0.1:8080", 8080}, {L"http://127.0.0.1:1", 1}, {L"http://127.0.0.1:65535", 65535},
        {L"http://127.0.0.1:65536", -1}, {L"http://127.0.0.1:0", -1}, {L"http://127.0.0.1:", -1},
        {L"http://localhost:8080", -1}, {L"https://127.0.0.1:8080", -1}, {L"http://10.0.0.1:80", -1},
        {L"http://127.0.0.1:80/x", -1}, {L"http://127.0.0.1:8o", -1}, {L"", -1},
    };
    for (const Case& c : cases) {
        const auto port = ParseTestWebBase(c.value);
        // -1 stands for a refused value, which no accepted port from 1 to 65535 can equal.
        EXPECT_EQ(port ? int(*port) : -1, c.port) << std::string(c.value, c.value + wcslen(c.value));
    }
}

TEST(WebTarget, RealHostsGoOverTlsOnPort443) {
    const WebTarget real = WebTargetFor(L"api.example.org", L"/v1/x?q=1", std::nullopt);
    EXPECT_EQ(real.host, L"api.example.org");
    EXPECT_EQ(real.port, 443);
    EXPECT_TRUE(real.secure);
    EXPECT_EQ(real.path, L"/v1/x?q=1");
    // With a port given, the host moves into the path as its first segment and TLS is off, which
    // is how the bench learns which host was meant.
    const WebTarget bench = WebTargetFor(L"api.example.org", L"/v1/x?q=1", std::uint16_t(5000));
    EXPECT_EQ(bench.host, L"127.0.0.1");
    EXPECT_EQ(bench.port, 5000);
    EXPECT_FALSE(bench.secure);
    EXPECT_EQ(bench.path, L"/api.example.org/v1/x?q=1");
}
