// The quick-lookup keys over fake editing primitives, and the panel's pointer geometry.
#include <gtest/gtest.h>

#include "input/text_entry.h"

namespace {

// Works on the same record the key handler edits, so word jumps always see the current text. Side
// effects go to the log in call order and nothing else happens: InsertText, for one, leaves the
// record's text alone.
class FakePrims : public LookupPrimitives {
public:
    explicit FakePrims(LookupInputRecord& in) : in_(in) {}
    std::vector<LookupSuggestion> rows;
    // Handed back by Rows. A value other than 0 tells the handler not to use the rows, even when
    // there are some.
    int state = 0;
    std::wstring clipboard;
    std::vector<std::wstring> log;
    // Skips spaces first and then the word, so from 11 in "hello world" it stops at 6 and from 6
    // it goes on to 0.
    int PrevWordBoundary(int c) override {
        while (c > 0 && in_.text[size_t(c - 1)] == L' ') --c;
        while (c > 0 && in_.text[size_t(c - 1)] != L' ') --c;
        return c;
    }
    int PrevCaretPos(int c) override { return c > 0 ? c - 1 : 0; }
    // Skips the rest of the word and then the spaces, landing on the next word's first letter: 0
    // to 4 in "one two".
    int NextWordBoundary(int c) override {
        const int n = int(in_.text.size());
        while (c < n && in_.text[size_t(c)] != L' ') ++c;
        while (c < n && in_.text[size_t(c)] == L' ') ++c;
        return c;
    }
    int NextCaretPos(int c) override { return std::min(c + 1, int(in_.text.size())); }
    void OnTextChanged() override { log.push_back(L"changed"); }
    void InsertText(const std::wstring& t) override { log.push_back(L"insert:" + t); }
    // The brackets are a marker: a pasted text that shows them in the log has passed through here.
    std::wstring CollapseWhitespace(const std::wstring& t, size_t) override { return L"[" + t + L"]"; }
    std::wstring ClipboardText() override { return clipboard; }
    void ExtendActivity() override { log.push_back(L"extend"); }
    void StartLookup(const std::wstring& q) override { log.push_back(L"lookup:" + q); }
    int Rows(std::vector<LookupSuggestion>& out) override {
        out = rows;
        return state;
    }
    void EndTextEntry() override { log.push_back(L"end"); }
    // A fixed time, so a test can tell a restarted caret blink (42) from an untouched one (0).
    double Now() override { return 42.0; }
    void Repaint() override {}

private:
    LookupInputRecord& in_;
};

class TextEntry : public ::testing::Test {
protected:
    LookupInputRecord in;
    // Must stay below the record, since members are built in declaration order and this one binds
    // to it.
    FakePrims p{in};
    // Sets text and caret only. A selection or selected row left by an earlier step carries over.
    void Type(const std::wstring& text, int caret) {
        in.text = text;
        in.caret = caret;
    }
};

TEST_F(TextEntry, BackspaceAndDelete) {
    Type(L"hello world", 0);
    // The key counts as handled even though there is nothing to erase, and the blink is not
    // restarted.
    EXPECT_TRUE(HandleLookupKey(VK_BACK, false, in, p));
    EXPECT_TRUE(p.log.empty());  // caret at 0: nothing at all
    EXPECT_EQ(in.caretBlinkStart, 0);
    Type(L"hello world", 11);
    // With Ctrl the whole word goes, from the boundary at 6 up to the caret at 11. The space
    // before it stays until the next plain Backspace.
    HandleLookupKey(VK_BACK, true, in, p);
    EXPECT_EQ(in.text, L"hello ");
    EXPECT_EQ(in.caret, 6);
    HandleLookupKey(VK_BACK, false, in, p);
    EXPECT_EQ(in.text, L"hello");
    Type(L"abc", 1);
    // Ctrl makes no difference for Delete: only "b" goes, not the rest of the word.
    HandleLookupKey(VK_DELETE, true, in, p);
    EXPECT_EQ(in.text, L"ac");
    Type(L"abc", 3);
    p.log.clear();
    HandleLookupKey(VK_DELETE, false, in, p);
    EXPECT_TRUE(p.log.empty());
    // The selection wins over the caret: at the end of the text Delete did nothing a moment ago,
    // now it empties the field and reports one change.
    in.selectAll = true;
    HandleLookupKey(VK_DELETE, false, in, p);
    EXPECT_EQ(in.text, L"");
    EXPECT_EQ(p.log, (std::vector<std::wstring>{L"changed"}));
    Type(L"abc", 2);
    in.selectAll = true;
    HandleLookupKey(VK_BACK, false, in, p);
    EXPECT_EQ(in.text, L"");
    EXPECT_EQ(in.caret, 0);
}

TEST_F(TextEntry, SelectAllAndCaretKeys) {
    Type(L"", 0);
    HandleLookupKey('A', true, in, p);
    // Empty text cannot be selected, so no later key acts on an empty selection.
    EXPECT_FALSE(in.selectAll);
    Type(L"one two", 3);
    HandleLookupKey('A', true, in, p);
    EXPECT_TRUE(in.selectAll);
    // With everything selected, an arrow drops the selection and goes to that end of the text
    // instead of moving one step: Left from 3 gives 0, Right below gives 7.
    HandleLookupKey(VK_LEFT, false, in, p);
    EXPECT_EQ(in.caret, 0);
    EXPECT_FALSE(in.selectAll);
    EXPECT_EQ(in.caretBlinkStart, 42.0);
    in.selectAll = true;
    HandleLookupKey(VK_RIGHT, false, in, p);
    EXPECT_EQ(in.caret, 7);
    HandleLookupKey(VK_LEFT, true, in, p);
    EXPECT_EQ(in.caret, 4);
    HandleLookupKey(VK_HOME, false, in, p);
    EXPECT_EQ(in.caret, 0);
    HandleLookupKey(VK_RIGHT, true, in, p);
    EXPECT_EQ(in.caret, 4);
    HandleLookupKey(VK_END, false, in, p);
    EXPECT_EQ(in.caret, 7);
    // False leaves the key to others. A plain A or V has to arrive later as a typed character.
    EXPECT_FALSE(HandleLookupKey('A', false, in, p));
    EXPECT_FALSE(HandleLookupKey('V', false, in, p));
    EXPECT_FALSE(HandleLookupKey(VK_TAB, false, in, p));
    p.clipboard = L"pasted";
    p.log.clear();
    EXPECT_TRUE(HandleLookupKey('V', true, in, p));
    EXPECT_EQ(p.log, (std::vector<std::wstring>{L"insert:[pasted]"}));
}

TEST_F(TextEntry, UpAndDownWrapAndClamp) {
    p.rows.resize(4);
    in.selectedRow = 3;
    HandleLookupKey(VK_DOWN, false, in, p);
    EXPECT_EQ(in.selectedRow, 0);
    HandleLookupKey(VK_UP, false, in, p);
    EXPECT_EQ(in.selectedRow, 3);
    // Row 7 lies past the last of 4 rows, and Down lands on 0 just as it would from row 3.
    in.selectedRow = 7;
    HandleLookupKey(VK_DOWN, false, in, p);
    EXPECT_EQ(in.selectedRow, 0);
    // In this state the rows do not count, so Down leaves the selection where it was.
    p.state = 2;
    HandleLookupKey(VK_DOWN, false, in, p);
    EXPECT_EQ(in.selectedRow, 0);
}

TEST_F(TextEntry, EnterLooksUpTheRowOrTheText) {
    Type(L"typed", 5);
    // There are no rows yet, so the typed text is looked up.
    HandleLookupKey(VK_RETURN, false, in, p);
    p.rows = {{LookupSuggestionKind::Query, L"first", L"first", {}}, {LookupSuggestionKind::Recent, L"second", L"second", {}}};
    // Row 5 of 2 is pulled back to the last one, which gives "second". State 1 then makes Enter
    // fall back to the typed text although the rows are still there.
    in.selectedRow = 5;
    HandleLookupKey(VK_RETURN, false, in, p);
    p.state = 1;
    HandleLookupKey(VK_RETURN, false, in, p);
    HandleLookupKey(VK_ESCAPE, false, in, p);
    EXPECT_EQ(p.log, (std::vector<std::wstring>{L"lookup:typed", L"lookup:second", L"lookup:typed", L"end"}));
}

TEST_F(TextEntry, CharactersBelowSpaceAndDeleteAreDropped) {
    // Windows also sends characters for keys that HandleLookupKey deals with: 8 for Backspace, 1
    // for Ctrl+A, 22 for Ctrl+V, 127 for Ctrl+Backspace. Inserting them would put control
    // characters into the text.
    for (unsigned c : {8u, 13u, 27u, 1u, 22u, 31u, 127u}) HandleLookupChar(c, p);
    EXPECT_TRUE(p.log.empty());
    HandleLookupChar(L'x', p);
    HandleLookupChar(0xE9, p);
    EXPECT_EQ(p.log, (std::vector<std::wstring>{L"insert:x", L"insert:\u00e9"}));
}

IslandPoint Panel(float x, float y) {
    IslandPoint pt;
    pt.valid = true;
    pt.x = x;
    pt.y = y;
    pt.width = 300;
    pt.height = 250;
    return pt;
}

TEST(LookupPanel, RowsClearButtonAndCursors) {
    const std::vector<LookupSuggestion> recent = {{LookupSuggestionKind::Recent, L"a", L"a", {}}, {LookupSuggestionKind::Recent, L"b", L"b", {}}};
    // The last argument says the query is empty. The list then starts lower to leave room for the
    // Clear button, so y 60 is a row only when there is a query.
    EXPECT_EQ(LookupRowAt(Panel(100, 76), recent, true), 0);
    EXPECT_EQ(LookupRowAt(Panel(100, 112), recent, true), 1);
    EXPECT_EQ(LookupRowAt(Panel(100, 109), recent, true), -1);  // the gap between rows
    EXPECT_EQ(LookupRowAt(Panel(100, 60), recent, false), 0);    // with a query the rows start at 58
    EXPECT_EQ(LookupRowAt(Panel(100, 160), recent, true), -1);
    // Clear needs both an empty query and recent entries. A clipboard suggestion alone does not
    // bring it up.
    EXPECT_TRUE(LookupClearAt(Panel(250, 60), recent, true));
    EXPECT_FALSE(LookupClearAt(Panel(250, 60), recent, false));
    EXPECT_FALSE(LookupClearAt(Panel(250, 60), {{LookupSuggestionKind::Clipboard, L"clip", L"clip", {}}}, true));
    EXPECT_EQ(LookupCursorFor(Panel(250, 60), 0, recent, true), LookupCursor::Hand);
    EXPECT_EQ(LookupCursorFor(Panel(100, 109), 0, recent, true), LookupCursor::Arrow);
    EXPECT_EQ(LookupCursorFor(Panel(100, 30), 0, recent, true), LookupCursor::IBeam);
    // The second argument is the panel state, and outside state 0 the list offers nothing to
    // click.
    EXPECT_EQ(LookupCursorFor(Panel(100, 80), 2, recent, true), LookupCursor::Arrow);
    EXPECT_EQ(LookupCursorFor(IslandPoint{}, 0, recent, true), LookupCursor::Arrow);
}

}  // namespace
