/*
 * Pins down the text rules that tie program paths, notification sources and slot ids together,
 * mostly through tables of inputs and wanted results. The tests share no state, and each calls one
 * free function directly, so no window or graphics device is involved. Text is UTF-8 throughout,
 * and several cases use non-ASCII letters to catch code that works on bytes.
 */
#include <gtest/gtest.h>

#include "bar/item_identity.h"

namespace vm {
namespace {

TEST(ItemIdentity, NotificationMatching) {
    // One source of each form: an AppsFolder id, a full drive path and a bare file name. Rows
    // named "Nothing" rule out a match by name, so their result depends on these sources alone.
    const std::vector<std::string> sources = {"shell:AppsFolder\\Contoso.Chat_abc!App",
                                              "c:\\program files\\contoso\\chatter.exe",
                                              "updater.exe"};
    struct Case { const char* name; const char* app_name; const char* id; bool want; };
    // "app" is the last word of its name and also a word of the first source, so that row shows a
    // short stem refused on both routes.
    const Case cases[] = {
        {"AppsFolder id in another case", "Contoso Chat", "SHELL:APPSFOLDER\\contoso.chat_abc!app", true},
        {"other shell id never by name", "Recycle", "shell:RecycleBinFolder.exe", false},
        {"stem is the last word of the name", "Contoso Team Chatter", "c:\\x\\chatter.exe", true},
        {"stem equals the name's letters", "Note-Pad", "c:\\windows\\notepad.exe", true},
        {"stem of three characters", "Contoso App", "c:\\x\\app.exe", false},
        {"stem only the start of a word", "Chatterbox", "c:\\x\\chatter.exe", false},
        {"stem with a hyphen", "my-tool", "c:\\x\\my-tool.exe", false},
        {"repeated .exe removed", "Viewer", "d:/viewer.exe.exe", true},
        {"not an executable", "Viewer", "c:\\viewer.lnk", false},
        {"word in a source without a drive", "Nothing", "c:\\y\\updater.exe", true},
        {"drive paths are not searched", "Nothing", "c:\\y\\chatter.exe", false},
        {"word of the AppsFolder source", "Nothing", "c:\\y\\contoso.exe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notification_matches_app(c.app_name, sources, c.id), c.want);
    }
}

TEST(ItemIdentity, ContainsWord) {
    struct Case { const char* word; const char* text; bool want; };
    // Digits count as part of a word, while hyphens, brackets and emoji end one. The emoji literal
    // is split because the "c" of "chat" would otherwise extend the hex escape.
    const Case cases[] = {
        {"chat", "Contoso (Chat)", true},   {"chat", "chat", true},
        {"chat", "2chat", false},           {"chat", "chat-2", true},
        {"chat", "chatter", false},         {"chat", "...,,chat", true},
        {"caf\xC3\xA9", "Le CAF\xC3\x89 du coin", true},
        {"\xD0\xBF\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0", "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0 \xE2\x80\x94 2", true},
        {"chat", "\xF0\x9F\x92\xAC" "chat", true},
        {"", "a  b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " in " + c.text);
        EXPECT_EQ(contains_word(c.word, c.text), c.want);
    }
}

TEST(ItemIdentity, TrayItemKind) {
    struct Case { const char* id; std::optional<std::uint8_t> want; };
    // The field after the prefix must match whole: "vol" followed by a colon gives 2, but "volume"
    // gives nothing.
    const Case cases[] = {
        {"velmoran:tray:overflow", 0}, {"velmoran:tray:net:wifi3", 1}, {"velmoran:tray:vol:2:u:50", 2},
        {"velmoran:tray:notif:1", 3},  {"velmoran:tray:quick", 4},     {"velmoran:tray:volume", std::nullopt},
        {"velmoran:tray:", std::nullopt}, {"velmoran:tra", std::nullopt}, {"velmoran:start", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tray_item_kind(c.id), c.want);
    }
}

TEST(ItemIdentity, PushExeCandidate) {
    std::vector<std::string> list;
    // Stored trimmed and in lower case, so the next push is a duplicate and adds nothing.
    push_exe_candidate(list, "  C:\\Apps\\TOOL.EXE \t");
    push_exe_candidate(list, "c:\\apps\\tool.exe");
    push_exe_candidate(list, "c:\\apps\\readme.txt");
    push_exe_candidate(list, "\xC2\xA0" "D:\\\xC3\x89" "DIT.exe ");  // no-break space trimmed
    EXPECT_EQ(list, (std::vector<std::string>{"c:\\apps\\tool.exe", "d:\\\xC3\xA9" "dit.exe"}));
}

TEST(ItemIdentity, TruncateWithEllipsis) {
    EXPECT_EQ(truncate_with_ellipsis("abcde", 5), "abcde");
    // The limit includes the ellipsis: with 5, four characters stay.
    EXPECT_EQ(truncate_with_ellipsis("abcdef", 5), "abcd\xE2\x80\xA6");
    EXPECT_EQ(truncate_with_ellipsis("ab  cdef", 4), "ab \xE2\x80\xA6");  // white space kept
    // Characters, not bytes.
    EXPECT_EQ(truncate_with_ellipsis("\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(truncate_with_ellipsis("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

TEST(ItemIdentity, LogoAndLanguage) {
    // 48 x 48 pixels at four bytes each, 9216 bytes; the caller passes no dimensions.
    auto icon = share_logo_image(std::vector<std::uint8_t>(48 * 48 * 4, 7));
    EXPECT_EQ(icon->width, 48u);
    EXPECT_EQ(icon->height, 48u);
    EXPECT_EQ(icon.use_count(), 1);
    // The low ten bits of a LANGID hold the primary language: 0x0A here, 0x09 (English) below.
    EXPECT_EQ(ui_language_from_langid(0x0C0A), 1);  // Spanish (Spain)
    EXPECT_EQ(ui_language_from_langid(0x0409), 2);
}

}  // namespace
}  // namespace vm
