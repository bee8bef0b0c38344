// The live text-entry helpers over the quick-lookup module and the shared input line.
#include "input/text_entry.h"

#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"

namespace {

// Rows and phase are read under one lock, so the returned state matches the rows it came with.
int ReadRows(std::vector<LookupSuggestion>& rows) {
    std::lock_guard guard(LiveStateMutex);
    rows = BuildLookupSuggestions(SharedLiveState().recentLookups);
    return SharedLiveState().lookup.phase;
}

}  // namespace

void HoverLookupRow(int x, int y) {
    std::vector<LookupSuggestion> rows;
    const int state = ReadRows(rows);
    // Pointer movement keeps the lookup alive even when it is not over a row or the state is not
    // 0.
    ExtendLookupActivity();
    if (state != 0) return;
    const int row = LookupRowAt(ToIslandPoint(x, y), rows, GetLookupQuery().empty());
    // Leaving the rows keeps the last selection for Enter, and staying on the same row asks for no
    // repaint.
    if (row >= 0 && row != LookupInput.selectedRow) {
        LookupInput.selectedRow = row;
        RepaintFlag = true;
    }
}

LookupCursor LookupCursorAt(int x, int y) {
    std::vector<LookupSuggestion> rows;
    const int state = ReadRows(rows);
    return LookupCursorFor(ToIslandPoint(x, y), state, rows, GetLookupQuery().empty());
}
