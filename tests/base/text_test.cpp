#include <gtest/gtest.h>

#include "base/text.h"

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
