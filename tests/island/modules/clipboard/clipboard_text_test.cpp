// The Clipboard activity's text and size rules.
#include <gtest/gtest.h>

#include "clipboard/clipboard_text.h"

TEST(ClipboardText, PreviewAndAppNameCuts) {
    // The carriage return and the line feed each become one space, so a CRLF leaves two.
    EXPECT_EQ(ClipboardPreviewText(L"a\r\nb"), L"a  b");
    EXPECT_EQ(ClipboardPreviewText(std::wstring(96, L'x')), std::wstring(96, L'x'));
    EXPECT_EQ(ClipboardPreviewText(std::wstring(97, L'x')), std::wstring(96, L'x') + L"...");
    // A cut never splits a surrogate pair: one unit earlier.
    const std::wstring pair = std::wstring(95, L'x') + L"\U0001F600" + L"y";
    // 95 units and a two-unit pair: a cut at 96 would keep half the pair, so 95 remain.
    EXPECT_EQ(ClipboardPreviewText(pair), std::wstring(95, L'x') + L"...");
    EXPECT_EQ(ClipboardAppName(std::wstring(30, L't')), std::wstring(24, L't') + L"...");
    EXPECT_EQ(ClipboardAppName(std::wstring(24, L't')), std::wstring(24, L't'));
    // 22 units plus the pair are exactly 24 and stay whole; with 23 the pair straddles the limit
    // and is dropped.
    EXPECT_EQ(ClipboardAppName(std::wstring(22, L't') + L"\U0001F600"), std::wstring(22, L't') + L"\U0001F600");
    EXPECT_EQ(ClipboardAppName(std::wstring(23, L't') + L"\U0001F600"), std::wstring(23, L't') + L"...");
}

TEST(ClipboardText, ThumbnailSizes) {
    struct Case { int w, h, ww, wh; };
    // The longer side shrinks to 160 and the other follows: 1080 * 160 / 1920 = 90. 300x1 would
    // give about 0.53 but yields 1. A zero or negative side gives 0x0.
    const Case cases[] = {{1920, 1080, 160, 90}, {300, 1, 160, 1}, {100, 50, 100, 50}, {1, 300, 1, 160},
                          {160, 160, 160, 160}, {0, 10, 0, 0}, {10, -1, 0, 0}, {161, 161, 160, 160}};
    for (const Case& c : cases) {
        const ThumbnailSize s = ClipboardThumbnailSize(c.w, c.h);
        EXPECT_EQ(s.width, c.ww) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.wh) << c.w << "x" << c.h;
    }
}

TEST(ClipboardText, ABlockWithoutItsNulIsReadToItsEnd) {
    const wchar_t units[] = {L'a', L'b', L'c', L'd'};
    // The size is in bytes: 6 bytes are three units, so the fourth is not read.
    EXPECT_EQ(TextOfBlock(units, 6), L"abc");
    EXPECT_EQ(TextOfBlock(units, 7), L"abc");  // an odd byte is not a unit
    const wchar_t withNul[] = {L'a', 0, L'c'};
    EXPECT_EQ(TextOfBlock(withNul, 6), L"a");
    EXPECT_EQ(TextOfBlock(units, 0), L"");
}
