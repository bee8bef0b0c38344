#include <gtest/gtest.h>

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
