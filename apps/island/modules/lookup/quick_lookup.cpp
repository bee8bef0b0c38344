// Quick lookup: the input line's editing, starting a lookup from the cache or a worker, and
// the worker's publication under the generation token.
#include "lookup/quick_lookup.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "base/detached_thread.h"
#include "state/island_shared.h"
#include "state/lookup_input.h"
#include "module_services.h"
#include "input/text_entry.h"
#include "web/text.h"

namespace {

// Stands in for the web sources when set; null means RunLookupProviders. Atomic because worker
// threads read it.
std::atomic<LookupRunner> Runner{nullptr};

// Makes the key under which queries differing only in case share a cache entry and a history row.
std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = wchar_t(std::towlower(wint_t(c)));
    return s;
}

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsBlank(wchar_t c) { return std::iswspace(wint_t(c)) != 0; }

bool IsEdgePunctuation(wchar_t c) {
    static const std::wstring kStripped = L" .,;:!?\"'()[]{}<>\u201C\u201D\u2018\u2019\u00AB\u00BB";
    return kStripped.find(c) != std::wstring::npos;
}

// A fresh input state: the activity shown while the user types.
void ResetToInput(LookupState& l, double now) {
    l = LookupState{};
    l.active = true;
    l.phase = LookupInputPhase;
    l.endTime = now + kLookupLifetime;
}

// From a worker thread the UI thread may be asleep: the flag and a wake-up.
void RequestRepaintFromWorker() {
    RepaintFlag = true;
    // WM_NULL does nothing itself, but its arrival ends a wait for messages. Posting does not make
    // the worker wait for the UI thread.
    if (HWND w = IslandWindow.load()) PostMessageW(w, WM_NULL, 0, 0);
}

}  // namespace

void SetLookupRunner(LookupRunner runner) { Runner = runner; }

// Collapses whitespace, then strips punctuation from both ends only: quotes around a word go, the
// apostrophe in "don't" stays. Text of nothing but punctuation comes back empty.
std::wstring CleanLookupText(const std::wstring& text) {
    std::wstring s = CollapseWhitespace(text, kLookupInputLimit);
    // Text over the limit is returned as it is, so that StartLookup sees the excess length and
    // refuses it; stripping could otherwise slip it under the limit.
    if (s.size() > kLookupInputLimit) return s;
    size_t a = 0, b = s.size();
    while (a < b && IsEdgePunctuation(s[a])) ++a;
    while (b > a && IsEdgePunctuation(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Builds the state from an empty one, so nothing of an earlier card shows through. It takes no
// lock: for the shared state the caller must hold LiveStateMutex.
void SetLookupResult(LookupState& state, const std::wstring& query, bool found, const LookupResult& result, double now) {
    state = LookupState{};
    state.active = true;
    state.query = query;
    if (found) {
        state.phase = LookupShowsResult;
        state.title = result.word;
        state.subtitle = result.subtitle;
        state.definition = result.definition;
        state.example = result.example;
        state.source = result.source;
    } else {
        state.phase = LookupNoResult;
    }
    state.endTime = now + kLookupLifetime;
}

// Copies field by field, so a field that is to be carried over needs its own line here.
void AssignLookupState(LookupState& d, const LookupState& s) {
    d.active = s.active;
    d.phase = s.phase;
    d.query = s.query;
    d.title = s.title;
    d.subtitle = s.subtitle;
    d.definition = s.definition;
    d.example = s.example;
    d.source = s.source;
    d.endTime = s.endTime;
}

// The caller holds LiveStateMutex, as the history lies in the shared state. The newest entry goes
// in front, and an older one for the same query in any case is replaced.
void AddRecentLookup(const std::wstring& query, const LookupResult& result) {
    std::wstring digest = result.definition;
    std::replace(digest.begin(), digest.end(), L'\n', L' ');
    // Drops the number of the first sense: "1. A cat.\n2. A lion." becomes "A cat. 2. A lion."
    // before the cut at 60.
    if (digest.rfind(L"1. ", 0) == 0) digest.erase(0, 3);
    digest = TruncateAtWord(CollapseWhitespace(digest, size_t(-1)), 60);
    std::vector<LookupHistoryEntry>& history = SharedLiveState().recentLookups;
    const std::wstring key = Lower(query);
    std::erase_if(history, [&](const LookupHistoryEntry& e) { return Lower(e.query) == key; });
    history.insert(history.begin(), LookupHistoryEntry{query, result.word, digest, result.source});
    if (history.size() > kRecentLookups) history.resize(kRecentLookups);
}

void ExtendLookupActivity() {
    std::lock_guard guard(LiveStateMutex);
    LookupState& l = SharedLiveState().lookup;
    if (l.active) l.endTime = std::max(l.endTime, SecondsSinceStart() + kLookupLifetime);
}

void OnLookupTextChanged() {
    LookupInputRecord& in = LookupInput;
    in.selectAll = false;
    in.selectedRow = 0;
    const double now = SecondsSinceStart();
    in.caretBlinkStart = now;
    {
        std::lock_guard guard(LiveStateMutex);
        LookupState& l = SharedLiveState().lookup;
        if (l.active && l.phase != LookupInputPhase) {
            // Whatever was shown or is being looked up belongs to the old text.
            ResetToInput(l, now);
            // A worker still running holds the old number as its token, so its late answer will
            // not be shown over the new text.
            ++LookupGeneration;
        } else if (l.active) {
            l.endTime = std::max(l.endTime, now + kLookupLifetime);
        }
    }
    RepaintFlag = true;
}

void InsertLookupText(const std::wstring& text) {
    std::wstring add = text;
    for (wchar_t& c : add) {
        if (c <= 32 || c == 127) c = L' ';
    }
    // Returns before the selection is touched, so inserting nothing does not delete the selected
    // text.
    if (add.empty()) return;
    LookupInputRecord& in = LookupInput;
    // Clearing comes before the limit check, or a full field could not be replaced.
    if (in.selectAll) {
        in.text.clear();
        in.caret = 0;
        in.selectAll = false;
    }
    in.caret = std::clamp(in.caret, 0, int(in.text.size()));
    if (in.text.size() >= kLookupInputLimit) return;
    add.resize(std::min(add.size(), kLookupInputLimit - in.text.size()));
    // With two units free, a letter followed by a surrogate pair adds the letter alone, not half
    // the pair.
    if (!add.empty() && IsHigh(add.back())) add.pop_back();
    in.text.insert(size_t(in.caret), add);
    in.caret += int(add.size());
    OnLookupTextChanged();
}

int LookupPrevCaretPos(int i) {
    const std::wstring& t = LookupInput.text;
    i = std::min(i, int(t.size()));
    // Covers zero and negative positions, and keeps the index i - 2 below in range.
    if (i <= 1) return 0;
    if (IsLow(t[size_t(i - 1)]) && IsHigh(t[size_t(i - 2)])) return i - 2;
    return i - 1;
}

int LookupNextCaretPos(int i) {
    const std::wstring& t = LookupInput.text;
    const int n = int(t.size());
    if (i >= n) return n;
    i = std::max(i, 0);
    // A high surrogate is passed together with the unit after it, so the caret does not stop
    // inside a pair.
    if (IsHigh(t[size_t(i)]) && i + 1 < n) return i + 2;
    return i + 1;
}

// Only whitespace separates words here, so punctuation goes with its word: in "foo, bar" caret 8
// moves to 5, and from 5 to 0.
int LookupPrevWordBoundary(int i) {
    const std::wstring& t = LookupInput.text;
    i = std::clamp(i, 0, int(t.size()));
    while (i > 0 && IsBlank(t[size_t(i - 1)])) --i;
    while (i > 0 && !IsBlank(t[size_t(i - 1)])) --i;
    return i;
}

int LookupNextWordBoundary(int i) {
    const std::wstring& t = LookupInput.text;
    const int n = int(t.size());
    i = std::clamp(i, 0, n);
    while (i < n && !IsBlank(t[size_t(i)])) ++i;
    while (i < n && IsBlank(t[size_t(i)])) ++i;
    return i;
}

// Puts the cleaned query back into the input line, then either shows a cached answer at once or
// starts a worker. A cached miss is shown as no result, without a request.
void StartLookup(const std::wstring& text) {
    const std::wstring q = CleanLookupText(text);
    if (q.empty() || q.size() > kLookupInputLimit) return;
    LookupInputRecord& in = LookupInput;
    in.text = q;
    in.caret = int(q.size());
    in.selectAll = false;
    in.selectedRow = 0;
    const double now = SecondsSinceStart();
    in.caretBlinkStart = now;
    const std::wstring key = Lower(q);
    bool found = false;
    LookupResult cached;
    // The cache lock is taken and released before the live state's.
    if (FindCachedLookup(key, found, cached)) {
        LookupState shown;
        SetLookupResult(shown, q, found, cached, now);
        {
            std::lock_guard guard(LiveStateMutex);
            if (found) AddRecentLookup(q, cached);
            SharedLiveState().lookup = shown;
            // A cached answer also outdates a worker that is still busy with an earlier query.
            ++LookupGeneration;
        }
        RepaintFlag = true;
        return;
    }
    // The token is 0 until the generation is raised under the lock below, in the same step that
    // shows the busy state.
    LookupRequest request{0, q, key};
    {
        std::lock_guard guard(LiveStateMutex);
        LookupState& l = SharedLiveState().lookup;
        l = LookupState{};
        l.active = true;
        l.phase = LookupLookingUp;
        l.query = q;
        l.endTime = now + kLookupBusyLifetime;
        request.token = ++LookupGeneration;
    }
    RepaintFlag = true;
    // The request is captured by value, because the thread outlives this call.
    if (!vm::start_detached_thread([request] { LookupWorkerProc(request); })) {
        // No worker: say so now rather than spin "Looking up..." for half a minute.
        std::lock_guard guard(LiveStateMutex);
        // A newer lookup may have started since the lock was released; its state must not be
        // overwritten.
        if (LookupGeneration == request.token) SetLookupResult(SharedLiveState().lookup, q, false, {}, now);
    }
}

// Runs on the worker thread with no lock held during the web requests. The answer is cached first
// and shown only if it is still wanted.
void LookupWorkerProc(const LookupRequest& request) {
    const LookupRunner run = Runner.load();
    const LookupAnswer answer = run ? run(request.query) : RunLookupProviders(request.query);
    const bool found = answer.first == LookupOutcome::Found;
    // A failure is not remembered, so the next Enter asks the services again.
    if (answer.first != LookupOutcome::Failed) StoreCachedLookup(request.key, found, answer.second);
    if (!IslandRunning) return;
    bool published = false;
    {
        std::lock_guard guard(LiveStateMutex);
        LookupState& l = SharedLiveState().lookup;
        const double now = SecondsSinceStart();
        // Three things can make the answer unwanted: a newer generation, a closed lookup, or an
        // end time already passed. The answer stays in the cache all the same.
        if (LookupGeneration == request.token && l.active && l.endTime > now) {
            // A failed lookup looks the same as a miss on screen, since only found is passed on.
            SetLookupResult(l, request.query, found, answer.second, now);
            if (found) AddRecentLookup(request.query, answer.second);
            published = true;
        }
    }
    if (published) RequestRepaintFromWorker();
}

void HandleLookupClickAt(const IslandPoint& p) {
    int phase = 0;
    std::vector<LookupSuggestion> rows;
    {
        // Phase and rows are copied under one lock, so they match each other, and the hit tests
        // below work on the copies without holding it.
        std::lock_guard guard(LiveStateMutex);
        phase = SharedLiveState().lookup.phase;
        rows = BuildLookupSuggestions(SharedLiveState().recentLookups);
    }
    // Takes LiveStateMutex itself, hence after the block above. Even a click with no valid point
    // keeps the lookup open longer.
    ExtendLookupActivity();
    if (!p.valid) return;
    const bool queryEmpty = GetLookupQuery().empty();
    if (phase == LookupInputPhase) {
        // The clear control is tested before the rows, so it wins where the two would overlap.
        if (LookupClearAt(p, rows, queryEmpty)) {
            {
                std::lock_guard guard(LiveStateMutex);
                SharedLiveState().recentLookups.clear();
            }
            LookupInput.selectedRow = 0;
            RepaintFlag = true;
            return;
        }
        const int row = LookupRowAt(p, rows, queryEmpty);
        if (row >= 0) {
            StartLookup(rows[size_t(row)].query);
            return;
        }
    }
    if (LookupInputFieldAt(p)) {
        // The caret goes to the end wherever in the field the click fell.
        LookupInput.caret = int(LookupInput.text.size());
        LookupInput.selectAll = false;
        LookupInput.caretBlinkStart = SecondsSinceStart();
        RepaintFlag = true;
    }
}

bool HandleLookupClick(int x, int y) {
    if (!TextEntryActive) return false;
    HandleLookupClickAt(ToIslandPoint(x, y));
    return true;
}
