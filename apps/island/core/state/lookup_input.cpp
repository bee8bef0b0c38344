/*
 * Turns the typed text into a trimmed query and the rows offered for it. The row builder branches
 * on that query: with text it offers the query and then matching history, without text the
 * clipboard suggestion and then plain history. Both branches stop at four rows and keep the
 * history's order.
 */
#include "state/lookup_input.h"

#include <cwctype>

#include "settings/translate.h"

LookupInputRecord LookupInput;

namespace {

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = wchar_t(std::towlower(c));
    return s;
}

}  // namespace

std::wstring GetLookupQuery(const LookupInputRecord& input) {
    const std::wstring& t = input.text;
    size_t a = 0, b = t.size();
    while (a < b && (t[a] == L' ' || t[a] == L'\t')) ++a;
    while (b > a && (t[b - 1] == L' ' || t[b - 1] == L'\t')) --b;
    return t.substr(a, b - a);
}

std::vector<LookupSuggestion> BuildLookupSuggestions(const std::vector<LookupHistoryEntry>& history,
                                                     const LookupInputRecord& input) {
    std::vector<LookupSuggestion> rows;
    auto recent = [](const LookupHistoryEntry& e) {
        // The row shows the title, or the query where an entry has none; the query travels along
        // in both cases.
        return LookupSuggestion{LookupSuggestionKind::Recent, e.title.empty() ? e.query : e.title, e.query, e.snippet};
    };
    const std::wstring q = GetLookupQuery(input);
    if (!q.empty()) {
        rows.push_back({LookupSuggestionKind::Query, q, q, {}});
        const std::wstring lq = Lower(q);
        for (const LookupHistoryEntry& e : history) {
            if (rows.size() >= 4) break;
            const std::wstring query = Lower(e.query), word = Lower(e.title);
            // An entry whose query equals the typed one is left out, because the first row already
            // offers it. With "par" typed, an entry "Paris" matches and "PAR" does not.
            if (query != lq && (query.find(lq) != std::wstring::npos || word.find(lq) != std::wstring::npos)) {
                rows.push_back(recent(e));
            }
        }
        return rows;
    }
    const std::wstring clip = input.clipboardSuggestion;
    if (!clip.empty()) {
        rows.push_back({LookupSuggestionKind::Clipboard, clip, clip, TranslateText(L"Clipboard")});
    }
    const std::wstring lclip = Lower(clip);
    for (const LookupHistoryEntry& e : history) {
        if (rows.size() >= 4) break;
        // Keeps history from repeating the clipboard row. Without the check for an empty clip,
        // entries with an empty query would be dropped too.
        if (!clip.empty() && Lower(e.query) == lclip) continue;
        rows.push_back(recent(e));
    }
    return rows;
}
