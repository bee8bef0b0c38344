// The module services the core calls, each doing the least its callers rely on until the
// module that owns it exists: no media session, no song recognition, no lookup service, no
// file-tray storage. What is small and fully known (the lookup line's editing, the
// preferred source) is done properly here.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <thread>

#include "island_files.h"
#include "island_shared.h"
#include "live_state.h"
#include "module_services.h"
#include "settings_load.h"
#include "translate.h"
#include "clipboard/clipboard.h"
#include "web/text.h"


IUnknown* CreateTrayDropTarget() { return nullptr; }

// Quick lookup: the input line and its editing; no lookup service answers yet, so a query
// ends as "nothing found".
namespace {
constexpr size_t kLookupMax = 80;
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsWordChar(wchar_t c) { return !std::iswspace(wint_t(c)) && !std::iswpunct(wint_t(c)); }
bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Takes LiveStateMutex itself, so callers let go of it first. The query and the other lookup
// fields stay as they were; only phase, end time and generation change, together under one lock.
void SetLookupPhase(int phase, double life) {
    std::lock_guard guard(LiveStateMutex);
    LookupState& l = SharedLiveState().lookup;
    l.active = true;
    l.phase = phase;
    l.endTime = SecondsSinceStart() + life;
    ++LookupGeneration;
}
}  // namespace

// Works as a toggle: a call while text entry is active ends it and opens nothing. Otherwise the
// input record starts afresh, phase 0 is shown for 25 seconds and the window takes the keyboard.
void OpenQuickLookup(HWND window) {
    if (TextEntryActive) {
        EndTextEntry(window);
        return;
    }
    LookupInputRecord& in = LookupInput;
    in = LookupInputRecord{};
    // Has to be read before SetForegroundWindow below, which changes the answer.
    in.previousForeground = GetForegroundWindow();
    in.caretBlinkStart = SecondsSinceStart();
    const std::wstring clip = GetClipboardText(window);
    // The raw length is tested before whitespace is collapsed, so a clip of 81 units is not
    // suggested even if collapsing would bring it to 80 or less.
    if (!clip.empty() && clip.size() <= kLookupMax) in.clipboardSuggestion = CollapseWhitespace(clip, kLookupMax);
    SetLookupPhase(0, 25.0);
    TextEntryActive = true;
    if (window) {
        // WS_EX_NOACTIVATE keeps a window from becoming the active one by a click, so it is
        // cleared before the window asks for foreground and focus.
        SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_NOACTIVATE));
        SetForegroundWindow(window);
        SetFocus(window);
    }
    RepaintFlag = true;
    SurfaceIsland();
}

// Trims spaces and tabs at both ends, then ignores a query that is empty or over 80 units. An
// accepted one goes straight to phase 3, with no request made.
void StartLookup(const std::wstring& query) {
    std::wstring q = query;
    while (!q.empty() && IsSpace(q.back())) q.pop_back();
    size_t start = 0;
    while (start < q.size() && IsSpace(q[start])) ++start;
    q.erase(0, start);
    if (q.empty() || q.size() > kLookupMax) return;
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().lookup.query = q;
    }
    SetLookupPhase(3, 25.0);
    RepaintFlag = true;
}

void ExtendLookupActivity() {
    std::lock_guard guard(LiveStateMutex);
    LookupState& l = SharedLiveState().lookup;
    // Taking the maximum means a call can only lengthen the time left, and a closed lookup is not
    // revived.
    if (l.active) l.endTime = std::max(l.endTime, SecondsSinceStart() + 25.0);
}

// Called after each edit of the text. An edit in another phase returns to phase 0 under a new
// generation; in phase 0 it only extends the time.
void OnLookupTextChanged() {
    LookupInputRecord& in = LookupInput;
    in.selectedRow = 0;
    in.selectAll = false;
    in.caretBlinkStart = SecondsSinceStart();
    int phase;
    {
        // The lock covers just this read, because both calls below take it again.
        std::lock_guard guard(LiveStateMutex);
        phase = SharedLiveState().lookup.phase;
    }
    if (phase != 0) SetLookupPhase(0, 25.0);
    else ExtendLookupActivity();
    RepaintFlag = true;
}

// A pending select-all is replaced, control characters become spaces, and what exceeds the 80
// units is dropped. With 78 units present, a 5-unit text adds its first 2.
void InsertLookupText(const std::wstring& text) {
    LookupInputRecord& in = LookupInput;
    if (in.selectAll) {
        in.text.clear();
        in.caret = 0;
    }
    if (in.text.size() >= kLookupMax) return;
    std::wstring add = text;
    for (wchar_t& c : add) {
        if (c < 32 || c == 127) c = L' ';
    }
    add.resize(std::min(add.size(), kLookupMax - in.text.size()));
    // The cut may fall inside a surrogate pair; its first half must not stay behind alone.
    if (!add.empty() && IsHigh(add.back())) add.pop_back();
    // The insert below throws on a position past the end, so a stale caret is brought into range
    // first.
    in.caret = std::clamp(in.caret, 0, int(in.text.size()));
    in.text.insert(size_t(in.caret), add);
    in.caret += int(add.size());
    OnLookupTextChanged();
}

int LookupPrevCaretPos(int caret) {
    const std::wstring& t = LookupInput.text;
    caret = std::clamp(caret, 0, int(t.size()));
    if (caret == 0) return 0;
    --caret;
    // A surrogate pair counts as one step: in a letter followed by a pair, caret 3 moves to 1, not
    // 2.
    if (caret > 0 && IsLow(t[size_t(caret)]) && IsHigh(t[size_t(caret - 1)])) --caret;
    return caret;
}

int LookupNextCaretPos(int caret) {
    const std::wstring& t = LookupInput.text;
    caret = std::clamp(caret, 0, int(t.size()));
    if (caret >= int(t.size())) return int(t.size());
    ++caret;
    if (caret < int(t.size()) && IsLow(t[size_t(caret)]) && IsHigh(t[size_t(caret - 1)])) ++caret;
    return caret;
}

// Skips separators first, then the word before them: in "foo, bar" caret 5 goes over the space and
// comma to 3, then to 0.
int LookupPrevWordBoundary(int caret) {
    const std::wstring& t = LookupInput.text;
    int i = std::clamp(caret, 0, int(t.size()));
    while (i > 0 && !IsWordChar(t[size_t(i - 1)])) --i;
    while (i > 0 && IsWordChar(t[size_t(i - 1)])) --i;
    return i;
}

// The mirror order, word first and then separators, lands on the start of the next word: in "foo,
// bar" caret 0 goes to 3, then 5.
int LookupNextWordBoundary(int caret) {
    const std::wstring& t = LookupInput.text;
    const int n = int(t.size());
    int i = std::clamp(caret, 0, n);
    while (i < n && IsWordChar(t[size_t(i)])) ++i;
    while (i < n && !IsWordChar(t[size_t(i)])) ++i;
    return i;
}


bool HandleLookupClick(int, int) {
    if (!TextEntryActive) return false;
    ExtendLookupActivity();
    return true;
}

// Media: no session is ever shown yet, so transport presses the media keys.
void MediaTransportAsync(int command) {
    static constexpr WORD keys[] = {VK_MEDIA_PREV_TRACK, VK_MEDIA_PLAY_PAUSE, VK_MEDIA_NEXT_TRACK};
    // The command is an index into the table: 0 previous, 1 play or pause, 2 next. Other values do
    // nothing.
    if (command < 0 || command > 2) return;
    const WORD vk = keys[command];
    std::thread([vk] {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = vk;
        // The second record releases the key; without it the system would take the key as held
        // down.
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    }).detach();
}
void SeekMediaAsync(std::int64_t) {}
void SwitchMediaSession(const std::wstring&) {}
void ActivateMediaSourceApp() {}

namespace {
std::mutex PreferredSourceMutex;
std::wstring PreferredSource;
}  // namespace

void SetPreferredMediaSource(const std::wstring& appId) {
    {
        // The lock ends before the event is set, so a thread it wakes can read the new source
        // without waiting here.
        std::lock_guard guard(PreferredSourceMutex);
        PreferredSource = appId;
    }
    if (MediaWakeEvent) SetEvent(MediaWakeEvent);
    RepaintFlag = true;
}

std::wstring PreferredMediaSource() {
    std::lock_guard guard(PreferredSourceMutex);
    return PreferredSource;
}

void StartSongRecognition(HWND) {}

void OpenSongResultLink() {
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().songRecognition.active = false;
    }
    RepaintFlag = true;
}

void ResetLyricsNudge() {
    // Only the nudge of the current output is zeroed, but both offsets are worked out again below
    // from settings plus stored nudge.
    WriteStateInt(OutputIsBluetooth ? L"LyricsNudgeBtMs" : L"LyricsNudgeMs", 0);
    const IslandSettings s = GetSettingsSnapshot();
    // The sum is limited, not its parts: an offset of 2500 with a nudge of 1000 gives 3000.
    EffectiveLyricsOffsetMs = std::clamp(s.lyricsOffsetMs + ReadStateInt(L"LyricsNudgeMs", 0), -3000, 3000);
    EffectiveLyricsOffsetBtMs = std::clamp(s.lyricsOffsetBluetoothMs + ReadStateInt(L"LyricsNudgeBtMs", 0), -3000, 3000);
    RepaintFlag = true;
}

// The file tray keeps no storage yet.
void PasteClipboardToTray(HWND) {}
void DragTrayFileOut(const std::wstring&) { TrayHoverRow = -1; TrayHoverControl = -1; }
void SaveFileTray() {}
