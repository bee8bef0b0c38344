/*
 * Covers the strict JSON parser, the tree of values it returns, the ordering of members by name
 * and the writer. Text goes through `parse` into a `Value` tree, and `write` turns a tree back
 * into text; a `Writer` can also be fed call by call, with its errors reported by `finish`.
 * Results are tested with `ok()` before use wherever failure is the point in question.
 */
#include "config/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vm::json {
namespace {

// Lines and columns count from one, so the leading space puts the object at column 2. Numbers keep
// their source text rather than a converted value.
TEST(Json, ParsesValuesWithTheirPositions) {
    auto v = parse(" {\"a\": [1, true, null],\n  \"b\": \"x\\u00e9\\ud83d\\ude00\\n\"}\t\r\n");
    ASSERT_TRUE(v.ok()) << v.error().text();
    ASSERT_TRUE(v->is_object());
    ASSERT_EQ(v->members.size(), 2u);
    EXPECT_EQ(v->pos.line, 1u);
    EXPECT_EQ(v->pos.column, 2u);
    const Value& a = v->members[0].value;
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[0].text, "1");
    EXPECT_TRUE(a.items[1].boolean);
    EXPECT_TRUE(a.items[2].is_null());
    // A member's own position is that of its key, and its value has a separate one: after two
    // spaces the key starts at column 3, and after `"b": ` the value starts at column 8.
    EXPECT_EQ(v->members[1].pos.line, 2u);
    EXPECT_EQ(v->members[1].pos.column, 3u);
    EXPECT_EQ(v->members[1].value.pos.column, 8u);
    // The two surrogate escapes must join into one four-byte UTF-8 character; encoding each half
    // alone would give invalid UTF-8.
    EXPECT_EQ(v->members[1].value.text, "x\xC3\xA9\xF0\x9F\x98\x80\n");
}

// Lookup by name returns the first of the repeated members, while the later ones remain reachable
// through `members`.
TEST(Json, KeepsRepeatedKeysInOrder) {
    auto v = parse(R"({"k": 1, "k": 2})");
    ASSERT_TRUE(v.ok());
    ASSERT_EQ(v->members.size(), 2u);
    EXPECT_EQ(v->find("k")->text, "1");
    EXPECT_EQ(v->members[1].value.text, "2");
}

TEST(Json, RefusesWhatIsNotStrictJson) {
    struct Case {
        std::string_view text;
        std::string_view message;  // part of the error
        uint32_t line, column;
    };
    const Case cases[] = {
        {"", "unexpected end of text", 1, 1},
        {"  \n ", "unexpected end of text", 2, 2},
        {"\xEF\xBB\xBF{}", "unexpected character", 1, 1},
        {"{} x", "trailing characters", 1, 4},
        {"{}{}", "trailing characters", 1, 3},
        {"[1,]", "unexpected character", 1, 4},
        {"{\"a\":1,}", "expected a key", 1, 8},
        {"{'a':1}", "expected a key", 1, 2},
        {"{\"a\" 1}", "expected `:`", 1, 6},
        {"[1 2]", "expected `,` or `]`", 1, 4},
        {"tru", "invalid literal", 1, 1},
        {"nul", "invalid literal", 1, 1},
        {"01", "leading zero", 1, 2},
        {"-", "invalid number", 1, 2},
        {"1.", "digit expected", 1, 3},
        {"1e", "digit expected", 1, 3},
        {"+1", "unexpected character", 1, 1},
        {".5", "unexpected character", 1, 1},
        {"NaN", "unexpected character", 1, 1},
        {"\"a\tb\"", "control character", 1, 3},
        {"\"\\x\"", "invalid escape", 1, 2},
        {"\"\\u12\"", "invalid \\u escape", 1, 4},
        {"\"\\ud83d\"", "unpaired surrogate", 1, 2},
        {"\"\\ude00\"", "unpaired surrogate", 1, 2},
        {"\"\\ud83d\\u0041\"", "unpaired surrogate", 1, 2},
        {"\"\xC3(\"", "invalid UTF-8", 1, 2},
        {"\"\xED\xA0\x80\"", "invalid UTF-8", 1, 2},
        {"\"abc", "end of text inside a string", 1, 5},
        {"[1, // c\n 2]", "unexpected character", 1, 5},
        {"\n\n   {\"a\": [1, 2, x]}", "unexpected character", 3, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        auto v = parse(c.text);
        ASSERT_FALSE(v.ok());
        // Only a part of the message is matched, so its wording may grow around that part.
        EXPECT_NE(v.error().message.find(c.message), std::string::npos) << v.error().message;
        EXPECT_EQ(v.error().pos.line, c.line);
        EXPECT_EQ(v.error().pos.column, c.column);
        EXPECT_NE(v.error().text().find(" at line " + std::to_string(c.line) + " column "), std::string::npos);
    }
}

// Order is by byte value, so capitals come first: "B" before "a", "Z" before "z". Sorting reaches
// into nested objects and into objects inside arrays, and of the three "b" members the last, 3,
// survives. That is the opposite choice to `find`, which returns the first.
TEST(Json, MembersOrderedByNameKeepTheLastRepeat) {
    auto v = parse(R"({"b": 1, "a": {"z": 1, "Z": 2}, "b": 2, "B": [{"y": 1, "x": 2}], "b": 3})");
    ASSERT_TRUE(v.ok());
    order_members_by_name(*v);
    EXPECT_EQ(*write(*v, Layout::Compact), R"({"B":[{"x":2,"y":1}],"a":{"Z":2,"z":1},"b":3})");
}

// The limit is inclusive: exactly `kMaxDepth` nested arrays parse, one more is refused.
TEST(Json, NestingIsLimited) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse(nested(kMaxDepth)).ok());
    auto deep = parse(nested(kMaxDepth + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().message.find("nesting"), std::string::npos);
    // Far deeper than any stack would survive by recursion.
    EXPECT_FALSE(parse(std::string(1000000, '[')).ok());
    EXPECT_FALSE(parse(std::string(500000, '{') ).ok());
    std::string objects;
    // A brace can't directly follow a brace, so each object needs a key before the next can open
    // inside it.
    for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(parse(objects).ok());
}

TEST(Json, NumbersKeepIntegerAndFractionApart) {
    struct Case {
        std::string_view text;
        bool integer;
        std::optional<int64_t> i64;
        std::optional<uint64_t> u64;
    };
    const Case cases[] = {
        {"48", true, 48, 48},
        {"0", true, 0, 0},
        {"-0", false, std::nullopt, std::nullopt},
        {"48.0", false, std::nullopt, std::nullopt},
        {"4.8e1", false, std::nullopt, std::nullopt},
        {"1E2", false, std::nullopt, std::nullopt},
        {"-1", true, -1, std::nullopt},
        {"-9223372036854775808", true, INT64_MIN, std::nullopt},
        {"-9223372036854775809", true, std::nullopt, std::nullopt},
        {"18446744073709551615", true, std::nullopt, UINT64_MAX},
        {"18446744073709551616", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        auto v = parse(c.text);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v->is_integer(), c.integer);
        EXPECT_EQ(v->as_int64(), c.i64);
        EXPECT_EQ(v->as_uint64(), c.u64);
    }
    // 0.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(parse("2.5e-1")->as_double(), 0.25);
}

// Pretty output indents by two spaces, keeps empty arrays and objects on one line and ends without
// a newline. Compact output drops the layout spaces but not the one inside "x y".
TEST(Json, WritesBothLayoutsFromOneWriter) {
    auto v = parse(R"({"a": [1, {"b": null}, [], {}], "c": "x y", "d": {"e": false}})");
    ASSERT_TRUE(v.ok());
    auto pretty = write(*v, Layout::Pretty);
    ASSERT_TRUE(pretty.ok());
    EXPECT_EQ(*pretty,
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    {\n"
              "      \"b\": null\n"
              "    },\n"
              "    [],\n"
              "    {}\n"
              "  ],\n"
              "  \"c\": \"x y\",\n"
              "  \"d\": {\n"
              "    \"e\": false\n"
              "  }\n"
              "}");
    auto compact = write(*v, Layout::Compact);
    ASSERT_TRUE(compact.ok());
    EXPECT_EQ(*compact, R"({"a":[1,{"b":null},[],{}],"c":"x y","d":{"e":false}})");
    EXPECT_EQ(*write(Value::array(), Layout::Pretty), "[]");
    EXPECT_EQ(*write(Value::from_string("s"), Layout::Pretty), "\"s\"");
}

TEST(Json, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string_view in, out;
    };
    // The row with a zero byte passes its length explicitly, since a view built from the bare
    // literal would end at that byte. The slash, byte 7F and characters beyond ASCII are written
    // as they are.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"\x1b", "\"\\u001b\""},
        {"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        Writer w(Layout::Compact);
        w.string(c.in);
        auto text = w.finish();
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, c.out);
        // Reading the output back shows that escaping loses nothing, the zero byte included.
        auto back = parse(*text);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->text, c.in);
    }
}

// A misused writer is still called to the end; the failure must surface in `finish`, even when the
// calls after the bad one were correct.
TEST(Json, WriterRefusesWhatNoReaderWouldTake) {
    {
        Writer w;
        w.begin_object();
        w.key("k");
        w.string("\xC3");
        w.end_object();
        EXPECT_FALSE(w.finish().ok());
    }
    {
        Writer w;
        w.number(std::numeric_limits<double>::infinity());
        EXPECT_FALSE(w.finish().ok());
    }
    {
        Writer w;
        // An array that is still open makes the text incomplete, so `finish` has to refuse it.
        w.begin_array();
        EXPECT_FALSE(w.finish().ok());
    }
    {
        Writer w;
        w.begin_object();
        w.null();  // no key
        w.end_object();
        EXPECT_FALSE(w.finish().ok());
    }
    // A number carries its text into the output, so a tree built by hand could otherwise smuggle
    // in something that isn't one number.
    Value bad;
    bad.kind = Kind::Number;
    bad.text = "1 2";
    EXPECT_FALSE(write(bad).ok());
    EXPECT_FALSE(write(Value::from_double(std::nan(""))).ok());
    EXPECT_EQ(*write(Value::from_double(-2.5)), "-2.5");
    Writer w;
    // The expected text is the short form that reads back to the same double, not its long binary
    // expansion.
    w.number(0.1);
    EXPECT_EQ(*w.finish(), "0.1");
}

}  // namespace
}  // namespace vm::json
