// The file tray's rules by tables: the items file's bytes, the parse of the load, the list's
// additions, text labels, virtual-file names and the page's texts and rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_tray/tray_rules.h"
#include "state/tray_load.h"

namespace {

// Derives the label from the path, so entries made here carry the name the tray itself would show;
// kind and size keep the type's defaults.
TrayItem File(const std::wstring& path) {
    TrayItem t;
    t.path = path;
    t.label = TrayLabelForPath(path);
    return t;
}

// Pins the exact bytes written, since a stored list has to stay readable by ParseTrayItemsFile.
TEST(TrayItemsFile, BytesForEachKindOfEntry) {
    struct Case {
        const char* name;
        std::vector<SavedTrayEntry> entries;
        std::string want;
    };
    // An entry is kind, label, then path or text. Kind 0 becomes an F line holding just the path,
    // so the label a.txt is not written; kind 1 becomes a T line with label and text. Tab,
    // carriage return, line feed and backslash turn into two-character escapes, which keeps one
    // entry on one line and leaves a raw tab as a separator only. Each backslash is doubled once
    // by the format and once more by the C++ literal.
    const Case cases[] = {
        {"empty list", {}, "VTLFT 1\n"},
        {"file", {{0, L"a.txt", L"C:\\Users\\me\\a.txt"}}, "VTLFT 1\nF\tC:\\\\Users\\\\me\\\\a.txt\n"},
        {"text with tab, breaks and backslash",
         {{1, L"lab\tel", L"one\ttwo\r\nthree\\"}},
         "VTLFT 1\nT\tlab\\tel\tone\\ttwo\\r\\nthree\\\\\n"},
        {"non-ASCII as UTF-8", {{1, L"\u00e9", L"\u20ac\U0001F600"}},
         "VTLFT 1\nT\t\xC3\xA9\t\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
        {"oldest first", {{0, L"", L"C:\\a"}, {1, L"x", L"y"}}, "VTLFT 1\nF\tC:\\\\a\nT\tx\ty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildTrayItemsFile(c.entries), c.want);
    }
}

TEST(TrayItemsFile, ParseReadsBackWhatWasWritten) {
    // The file entry is saved with an empty label and must come back with one rebuilt from the
    // last part of its path. The text entry holds each character that needs escaping.
    const std::vector<SavedTrayEntry> entries = {{0, L"", L"C:\\dir\\r\u00e9sum\u00e9.pdf"},
                                                 {1, L"label\t1", L"text\r\nwith \\ and \t"}};
    const std::vector<TrayItem> items = ParseTrayItemsFile(BuildTrayItemsFile(entries));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, 0);
    EXPECT_EQ(items[0].path, L"C:\\dir\\r\u00e9sum\u00e9.pdf");
    EXPECT_EQ(items[0].label, L"r\u00e9sum\u00e9.pdf");
    EXPECT_EQ(items[1].kind, 1);
    EXPECT_EQ(items[1].label, L"label\t1");
    EXPECT_EQ(items[1].text, L"text\r\nwith \\ and \t");
}

TEST(TrayItemsFile, ParseCases) {
    struct Want {
        std::uint8_t kind;
        std::wstring path, label, text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Want> want;
    };
    // The header has to match including its line feed, or nothing is loaded; a bad line after it
    // costs only that line. Escapes are resolved after the split into lines and fields: a
    // backslash before an unknown letter is dropped (\q gives q), and one with nothing after it is
    // kept.
    const Case cases[] = {
        {"empty file", "", {}},
        {"foreign header", "VTLFT 2\nT\ta\tb\n", {}},
        {"header without its line feed", "VTLFT 1", {}},
        {"header only", "VTLFT 1\n", {}},
        {"T line without its second tab skipped", "VTLFT 1\nT\tonly\nT\tl\tt\n", {{1, L"", L"l", L"t"}}},
        {"trailing backslash stays", "VTLFT 1\nT\tl\tend\\\n", {{1, L"", L"l", L"end\\"}}},
        {"empty label becomes Text", "VTLFT 1\nT\t\tbody\n", {{1, L"", L"Text", L"body"}}},
        {"empty text skipped", "VTLFT 1\nT\tlabel\t\n", {}},
        {"last line without line feed", "VTLFT 1\nF\tC:\\\\x\\\\y.txt", {{0, L"C:\\x\\y.txt", L"y.txt", L""}}},
        {"path ending in a slash keeps the whole path as label", "VTLFT 1\nF\tC:\\\\dir\\\\\n",
         {{0, L"C:\\dir\\", L"C:\\dir\\", L""}}},
        {"short, unknown and tabless lines skipped", "VTLFT 1\nF\t\nX\tfoo\nFxbar\n\nF\tC:\\\\a\n",
         {{0, L"C:\\a", L"a", L""}}},
        {"escaped TAB, CR and LF", "VTLFT 1\nT\ta\\tb\tc\\r\\nd\\q\n", {{1, L"", L"a\tb", L"c\r\ndq"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TrayItem> got = ParseTrayItemsFile(c.bytes);
        // Stops the case on a wrong count, because the loop indexes both lists by the parsed size.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind);
            EXPECT_EQ(got[i].path, c.want[i].path);
            EXPECT_EQ(got[i].label, c.want[i].label);
            EXPECT_EQ(got[i].text, c.want[i].text);
        }
    }
}

TEST(TrayItemsFile, RemotePathsAreTold) {
    struct Case {
        const wchar_t* path;
        bool remote;
    };
    const Case cases[] = {{L"\\\\server\\share\\a.txt", true}, {L"//server/share/a", true},
                          {L"\\\\?\\UNC\\server\\share\\a", true}, {L"\\\\?\\C:\\a.txt", false},
                          {L"\\\\.\\pipe\\x", false}, {L"C:\\a.txt", false}, {L"a", false}};
    for (const Case& c : cases) {
        // Narrows each wide character by plain conversion, which is enough for a trace because
        // these paths are ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
        EXPECT_EQ(IsRemoteTrayPath(c.path), c.remote);
    }
}

TEST(TrayList, FilesReplaceSamePathIgnoringCaseAndCapacityDropsOldest) {
    std::vector<TrayItem> list;
    // The list runs from oldest to newest. A path that is already present is removed and the new
    // entry goes to the end, so A.TXT takes the place of a.txt but lands behind b.txt, in its new
    // spelling.
    InsertTrayFileItems(list, {File(L"c:\\a.txt"), File(L"C:\\b.txt")}, 10);
    InsertTrayFileItems(list, {File(L"C:\\A.TXT")}, 10);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, L"C:\\b.txt");
    EXPECT_EQ(list[1].path, L"C:\\A.TXT");  // now the newest

    list.clear();
    // Eleven single insertions into a capacity of ten push out f0 alone, so f1 becomes the oldest.
    for (int i = 0; i < 11; ++i) InsertTrayFileItems(list, {File(L"C:\\f" + std::to_wstring(i))}, 10);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().path, L"C:\\f1");
    // A capacity of 0 acts like 1: the entry just added survives and the ten older ones go.
    for (int capacity : {0, 1}) {
        InsertTrayFileItems(list, {File(L"C:\\g")}, capacity);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].path, L"C:\\g");
    }
}

TEST(TrayList, TextsReplaceOnlyTheSameTextExactly) {
    std::vector<TrayItem> list;
    // Unlike paths, texts compare with case. The third text removes the first one and is appended,
    // which leaves hello, then Hello.
    for (const wchar_t* text : {L"Hello", L"hello", L"Hello"}) {
        TrayItem item;
        ASSERT_TRUE(MakeTrayTextItem(text, item));
        InsertTrayTextItem(list, item, 10);
    }
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, L"hello");
    EXPECT_EQ(list[1].text, L"Hello");
    EraseTrayItems(list, 0, 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, L"Hello");
    EraseTrayItems(list, 0, 99);  // a range past the end stops at the end
    EXPECT_TRUE(list.empty());
}

TEST(TrayText, ItemsAndLabels) {
    const std::wstring sixty(60, L'x');
    struct Case {
        const char* name;
        std::wstring text;
        bool made;
        std::wstring wantText, wantLabel;
    };
    // The stored text loses only trailing blanks, while the label is trimmed at both ends and has
    // each run of blanks or breaks folded to one space. Labels over 60 units are cut and get three
    // dots. With 59 x and a blank, the cut at 60 would end in that blank, so it is dropped too;
    // with 59 x and an emoji, unit 60 is the first half of a surrogate pair, so the cut moves back
    // to 59.
    const Case cases[] = {
        {"blanks and line breaks only", L" \t\r\n  \n", false, L"", L""},
        {"trailing blanks stripped", L"  hello world \r\n\t", true, L"  hello world", L"hello world"},
        {"blanks folded", L"a\t\tb\r\n\r\nc   d", true, L"a\t\tb\r\n\r\nc   d", L"a b c d"},
        {"exactly sixty", sixty, true, sixty, sixty},
        {"sixty-one is cut", sixty + L"y", true, sixty + L"y", sixty + L"..."},
        {"cut at a blank loses the blank", std::wstring(59, L'x') + L" yz", true, std::wstring(59, L'x') + L" yz",
         std::wstring(59, L'x') + L"..."},
        {"a pair at the cut stays whole", std::wstring(59, L'x') + L"\U0001F600z", true,
         std::wstring(59, L'x') + L"\U0001F600z", std::wstring(59, L'x') + L"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayItem item;
        ASSERT_EQ(MakeTrayTextItem(c.text, item), c.made);
        // A refused text has no item to compare.
        if (!c.made) continue;
        EXPECT_EQ(item.kind, 1);
        EXPECT_EQ(item.text, c.wantText);
        EXPECT_EQ(item.label, c.wantLabel);
        EXPECT_TRUE(item.path.empty());
    }
}

TEST(TrayText, LongTextsAreCutWithoutSplittingAPair) {
    TrayItem item;
    ASSERT_TRUE(MakeTrayTextItem(std::wstring(150000, L'a'), item));
    EXPECT_EQ(item.text.size(), 100000u);
    EXPECT_EQ(item.label, std::wstring(60, L'a') + L"...");

    // The pair takes units 100000 and 100001, so the limit of 100000 would keep half of it. The
    // cut falls back to 99999, and the tail is lost with it.
    const std::wstring paired = std::wstring(99999, L'a') + L"\U0001F600" + L"tail";
    ASSERT_TRUE(MakeTrayTextItem(paired, item));
    EXPECT_EQ(item.text, std::wstring(99999, L'a'));
}

TEST(VirtualFileNames, Cleaning) {
    struct Case {
        std::wstring name, want;
    };
    // Only the part after the last slash of either kind counts. Forbidden and control characters
    // become one underscore each, trailing dots and blanks go, and a name left empty gets the
    // fallback. Device names are matched without case and without their extension. The cut to 120
    // units comes before a last trim: 119 a and .bbb is cut to 119 a and a dot, and the dot then
    // goes.
    const Case cases[] = {
        {L"report.pdf", L"report.pdf"},
        {L"...", L"dropped-file"},
        {L"", L"dropped-file"},
        {L"a:b?c*.txt", L"a_b_c_.txt"},
        {L"x<y>z|\"q\".txt", L"x_y_z__q_.txt"},
        {L"dir\\sub/inner.doc", L"inner.doc"},
        {L"tab\there\x01.txt", L"tab_here_.txt"},
        {L"name. . .", L"name"},
        {L"CON", L"_CON"},
        {L"nul.txt", L"_nul.txt"},
        {L"Com1.log", L"_Com1.log"},
        {L"LPT9", L"_LPT9"},
        {L"COM0", L"COM0"},
        {L"console.txt", L"console.txt"},
        {L"LPT10", L"LPT10"},
        {std::wstring(119, L'a') + L".bbb", std::wstring(119, L'a')},
        {std::wstring(118, L'a') + L" .x", std::wstring(118, L'a')},
        {std::wstring(200, L'z'), std::wstring(120, L'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name.size() << " units");
        EXPECT_EQ(CleanVirtualFileName(c.name), c.want);
    }
}

TEST(VirtualFileNames, StemExtensionAndNumbers) {
    struct Case {
        std::wstring name, stem, extension;
    };
    // The split is at the last dot, but a dot in first place starts no extension, so .profile is
    // all stem.
    const Case cases[] = {{L"report.pdf", L"report", L".pdf"}, {L".profile", L".profile", L""},
                          {L"archive.tar.gz", L"archive.tar", L".gz"}, {L"README", L"README", L""}};
    for (const Case& c : cases) {
        std::wstring stem, extension;
        SplitTrayFileName(c.name, stem, extension);
        EXPECT_EQ(stem, c.stem);
        EXPECT_EQ(extension, c.extension);
    }
    // Number 0 means the plain name; from 1 on the number goes between stem and extension.
    EXPECT_EQ(NumberedTrayFileName(L"report", L".pdf", 0), L"report.pdf");
    EXPECT_EQ(NumberedTrayFileName(L"report", L".pdf", 1), L"report (1).pdf");
    EXPECT_EQ(NumberedTrayFileName(L"README", L"", 12), L"README (12)");
}

TEST(TrayPageTexts, SizesLengthsAndCounts) {
    struct Case {
        std::uint64_t size;
        const wchar_t* want;
    };
    // KB are rounded to whole numbers (1536 / 1024 = 1.5 gives 2), MB and GB to one decimal. The
    // unit is chosen before rounding, so one byte short of a GB reads 1024.0 MB.
    const Case cases[] = {{0, L"0 B"},          {1023, L"1023 B"},     {1024, L"1 KB"},
                          {1536, L"2 KB"},      {1572864, L"1.5 MB"},  {1073741823ull, L"1024.0 MB"},
                          {1073741824ull, L"1.0 GB"}, {5368709120ull, L"5.0 GB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(TraySizeText(c.size), c.want);
    }
    // A folder shows a dash instead of a size, and a text shows its length.
    TrayItem folder = File(L"C:\\dir");
    folder.folder = true;
    EXPECT_EQ(TrayInfoText(folder), L"\u2014");
    TrayItem text;
    text.kind = 1;
    text.text = std::wstring(42, L'q');
    EXPECT_EQ(TrayInfoText(text), L"42 ch");
    EXPECT_EQ(TrayCountText(1, L"item", L"items"), L"1 item");
    EXPECT_EQ(TrayCountText(2, L"item", L"items"), L"2 items");
}

TEST(TrayPageTexts, PagerRowsAndFirstRow) {
    struct Case {
        int count, firstVisible;
        const wchar_t* label;
        int first;
    };
    // The first row is held between 0 and count - 3, so with 10 items 50 becomes 7 and -4 becomes
    // 0. At 7 the label must read 4/4, although 7 / 3 + 1 in whole numbers is only 3. An empty
    // tray still counts as one page.
    const Case cases[] = {{10, 3, L"2/4", 3}, {10, 0, L"1/4", 0}, {10, 7, L"4/4", 7}, {10, 50, L"4/4", 7},
                          {10, -4, L"1/4", 0}, {4, 1, L"2/2", 1},  {1, 0, L"1/1", 0},  {0, 0, L"1/1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items from " << c.firstVisible);
        EXPECT_EQ(TrayPagerLabel(c.firstVisible, c.count), c.label);
        EXPECT_EQ(TrayFirstShown(c.firstVisible, c.count), c.first);
    }
    // A page of 170 px (3 rows): 10 items from 3 show the 4th to 6th newest.
    EXPECT_EQ(TrayVisibleRows(0, 170), 3);
    // The arguments are count, first row and rows; the result holds list indexes, newest first.
    // The newest of 10 is index 9, and skipping three gives 6, 5, 4.
    EXPECT_EQ(TrayRowItems(10, 3, 3), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(TrayRowItems(2, 0, 3), (std::vector<int>{1, 0}));
    EXPECT_EQ(TrayRowItems(5, 0, 0), (std::vector<int>{4}));  // one row always
    EXPECT_TRUE(TrayRowItems(0, 0, 3).empty());
    EXPECT_EQ(TrayVisibleRows(0, 40), 0);
}

}  // namespace
