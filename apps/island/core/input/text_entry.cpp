/*
 * Turns key presses into edits of the lookup line and tests points against the lookup panel. The
 * caller owns the record with text, caret, selection and selected row; the keys change it directly
 * and leave character boundaries, insertion, lookups and repainting to LookupPrimitives. Edits
 * report through OnTextChanged or go through InsertText, while caret and selection keys share one
 * ending that restarts the blink. The point tests share RowsTop, so the row hit and the cursor
 * shape agree on where the rows begin.
 */
#include "input/text_entry.h"

#include <algorithm>

namespace {

// Both ends are clamped, and a reversed range becomes empty: on "hello", 3 to 9 removes "lo" and
// leaves the caret at 3.
void Erase(LookupInputRecord& in, int from, int to) {
    from = std::clamp(from, 0, int(in.text.size()));
    to = std::clamp(to, from, int(in.text.size()));
    in.text.erase(size_t(from), size_t(to - from));
    in.caret = from;
}

}  // namespace

bool HandleLookupKey(unsigned vk, bool ctrl, LookupInputRecord& in, LookupPrimitives& p) {
    const int len = int(in.text.size());
    // The text may have become shorter since the caret was stored, and the cases below index with
    // it.
    in.caret = std::clamp(in.caret, 0, len);
    bool moved = false;  // caret or selection keys: restart the blink, keep the lookup alive
    switch (vk) {
        case VK_BACK:
            if (in.selectAll) {
                in.text.clear();
                in.caret = 0;
            } else if (in.caret == 0) {
                // Nothing stands before the caret: the key is consumed, but no text change is
                // reported.
                return true;
            } else {
                Erase(in, ctrl ? p.PrevWordBoundary(in.caret) : p.PrevCaretPos(in.caret), in.caret);
            }
            p.OnTextChanged();
            return true;
        case VK_RETURN: {
            std::vector<LookupSuggestion> rows;
            const int state = p.Rows(rows);
            // The rows count only in state 0; in another state, or without rows, Enter looks up
            // the typed text itself.
            if (state != 0 || rows.empty()) {
                p.StartLookup(in.text);
            } else {
                // The stored row may not fit the current list: with 4 rows, -1 becomes 0 and 9
                // becomes 3.
                const int r = std::min(std::max(in.selectedRow, 0), int(rows.size()) - 1);
                p.StartLookup(rows[size_t(r)].query);
            }
            return true;
        }
        case VK_ESCAPE: p.EndTextEntry(); return true;
        case VK_END: in.caret = len; in.selectAll = false; moved = true; break;
        case VK_HOME: in.caret = 0; in.selectAll = false; moved = true; break;
        case VK_LEFT:
            // With everything selected, Left drops the selection at the start and Right at the
            // end, instead of moving by one step.
            in.caret = in.selectAll ? 0 : ctrl ? p.PrevWordBoundary(in.caret) : p.PrevCaretPos(in.caret);
            in.selectAll = false;
            moved = true;
            break;
        case VK_RIGHT:
            in.caret = in.selectAll ? len : ctrl ? p.NextWordBoundary(in.caret) : p.NextCaretPos(in.caret);
            in.selectAll = false;
            moved = true;
            break;
        case VK_UP:
        case VK_DOWN: {
            std::vector<LookupSuggestion> rows;
            const int state = p.Rows(rows);
            const int n = int(rows.size());
            if (state == 0 && n > 0) {
                const int cur = std::min(std::max(in.selectedRow, 0), n - 1);
                // Adding n - 1 modulo n is one step back without going negative: with 4 rows, Up
                // from 0 gives 3, and Down from 3 gives 0.
                in.selectedRow = (cur + (vk == VK_DOWN ? 1 : n - 1)) % n;
            }
            moved = true;
            break;
        }
        case VK_DELETE:
            if (in.selectAll) {
                in.text.clear();
                in.caret = 0;
                p.OnTextChanged();
            } else if (in.caret < len) {
                Erase(in, in.caret, p.NextCaretPos(in.caret));
                p.OnTextChanged();
            }
            return true;
        case 'A':
            if (!ctrl) return false;
            // An empty line cannot be selected, so Ctrl+A there clears the flag.
            in.selectAll = !in.text.empty();
            moved = true;
            break;
        case 'V':
            // Without Ctrl this is a plain letter, which arrives as a character through
            // HandleLookupChar.
            if (!ctrl) return false;
            p.InsertText(p.CollapseWhitespace(p.ClipboardText(), 80));
            return true;
        default: return false;
    }
    if (moved) {
        in.caretBlinkStart = p.Now();
        p.ExtendActivity();
        p.Repaint();
    }
    return true;
}

void HandleLookupChar(unsigned code, LookupPrimitives& p) {
    // Backspace, Enter and Escape also arrive as characters (8, 13, 27); HandleLookupKey has dealt
    // with them, and they must not end up in the text.
    if (code < 32 || code == 127) return;
    p.InsertText(std::wstring(1, wchar_t(code)));
}

namespace {
// With an empty query the rows start 18 units lower, which makes room for the strip that
// LookupClearAt tests.
float RowsTop(const std::vector<LookupSuggestion>& rows, bool queryEmpty) {
    return !rows.empty() && queryEmpty ? 76.0f : 58.0f;
}
}  // namespace

int LookupRowAt(const IslandPoint& p, const std::vector<LookupSuggestion>& rows, bool queryEmpty) {
    if (!p.valid || p.x < 16 || p.x > p.width - 16) return -1;
    const float d = p.y - RowsTop(rows, queryEmpty);
    if (d < 0) return -1;
    const int r = int(d / 35);
    // Rows repeat every 35 units and the last 3 are a gap: from top 58, y 95 gives d 37 and row 1,
    // while y 92 leaves 34 and hits nothing.
    return r < int(rows.size()) && d - 35.0f * r <= 32 ? r : -1;
}

bool LookupClearAt(const IslandPoint& p, const std::vector<LookupSuggestion>& rows, bool queryEmpty) {
    if (!p.valid || !queryEmpty) return false;
    // One recent entry among the rows is enough for the button to exist.
    const bool recent = std::any_of(rows.begin(), rows.end(), [](const LookupSuggestion& r) { return r.kind == LookupSuggestionKind::Recent; });
    return recent && p.x >= p.width - 80 && p.x <= p.width - 16 && p.y >= 55 && p.y <= 79;
}

bool LookupInputFieldAt(const IslandPoint& p) {
    return p.valid && p.x >= 16 && p.x <= p.width - 16 && p.y >= 12 && p.y <= 48;
}

LookupCursor LookupCursorFor(const IslandPoint& p, int state, const std::vector<LookupSuggestion>& rows,
                             bool queryEmpty) {
    if (!p.valid) return LookupCursor::Arrow;
    if (state == 0 && (LookupClearAt(p, rows, queryEmpty) || LookupRowAt(p, rows, queryEmpty) >= 0)) {
        return LookupCursor::Hand;
    }
    return LookupInputFieldAt(p) ? LookupCursor::IBeam : LookupCursor::Arrow;
}
