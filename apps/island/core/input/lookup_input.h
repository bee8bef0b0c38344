#pragma once
// The quick-lookup input line, shared by the window procedure's text entry, the quick-lookup
// module's editing operations and the lookup view.
#include <windows.h>

#include <string>

struct LookupInput {
    std::wstring text;  // at most 80 UTF-16 units
    int caret = 0;
    bool selectAll = false;
    int selectedRow = 0;
    double caretBlinkStart = 0;
    std::wstring clipboardSuggestion;
    HWND previousForeground = nullptr;
};
extern LookupInput LookupInputState;
inline LookupInput& LookupInputRef() { return LookupInputState; }

// A suggestion row: kind 0 the typed query, 1 the clipboard text, 2 a recent lookup.
struct LookupSuggestion {
    int kind = 0;
    std::wstring query;
    std::wstring hint;
};
