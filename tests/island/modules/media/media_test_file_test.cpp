// The sessions file of the media test switch.
#include <gtest/gtest.h>

#include "media/media_test_file.h"

// Parses the sessions text into a list, then does the same from raw bytes in three encodings. A
// "[session]" line opens an entry and the key lines after it fill that entry, so losing a header
// also loses or misplaces the keys below it.
TEST(MediaTestFile, SessionsKeysAndWhatIsIgnored) {
    // The text mixes both kinds of line end on purpose. A line is split at its first "=", with
    // spaces around key and value dropped, so "title=A = B" yields "A = B".
    const auto sessions = ParseTestMediaFile(
        L"# players\r\nignored=before any session\r\n[session]\r\napp = Spotify.exe\r\ncurrent=1\r\nplaying=1\r\n"
        L"title=A = B\r\nposition=600000000\r\nend=2400000000\r\nupdated=133000000000000000\r\ncover=C:\\c.png\r\n"
        L"\r\n[session]\napp=vlc\nplaying=yes\nposition=12x\nunknown=1\n");
    ASSERT_EQ(sessions.size(), 2u);
    const TestMediaSession& a = sessions[0];
    EXPECT_EQ(a.appId, L"Spotify.exe");
    EXPECT_TRUE(a.current);
    EXPECT_TRUE(a.playing);
    EXPECT_EQ(a.title, L"A = B");
    EXPECT_TRUE(a.hasTimeline);
    EXPECT_EQ(a.position, 600000000);
    // This value is above 2147483647, so it would not survive a signed 32-bit field.
    EXPECT_EQ(a.endTime, 2400000000);
    ASSERT_TRUE(a.updated.has_value());
    EXPECT_EQ(*a.updated, 133000000000000000);
    EXPECT_EQ(a.coverPath, L"C:\\c.png");
    const TestMediaSession& b = sessions[1];
    EXPECT_EQ(b.appId, L"vlc");
    EXPECT_FALSE(b.current);
    EXPECT_FALSE(b.playing);       // only "1" plays
    EXPECT_FALSE(b.hasTimeline);   // a position that is not a number
    EXPECT_FALSE(b.updated.has_value());
    EXPECT_TRUE(ParseTestMediaFile(L"").empty());
}

TEST(MediaTestFile, AByteOrderMarkDoesNotHideTheFirstSession) {
    const std::string body = "[session]\napp=a.exe\ntitle=Caf\xC3\xA9\n[session]\napp=b.exe\n";
    std::string utf16 = "\xFF\xFE";
    for (const wchar_t c : std::wstring(L"[session]\napp=a.exe\ntitle=Caf\u00E9\n[session]\napp=b.exe\n")) {
        utf16 += char(c & 0xFF);
        utf16 += char(c >> 8);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"UTF-8", body}, {"UTF-8 with its mark", "\xEF\xBB\xBF" + body}, {"UTF-16 with its mark", utf16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sessions = ParseTestMediaBytes(c.bytes);
        ASSERT_EQ(sessions.size(), 2u);
        EXPECT_EQ(sessions[0].appId, L"a.exe");
        EXPECT_EQ(sessions[0].title, L"Caf\u00E9");
        EXPECT_EQ(sessions[1].appId, L"b.exe");
    }
}
