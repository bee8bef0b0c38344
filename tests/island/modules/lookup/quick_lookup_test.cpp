// Quick lookup's text entry and lookups in process: the editing operations by tables (keys go
// through the core's key table), the suggestion rows and clicks, and StartLookup with the
// cache and with a worker whose runner the test holds back.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "state/island_shared.h"
#include "state/live_state.h"
#include "state/lookup_input.h"
#include "module_services.h"
#include "input/text_entry.h"
#include "lookup/quick_lookup.h"
#include "support/wait.h"
#include "web/text.h"

namespace {

// The runner the workers call: answers from a table, held at a gate until the test opens it.
struct FakeRunner {
    // Guards open, free and running. RunFake waits on changed until the gate lets its query
    // through, and TearDown waits on the same condition until no runner is left inside.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    std::wstring free;  // let through while the gate is shut
    int running = 0;
    // Counted before the gate, so a held call is already included. It is atomic because the tests
    // compare it without taking the mutex.
    std::atomic<int> calls{0};
    LookupAnswer answer{LookupOutcome::Found, {}};
};
FakeRunner Fake;

// Stands in for the real lookup, on whatever thread calls it. It counts the call, waits until the
// gate is open or its query equals free, then copies the answer while still holding the lock.
LookupAnswer RunFake(const std::wstring& query) {
    ++Fake.calls;
    std::unique_lock lock(Fake.mutex);
    ++Fake.running;
    // The condition is checked under the lock before sleeping, so a gate that was opened earlier
    // is not missed. The query must equal free exactly, case included.
    Fake.changed.wait(lock, [&] { return Fake.open || query == Fake.free; });
    --Fake.running;
    // Wakes TearDown, which waits on this same condition variable for running to reach zero.
    Fake.changed.notify_all();
    LookupAnswer a = Fake.answer;
    // A Found answer without a word takes the query as its word, so a test can expect the title
    // "Zebra" after looking up "Zebra" without preparing a card.
    if (a.first == LookupOutcome::Found && a.second.word.empty()) a.second.word = query;
    return a;
}

// Shutting the gate holds only calls that have not passed their wait yet. Opening it releases
// every held runner at once, hence notify_all.
void SetGate(bool open) {
    std::lock_guard lock(Fake.mutex);
    Fake.open = open;
    Fake.changed.notify_all();
}

LookupResult Card(const std::wstring& word, const std::wstring& definition = L"A definition.") {
    LookupResult r;
    r.word = word;
    r.definition = definition;
    r.source = L"Wiktionary";
    return r;
}

// Returns a copy made under the lock, so a test can compare several fields of one moment while a
// worker goes on changing the live state.
LookupState Shown() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().lookup;
}
std::vector<LookupHistoryEntry> Recent() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().recentLookups;
}

// The live editing operations, as the window procedure hands them to the key table.
class LivePrimitives : public LookupPrimitives {
public:
    int PrevWordBoundary(int c) override { return LookupPrevWordBoundary(c); }
    int PrevCaretPos(int c) override { return LookupPrevCaretPos(c); }
    int NextWordBoundary(int c) override { return LookupNextWordBoundary(c); }
    int NextCaretPos(int c) override { return LookupNextCaretPos(c); }
    void OnTextChanged() override { OnLookupTextChanged(); }
    void InsertText(const std::wstring& t) override { InsertLookupText(t); }
    // The leading :: is needed: the member hides the free function of the same name, and without
    // it the call would find the member again and recurse.
    std::wstring CollapseWhitespace(const std::wstring& t, size_t limit) override { return ::CollapseWhitespace(t, limit); }
    // Pasting reads this string instead of the system clipboard, so the result does not depend on
    // the desktop the tests run on.
    std::wstring ClipboardText() override { return clipboard; }
    void ExtendActivity() override { ExtendLookupActivity(); }
    // Only records the query. Key tests can therefore check what Enter would look up without
    // starting a worker.
    void StartLookup(const std::wstring& q) override { started.push_back(q); }
    // Fills the rows and returns the phase under one lock, so both describe the same state. The
    // rows also depend on LookupInput, which the tests set beforehand.
    int Rows(std::vector<LookupSuggestion>& rows) override {
        std::lock_guard guard(LiveStateMutex);
        rows = BuildLookupSuggestions(SharedLiveState().recentLookups);
        return SharedLiveState().lookup.phase;
    }
    void EndTextEntry() override {}
    double Now() override { return SecondsSinceStart(); }
    void Repaint() override {}
    std::wstring clipboard;
    std::vector<std::wstring> started;
};

// Gives each test an active lookup with an empty field and no recent lookups. The lookup cache is
// not emptied here, so the tests use queries of their own to avoid meeting an answer stored by
// another one.
class QuickLookup : public ::testing::Test {
protected:
    void SetUp() override {
        IslandRunning = true;
        SetLookupRunner(RunFake);
        // A test may have left the gate shut; a lookup in the next one would then never finish.
        SetGate(true);
        Fake.calls = 0;
        Fake.answer = {LookupOutcome::Found, {}};
        LookupInput = LookupInputRecord{};
        TextEntryActive = true;
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().lookup = LookupState{};
        SharedLiveState().lookup.active = true;
        // Far enough ahead that the activity does not expire during a test. The worker test also
        // relies on the 25: it expects StartLookup to move the end beyond 26 seconds from now.
        SharedLiveState().lookup.endTime = SecondsSinceStart() + 25;
        SharedLiveState().recentLookups.clear();
    }
    void TearDown() override {
        // Let held-back workers finish before the next test resets the record under them.
        SetGate(true);
        std::unique_lock lock(Fake.mutex);
        // The wait releases the mutex, which the runners need in order to leave. Each one notifies
        // as it goes, so the last wakes this thread.
        Fake.changed.wait(lock, [] { return Fake.running == 0; });
        TextEntryActive = false;
    }
    // Writes the field directly and leaves the phase and the selected row alone. A negative caret
    // means the end of the text. Tests that need to return to typing also call
    // OnLookupTextChanged.
    void Type(const std::wstring& text, int caret = -1) {
        LookupInput.text = text;
        LookupInput.caret = caret < 0 ? int(text.size()) : caret;
    }
    // AddRecentLookup changes the shared list, so the lock is taken around it. The latest addition
    // becomes the first entry.
    void AddRecent(const std::wstring& query, const std::wstring& word) {
        std::lock_guard guard(LiveStateMutex);
        AddRecentLookup(query, Card(word));
    }
    LivePrimitives prims_;
};

}  // namespace

TEST(CleanLookupText, CollapsesAndStripsPunctuationAtBothEnds) {
    struct Case {
        std::wstring in, want;
    };
    // Stripping repeats at each end until something else is met: "(see [below])." loses the
    // opening parenthesis in front and then ".", ")" and "]" behind. The inner "[" stays, as does
    // the apostrophe in "it's".
    const Case cases[] = {
        {L"  Hello, world!  ", L"Hello, world"},
        {L"\u00AB\u201Cquoted\u201D\u00BB", L"quoted"},
        {L"(see [below]).", L"see [below"},
        {L"a\t\r\nb", L"a b"},
        {L"...?!", L""},
        {L"\u2018it's\u2019", L"it's"},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanLookupText(c.in), c.want);
    // The cut is at 81, one above the field's limit of 80, so an overlong text can still be told
    // from one that just fits.
    EXPECT_EQ(CleanLookupText(std::wstring(100, L'x')).size(), 81u);  // the caller refuses it
}

TEST_F(QuickLookup, KeysEditAndMoveOverWordsAndSurrogatePairs) {
    // One character but two UTF-16 units, since wchar_t has 16 bits on Windows. Carets count
    // units, so the end of "a" plus this emoji is 3 and the position before the emoji is 1.
    const std::wstring emoji = L"\U0001F600";
    struct Case {
        const char* name;
        std::wstring text;
        int caret;
        unsigned vk;
        bool ctrl;
        std::wstring wantText;
        int wantCaret;
    };
    // Word moves stop at word starts. In "hello big world", Ctrl+Backspace at 15 goes back to 10
    // and removes units 10 to 14, keeping the blank before them. In "a  b", Ctrl+Left from 3
    // crosses both blanks and the "a" to reach 0.
    const Case cases[] = {
        {"ctrl+backspace removes the last word", L"hello big world", 15, VK_BACK, true, L"hello big ", 10},
        {"ctrl+left over two blanks", L"a  b", 4, VK_LEFT, true, L"a  b", 3},
        {"ctrl+left from a word start", L"a  b", 3, VK_LEFT, true, L"a  b", 0},
        {"ctrl+right to the next word", L"hello big world", 0, VK_RIGHT, true, L"hello big world", 6},
        {"ctrl+right at the last word", L"hello big", 7, VK_RIGHT, true, L"hello big", 9},
        {"left over an emoji", L"a" + emoji, 3, VK_LEFT, false, L"a" + emoji, 1},
        {"right over an emoji", emoji + L"b", 0, VK_RIGHT, false, emoji + L"b", 2},
        {"backspace removes both halves", L"a" + emoji, 3, VK_BACK, false, L"a", 1},
        {"delete removes both halves", emoji + L"b", 0, VK_DELETE, false, L"b", 0},
        {"backspace at the start", L"ab", 0, VK_BACK, false, L"ab", 0},
        {"delete at the end", L"ab", 2, VK_DELETE, false, L"ab", 2},
        {"ctrl+delete is one unit", L"ab cd", 0, VK_DELETE, true, L"b cd", 0},
        {"home", L"abc", 2, VK_HOME, false, L"abc", 0},
        {"end", L"abc", 1, VK_END, false, L"abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.text, c.caret);
        // The key counts as handled even where it changes nothing, such as Backspace at the start
        // or Delete at the end.
        EXPECT_TRUE(HandleLookupKey(c.vk, c.ctrl, LookupInput, prims_));
        EXPECT_EQ(LookupInput.text, c.wantText);
        EXPECT_EQ(LookupInput.caret, c.wantCaret);
    }
    // With everything selected, Backspace empties the field and Right goes to the end.
    Type(L"abc", 1);
    // The caret is at 1, so a plain Right would give 2. With everything selected it jumps to 3
    // instead and drops the selection.
    LookupInput.selectAll = true;
    HandleLookupKey(VK_RIGHT, false, LookupInput, prims_);
    EXPECT_EQ(LookupInput.caret, 3);
    EXPECT_FALSE(LookupInput.selectAll);
    LookupInput.selectAll = true;
    HandleLookupKey(VK_BACK, false, LookupInput, prims_);
    EXPECT_EQ(LookupInput.text, L"");
    EXPECT_EQ(LookupInput.caret, 0);
}

TEST_F(QuickLookup, TypingAndPastingStopAtEightyUnits) {
    // The letters run through the alphabet repeatedly; the first 80 are taken and the last five
    // refused, leaving the caret at 80.
    for (int i = 0; i < 85; ++i) HandleLookupChar(L'a' + i % 26, prims_);
    EXPECT_EQ(LookupInput.text.size(), 80u);
    EXPECT_EQ(LookupInput.text.substr(0, 3), L"abc");
    EXPECT_EQ(LookupInput.caret, 80);

    LookupInput = LookupInputRecord{};
    std::wstring pasted;
    for (int i = 0; i < 50; ++i) pasted += L"ab  ";
    prims_.clipboard = pasted;  // 200 units, 150 after collapsing
    HandleLookupKey('V', true, LookupInput, prims_);
    // The expected text comes from the core's own CollapseWhitespace, so this checks that pasting
    // collapses first and cuts to 80 units afterwards.
    EXPECT_EQ(LookupInput.text, ::CollapseWhitespace(pasted, 80).substr(0, 80));

    // A cut that would split a surrogate pair drops its first half; controls become blanks.
    LookupInput = LookupInputRecord{};
    // Leaves room for one unit, while the emoji needs two. Nothing is inserted, as half a pair
    // would not be a valid character.
    Type(std::wstring(79, L'x'));
    InsertLookupText(L"\U0001F600");
    EXPECT_EQ(LookupInput.text.size(), 79u);
    Type(L"ab", 1);
    // Two control characters become two blanks between "a" and "b", which moves the caret from 1
    // to 3. Pasted blanks are collapsed by the key table, not by InsertLookupText.
    InsertLookupText(L"\t\x7F");
    EXPECT_EQ(LookupInput.text, L"a  b");
    EXPECT_EQ(LookupInput.caret, 3);
    // Control characters typed one by one are ignored; nothing goes into a full field.
    HandleLookupChar(8, prims_);
    HandleLookupChar(127, prims_);
    EXPECT_EQ(LookupInput.text, L"a  b");
    Type(std::wstring(80, L'y'), 3);
    InsertLookupText(L"z");
    EXPECT_EQ(LookupInput.text, std::wstring(80, L'y'));
    EXPECT_EQ(LookupInput.caret, 3);
}

TEST_F(QuickLookup, SuggestionsListTheQueryThenMatchingRecentLookups) {
    // Added oldest first, so with no filter the rows come out as bird, dog, Cat. The third has a
    // word that differs from its query, to show that either can match.
    AddRecent(L"Cat", L"Cat");
    AddRecent(L"dog", L"Dog");
    AddRecent(L"bird", L"Catbird");
    struct Case {
        std::wstring typed, clipboard;
        std::vector<std::wstring> queries;
    };
    // Typed text gets the first row, and a recent lookup equal to it except for case is left out:
    // "cat" hides "Cat" but keeps "bird", whose word is "Catbird". Blank text gets no row of its
    // own and filters nothing.
    const Case cases[] = {
        {L"ca", L"", {L"ca", L"bird", L"Cat"}},  // a match in the query or the word
        {L"cat", L"", {L"cat", L"bird"}},
        {L"  ", L"", {L"bird", L"dog", L"Cat"}},
        {L"", L"DOG", {L"DOG", L"bird", L"Cat"}},  // the clipboard row stands for the recent one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        Type(c.typed);
        LookupInput.clipboardSuggestion = c.clipboard;
        std::vector<LookupSuggestion> rows;
        prims_.Rows(rows);
        std::vector<std::wstring> queries;
        for (const LookupSuggestion& r : rows) queries.push_back(r.query);
        EXPECT_EQ(queries, c.queries);
    }
    // Up and Down wrap around the rows.
    Type(L"");
    LookupInput.clipboardSuggestion.clear();
    // Each pair is a key and the row expected after it. There are three rows and the selection
    // starts at 0, so the third Down wraps from 2 to 0 and the next Up wraps back to 2.
    const int steps[][2] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 0}, {VK_UP, 2}, {VK_UP, 1}};
    for (const auto& s : steps) {
        HandleLookupKey(unsigned(s[0]), false, LookupInput, prims_);
        EXPECT_EQ(LookupInput.selectedRow, s[1]);
    }
    // The field is empty, so Enter takes the selected row: row 1 of bird, dog, Cat.
    HandleLookupKey(VK_RETURN, false, LookupInput, prims_);
    EXPECT_EQ(prims_.started, std::vector<std::wstring>{L"dog"});
}

TEST_F(QuickLookup, ClicksHitRowsTheClearButtonAndTheField) {
    AddRecent(L"one", L"One");
    AddRecent(L"two", L"Two");
    // With nothing found, the lookups started by clicks add no recent entries, so the rows stay
    // the same throughout the test.
    Fake.answer = {LookupOutcome::NotFound, {}};
    auto at = [](float x, float y) { return IslandPoint{true, x, y, 400, 300}; };
    // No query: a header, rows from 76 with a pitch of 35 and 32 clickable.
    Type(L"");
    // The second row covers 111 to 143 (76 + 35, then 32 more), and this click lands at 144,
    // inside the gap of 3 before the next row.
    HandleLookupClickAt(at(200, 76 + 35 + 33));  // the gap after the second row
    EXPECT_EQ(Shown().phase, LookupInputPhase);
    HandleLookupClickAt(at(10, 80));  // left of the rows
    EXPECT_EQ(Shown().phase, LookupInputPhase);
    // At 116 the click is inside the second row. The newest comes first, so that row is "one".
    HandleLookupClickAt(at(200, 76 + 35 + 5));
    EXPECT_EQ(Shown().query, L"one");
    EXPECT_EQ(LookupInput.text, L"one");
    // Back to typing: without a header the rows start at 58.
    Type(L"o");
    // The click before this started a lookup. Changing the text through Type alone would leave
    // that phase in place; this call puts it back to input.
    OnLookupTextChanged();
    HandleLookupClickAt(at(200, 58 + 35 + 33));
    EXPECT_EQ(Shown().phase, LookupInputPhase);
    // The worker may or may not have finished by now, so the check is only that the phase is no
    // longer input.
    HandleLookupClickAt(at(200, 58 + 35 + 2));  // row 1: "one" or "two" after "o"
    EXPECT_NE(Shown().phase, LookupInputPhase);
    // The field puts the caret at the end in any phase.
    Type(L"abc", 0);
    HandleLookupClickAt(at(200, 30));
    EXPECT_EQ(LookupInput.caret, 3);
    // Clear empties the recent list (only under the header).
    Type(L"");
    OnLookupTextChanged();
    ASSERT_FALSE(Recent().empty());
    // At y 60 the point is above the first row at 76, so it can only hit the header, and x is 50
    // short of the 400 passed by at.
    HandleLookupClickAt(at(400 - 50, 60));
    EXPECT_TRUE(Recent().empty());
}

TEST_F(QuickLookup, ACacheHitIsShownAtOnceWithoutAWorker) {
    // Stored in lower case but asked for in mixed case: the cache ignores case, while the shown
    // query keeps the spelling typed, after cleaning.
    StoreCachedLookup(L"cached word", true, Card(L"Cached word"));
    StoreCachedLookup(L"nothing here", false, {});
    StartLookup(L"  Cached   Word! ");
    LookupState s = Shown();
    EXPECT_EQ(s.phase, LookupShowsResult);
    EXPECT_EQ(s.query, L"Cached Word");
    EXPECT_EQ(s.title, L"Cached word");
    EXPECT_EQ(LookupInput.text, L"Cached Word");
    StartLookup(L"Nothing here");
    EXPECT_EQ(Shown().phase, LookupNoResult);
    // Neither the found nor the not-found entry reached the runner; a stored "nothing" counts as
    // an answer too.
    EXPECT_EQ(Fake.calls, 0);
    ASSERT_EQ(Recent().size(), 1u);  // only what was found
    EXPECT_EQ(Recent()[0].query, L"Cached Word");
    // A query that cleans to nothing starts nothing.
    const std::uint64_t generation = LookupGeneration;
    StartLookup(L" ?! ");
    StartLookup(std::wstring(81, L'q'));
    EXPECT_EQ(LookupGeneration, generation);
}

TEST_F(QuickLookup, AMissRunsAWorkerWhoseResultIsShownAndCached) {
    // Without the shut gate the worker could finish before the next check, and the looking-up
    // phase would never be seen.
    SetGate(false);
    StartLookup(L"Zebra");
    EXPECT_EQ(Shown().phase, LookupLookingUp);
    EXPECT_GT(Shown().endTime, SecondsSinceStart() + 26);
    SetGate(true);
    // The result arrives from another thread, so the state is polled. RunFake puts the query into
    // the empty answer, which gives the title checked next.
    ASSERT_TRUE(vm::test::wait_until([] { return Shown().phase == LookupShowsResult; }));
    EXPECT_EQ(Shown().title, L"Zebra");
    EXPECT_EQ(Recent().size(), 1u);
    bool found = false;
    LookupResult r;
    EXPECT_TRUE(FindCachedLookup(L"zebra", found, r));
    EXPECT_TRUE(found);
    // The second time the cache answers.
    StartLookup(L"zebra");
    EXPECT_EQ(Shown().phase, LookupShowsResult);
    EXPECT_EQ(Fake.calls, 1);
}

TEST_F(QuickLookup, ALateResultIsDroppedAfterAnEditANewLookupOrTheEnd) {
    SetGate(false);
    struct Case {
        const char* name;
        std::function<void()> between;
        int wantPhase;
    };
    // An edit returns to the input phase, and a new lookup shows its own progress. Ending the
    // entry leaves the phase as it was, so there the late result would show up as a change away
    // from looking up.
    const Case cases[] = {
        {"an edit", [] { InsertLookupText(L"x"); }, LookupInputPhase},
        {"a new lookup", [] { StartLookup(L"other query"); }, LookupLookingUp},
        {"the end of entry", [] { EndTextEntry(nullptr); }, LookupLookingUp},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring q = L"late" + std::to_wstring(n++);
        StartLookup(q);
        // Read after StartLookup and before the interruption, so it is the token the held worker
        // carries.
        const std::uint64_t token = LookupGeneration;
        c.between();
        const LookupState before = Shown();
        // The held worker's twin with the old token, run here so its end is known.
        {
            std::lock_guard lock(Fake.mutex);
            // Lets this query through the shut gate. The held worker has the same query and token,
            // so it is released too, and its result must be dropped as well. The worker for "other
            // query" stays held until TearDown.
            Fake.free = q;
            Fake.changed.notify_all();
        }
        // Called directly, so it has finished when the next line runs and no waiting is needed to
        // show that nothing changed.
        LookupWorkerProc({token, q, q});
        const LookupState after = Shown();
        EXPECT_EQ(after.phase, c.wantPhase);
        EXPECT_EQ(after.query, before.query);
        EXPECT_EQ(after.active, before.active);
        {
            std::lock_guard guard(LiveStateMutex);
            // Ending the entry can switch the activity off; the next case needs it on, as SetUp
            // left it.
            SharedLiveState().lookup.active = true;
        }
        TextEntryActive = true;
    }
    EXPECT_TRUE(Recent().empty());
}

TEST_F(QuickLookup, AFailureShowsNoResultAndIsAskedAgainNextTime) {
    Fake.answer = {LookupOutcome::Failed, {}};
    StartLookup(L"offline");
    ASSERT_TRUE(vm::test::wait_until([] { return Shown().phase == LookupNoResult; }));
    bool found = true;
    LookupResult r;
    // A failure says nothing about the word, so it is not stored and the next lookup asks again. A
    // NotFound answer is stored, as the second half shows.
    EXPECT_FALSE(FindCachedLookup(L"offline", found, r));
    Fake.answer = {LookupOutcome::NotFound, {}};
    StartLookup(L"offline");
    ASSERT_TRUE(vm::test::wait_until([] { return Fake.calls == 2 && Shown().phase == LookupNoResult; }));
    // Polled separately, so the test does not depend on whether the worker stores the answer
    // before or after showing it.
    ASSERT_TRUE(vm::test::wait_until([&] { return FindCachedLookup(L"offline", found, r); }));
    EXPECT_FALSE(found);
    // An expired activity is not brought back by a late worker.
    const std::uint64_t token = LookupGeneration;
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().lookup.phase = LookupLookingUp;
        SharedLiveState().lookup.endTime = SecondsSinceStart() - 1;
    }
    Fake.answer = {LookupOutcome::Found, {}};
    LookupWorkerProc({token, L"expired", L"expired"});
    EXPECT_EQ(Shown().phase, LookupLookingUp);
}

TEST_F(QuickLookup, RecentLookupsKeepTwelveNewestFirstOncePerQuery) {
    {
        // AddRecentLookup is called with the lock held. The block ends before Recent, which takes
        // the lock itself.
        std::lock_guard guard(LiveStateMutex);
        for (int i = 0; i < 13; ++i) AddRecentLookup(L"q" + std::to_wstring(i), Card(L"w"));
        AddRecentLookup(L"cat", Card(L"cat"));
        // Replaces "cat", since queries are compared without case. That leaves 14 different
        // queries; q0 and q1 fall out, so the list is CAT followed by q12 down to q2.
        AddRecentLookup(L"CAT", Card(L"Cat", L"1. A small\nfurry   animal.\n2. A person."));
    }
    const std::vector<LookupHistoryEntry> h = Recent();
    ASSERT_EQ(h.size(), 12u);
    EXPECT_EQ(h[0].query, L"CAT");
    EXPECT_EQ(h[0].title, L"Cat");
    EXPECT_EQ(h[0].snippet, L"A small furry animal. 2. A person.");
    EXPECT_EQ(h[0].source, L"Wiktionary");
    EXPECT_EQ(h[1].query, L"q12");
    EXPECT_EQ(h[11].query, L"q2");
    {
        std::lock_guard guard(LiveStateMutex);
        // The definition has 71 units (30, a blank, 40), which is too long for the digest. It is
        // cut to at most 60 and an ellipsis is added, 61 in all.
        AddRecentLookup(L"long", Card(L"long", std::wstring(30, L'a') + L" " + std::wstring(40, L'b')));
    }
    const std::wstring digest = Recent()[0].snippet;
    EXPECT_LE(digest.size(), 61u);
    EXPECT_EQ(digest.back(), L'\u2026');
}
