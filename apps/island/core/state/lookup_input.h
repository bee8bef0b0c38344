#pragma once
// The quick-lookup text entry's input line, written by the window procedure and read by the
// lookup panel's painter (UI thread only), and the suggestion rows built from it.
#include <windows.h>

#include <string>
#include <vector>

#include "state/live_state.h"

struct LookupInputRecord {
    std::wstring text;              // at most 80 UTF-16 units
    int caret = 0;                  // 0..text length
    bool selectAll = false;
    int selectedRow = 0;
    double caretBlinkStart = 0;     // SecondsSinceStart
    std::wstring clipboardSuggestion;
    HWND previousForeground = nullptr;
};
extern LookupInputRecord LookupInput;

// The typed text without leading and trailing spaces and tabs.
std::wstring GetLookupQuery(const LookupInputRecord& input = LookupInput);

enum class LookupSuggestionKind : int { Query = 0, Clipboard = 1, Recent = 2 };
struct LookupSuggestion {
    LookupSuggestionKind kind = LookupSuggestionKind::Query;
    std::wstring text, query, hint;
};
// At most four rows: the typed query and matching recent lookups, or the clipboard text and
// the recent lookups when nothing is typed.
std::vector<LookupSuggestion> BuildLookupSuggestions(const std::vector<LookupHistoryEntry>& history,
                                                     const LookupInputRecord& input = LookupInput);
