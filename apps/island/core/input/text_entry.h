#pragma once
// Quick-lookup text entry: which key does what, and the lookup panel's geometry for the
// pointer (pure over the editing primitives, which are handed in).
#include <string>
#include <vector>

#include "state/lookup_input.h"
#include "input/pointer_map.h"

class LookupPrimitives {
public:
    virtual ~LookupPrimitives() = default;
    virtual int PrevWordBoundary(int caret) = 0;
    virtual int PrevCaretPos(int caret) = 0;
    virtual int NextWordBoundary(int caret) = 0;
    virtual int NextCaretPos(int caret) = 0;
    virtual void OnTextChanged() = 0;
    virtual void InsertText(const std::wstring& text) = 0;
    virtual std::wstring CollapseWhitespace(const std::wstring& text, size_t limit) = 0;
    virtual std::wstring ClipboardText() = 0;
    virtual void ExtendActivity() = 0;
    virtual void StartLookup(const std::wstring& query) = 0;
    // The lookup state (0 input) and the suggestion rows, read under LiveStateMutex.
    virtual int Rows(std::vector<LookupSuggestion>& rows) = 0;
    virtual void EndTextEntry() = 0;
    virtual double Now() = 0;
    virtual void Repaint() = 0;
};

// WM_KEYDOWN in text entry; false sends the key on to the default procedure.
bool HandleLookupKey(unsigned vk, bool ctrl, LookupInputRecord& input, LookupPrimitives& prims);
// WM_CHAR in text entry.
void HandleLookupChar(unsigned code, LookupPrimitives& prims);

// The panel: the suggestion row under a point (-1 none), the Clear button of recent lookups.
int LookupRowAt(const IslandPoint& p, const std::vector<LookupSuggestion>& rows, bool queryEmpty);
bool LookupClearAt(const IslandPoint& p, const std::vector<LookupSuggestion>& rows, bool queryEmpty);
bool LookupInputFieldAt(const IslandPoint& p);
enum class LookupCursor { Arrow, Hand, IBeam };
LookupCursor LookupCursorFor(const IslandPoint& p, int state, const std::vector<LookupSuggestion>& rows, bool queryEmpty);

// Live forms over the quick-lookup module, for the window procedure.
void HoverLookupRow(int windowX, int windowY);
LookupCursor LookupCursorAt(int windowX, int windowY);
