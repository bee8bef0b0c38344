#include <gtest/gtest.h>

#include <cstdint>

#include "base/text.h"
#include "base/text_cut.h"

TEST(Text, Utf8RoundTripsAndReplacesBrokenInput) {
    struct Case { std::string_view in; bool valid; std::wstring wide; };
    const Case cases[] = {
        {"abc", true, L"abc"},
        {"\xC3\xA9t\xC3\xA9", true, L"\u00E9t\u00E9"},
        {"\xF0\x9F\x98\x80", true, L"\U0001F600"},
        {"\xC0\x80", false, L"\uFFFD\uFFFD"},          // overlong NUL
        {"\xED\xA0\x80", false, L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"a\xE2\x82", false, L"a\uFFFD\uFFFD"},           // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(vm::is_valid_utf8(c.in), c.valid);
        EXPECT_EQ(vm::utf8_to_wide(c.in), c.wide);
        if (c.valid) { EXPECT_EQ(vm::wide_to_utf8(c.wide), c.in); }
    }
    EXPECT_EQ(vm::wide_to_utf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

// The UTF-8 cut is the wide cut: the same units kept, whatever the length or the bytes at the
// edge of the part it decodes.
TEST(Text, Utf8CutAgreesWithTheWideCut) {
    auto repeat = [](std::string_view piece, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    struct Case { std::string name; std::string text; std::size_t most; };
    const Case cases[] = {
        {"short", "Notepad \xC3\xA9t\xC3\xA9", vm::kLineTextMostUnits},
        {"exactly most", std::string(500, 'a'), vm::kLineTextMostUnits},
        {"50,000 letters", std::string(50000, 'a'), vm::kLineTextMostUnits},
        {"20,000 emoji", repeat("\xF0\x9F\x98\x80", 20000), vm::kLineTextMostUnits},
        {"emoji across the edge", "a" + repeat("\xF0\x9F\x98\x80", 300), 8},
        {"50,000 marks", "a" + repeat("\xCC\x81", 50000), vm::kLineTextMostUnits},
        {"three-byte letters", repeat("\xE6\x97\xA5", 50000), vm::kLineTextMostUnits},
        {"broken bytes", repeat("\xE2\x82", 2000) + repeat("\x80", 2000), 40},
        {"stray continuations", repeat("\x80", 100), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cut = vm::cut_for_line_utf8(c.text, c.most);
        EXPECT_EQ(vm::utf8_to_wide(cut), vm::cut_for_line(vm::utf8_to_wide(c.text), c.most));
        if (vm::utf8_to_wide(c.text).size() <= c.most && c.name != "50,000 marks") { EXPECT_EQ(cut, c.text); }
    }
    EXPECT_EQ(vm::cut_for_line_utf8(std::string(50000, 'a')), std::string(500, 'a') + "\xE2\x80\xA6");
}

// A limit near the largest size keeps what fits, like any other: no part of the text is lost
// without the ellipsis, whatever the arithmetic on the limit.
TEST(Text, CutTakesAnyLimit) {
    std::string stack = "a";
    for (int i = 0; i < 40; ++i) stack += "\xCC\x81";  // a letter with 40 marks: its cluster is cut
    std::string stack_cut = "a";
    for (std::size_t i = 0; i + 1 < vm::kClusterMostUnits; ++i) stack_cut += "\xCC\x81";
    stack_cut += "\xE2\x80\xA6";
    constexpr std::size_t kMost = SIZE_MAX;
    struct Case { const char* name; std::size_t most; };
    const Case limits[] = {
        {"largest", kMost},
        {"largest less one", kMost - 1},
        {"largest less two", kMost - 2},
        {"first whose bytes wrap", kMost / 3 - 1},
        {"last whose bytes fit", kMost / 3 - 2},
        {"half the largest", kMost / 2},
    };
    struct Text { std::string text, want; };
    const Text texts[] = {
        {"hello or", "hello or"},
        {"\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC"},
        {stack + " tail", stack_cut},
    };
    for (const Case& c : limits) {
        for (const Text& t : texts) {
            SCOPED_TRACE(std::string(c.name) + ": " + t.text);
            EXPECT_EQ(vm::cut_for_line_utf8(t.text, c.most), t.want);
            EXPECT_EQ(vm::cut_for_line(vm::utf8_to_wide(t.text), c.most), vm::utf8_to_wide(t.want));
        }
    }
}

// The ellipsis starts a cluster of its own: a kept part that ends in a zero-width joiner loses
// the joiner, else the "…" would join the cluster before it and could take it past the bound.
TEST(Text, CutLeavesNoJoinerBeforeTheEllipsis) {
    auto times = [](const std::wstring& piece, std::size_t n) {
        std::wstring s;
        for (std::size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    const std::wstring zwj = L"\u200D", acute = L"\u0301", woman = L"\U0001F469", girl = L"\U0001F467";
    struct Case { const char* name; std::wstring text; std::size_t most; std::wstring want; };
    const Case cases[] = {
        {"joined letters at the cluster bound", L"a" + times(zwj + L"b", 20), vm::kLineTextMostUnits,
         L"a" + times(zwj + L"b", 15) + L"\u2026"},
        {"marks and a joiner at the cluster bound", L"a" + times(acute, vm::kClusterMostUnits - 2) + zwj + L"b",
         vm::kLineTextMostUnits, L"a" + times(acute, vm::kClusterMostUnits - 2) + L"\u2026"},
        {"a family cut by the limit", woman + zwj + girl + L" x", 3, woman + L"\u2026"},
        {"joiners in a row", L"a" + times(zwj, 5) + L"b", 4, L"a\u2026"},
        {"nothing but joiners", times(zwj, 6), 4, L"\u2026"},
        {"a joiner kept whole is left alone", L"ab" + zwj, 3, L"ab" + zwj},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring cut = vm::cut_for_line(c.text, c.most);
        EXPECT_EQ(cut, c.want);
        EXPECT_EQ(vm::cut_for_line(cut, c.most), cut);
        EXPECT_EQ(vm::cut_for_line_utf8(vm::wide_to_utf8(c.text), c.most), vm::wide_to_utf8(c.want));
    }
    // The same rule for any character added after a text (a quote, a separator).
    EXPECT_EQ(vm::append_unjoined(L"a" + times(zwj, 2), L"\u201D"), L"a\u201D");
    EXPECT_EQ(vm::append_unjoined(L"a" + zwj + L"b", L" \u00B7 c"), L"a" + zwj + L"b \u00B7 c");
    EXPECT_EQ(vm::append_unjoined(zwj, L"x"), L"x");
}
