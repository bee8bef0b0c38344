/*
 * Holds the tray list oldest first: additions go to the back, trimming takes from the front, and
 * the row mapping counts from the back so that the newest item comes out on top. Paging works on a
 * window of three items, and the row mapping and pager label both clamp the position through
 * TrayFirstShown, so they agree on a stale one. Text is cut by UTF-16 units without splitting a
 * surrogate pair. The functions keep no state of their own; callers pass the list in.
 */
#include "file_tray/tray_rules.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/text_cut.h"
#include "web/text.h"

namespace {
bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

wchar_t Lower(wchar_t c) { return wchar_t(std::towlower(wint_t(c))); }

// Compares unit by unit after lowering each, so spellings that differ in length do not match.
bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// A cut at `limit` units that would split a surrogate pair stops before the pair instead.
size_t CutAt(const std::wstring& text, size_t limit) {
    // The check for limit above 0 keeps limit - 1 from wrapping around. With a limit of 60 and a
    // high surrogate at index 59, the cut falls at 59.
    if (text.size() <= limit) return text.size();
    return limit > 0 && IsHigh(text[limit - 1]) ? limit - 1 : limit;
}

// Looks only at the part before the first dot, without trailing blanks, so "nul.tar.gz" and "con
// .txt" both count. Of the numbered ports, 1 to 9 match; "com0" and "com10" do not.
bool IsDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (auto& c : stem) c = Lower(c);
    static const wchar_t* const fixed[] = {L"con", L"prn", L"aux", L"nul"};
    for (const wchar_t* f : fixed)
        if (stem == f) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

void StripTrailingDotsAndBlanks(std::wstring& s) {
    while (!s.empty() && (s.back() == L'.' || s.back() == L' ')) s.pop_back();
}
}  // namespace

// Works on the UTF-8 bytes, which is sound because bytes of multi-byte characters are 0x80 or
// above and cannot equal the four escaped ones. The backslash needs escaping too, or the "\t" in
// C:\temp would read as a tab.
std::string EscapeTrayField(const std::wstring& text) {
    const std::string utf8 = WideToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

// Tab separates fields and a line feed ends an entry, hence the escaping of the contents. A file
// entry carries only its path; its label is not written.
std::string BuildTrayItemsFile(const std::vector<SavedTrayEntry>& entries) {
    std::string out = "VTLFT 1\n";
    for (const SavedTrayEntry& e : entries) {
        if (e.kind == 1)
            out += "T\t" + EscapeTrayField(e.label) + "\t" + EscapeTrayField(e.pathOrText) + "\n";
        else
            out += "F\t" + EscapeTrayField(e.pathOrText) + "\n";
    }
    return out;
}

int TrayCapacity(int setting) { return setting < 2 ? 1 : setting; }

std::wstring TrayLabelForPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring tail = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return vm::cut_for_line(tail.empty() ? path : tail);
}

void EraseTrayItems(std::vector<TrayItem>& items, size_t first, size_t last) {
    // first is clamped before last because std::clamp needs its lower bound not to exceed the
    // upper one. A reversed or out-of-range request thus erases nothing beyond the list.
    first = std::min(first, items.size());
    last = std::clamp(last, first, items.size());
    items.erase(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(last));
}

void TrimTrayItems(std::vector<TrayItem>& items, int capacity) {
    const size_t cap = size_t(TrayCapacity(capacity));
    if (items.size() > cap) EraseTrayItems(items, 0, items.size() - cap);
}

// An item added again moves to the newest place. Trimming waits until all are in, so when more
// arrive than fit, the last ones stay.
void InsertTrayFileItems(std::vector<TrayItem>& items, std::vector<TrayItem> added, int capacity) {
    for (TrayItem& item : added) {
        auto same = std::find_if(items.begin(), items.end(),
                                 [&](const TrayItem& t) { return SameIgnoringCase(t.path, item.path); });
        if (same != items.end()) items.erase(same);
        items.push_back(std::move(item));
    }
    TrimTrayItems(items, capacity);
}

void InsertTrayTextItem(std::vector<TrayItem>& items, TrayItem added, int capacity) {
    // Has to come before the push, since the comparison reads added.text and the move may empty
    // it.
    std::erase_if(items, [&](const TrayItem& t) { return t.kind == 1 && t.text == added.text; });
    items.push_back(std::move(added));
    TrimTrayItems(items, capacity);
}

bool RemoveTrayPath(std::vector<TrayItem>& items, const std::wstring& path) {
    return std::erase_if(items, [&](const TrayItem& t) { return SameIgnoringCase(t.path, path); }) > 0;
}

std::wstring TrayTextLabel(const std::wstring& text) {
    std::wstring label;
    // lastBlank starts as true so that leading blanks are dropped, just like repeated ones.
    bool cut = false, lastBlank = true;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        const bool blank = c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
        if (blank) {
            if (lastBlank) continue;
            c = L' ';
        }
        lastBlank = blank;
        // A surrogate pair counts as two and goes in whole or not at all: at 59 units a pair no
        // longer fits and the label is cut there.
        const size_t need = IsHigh(c) && i + 1 < text.size() ? 2 : 1;
        if (label.size() + need > kTrayLabelMax) {
            cut = true;
            break;
        }
        label += c;
        if (need == 2) label += text[++i];
    }
    while (!label.empty() && label.back() == L' ') label.pop_back();
    // Added after trailing blanks are gone, so the dots follow a visible character. They come on
    // top of the limit, giving up to 63 units before the final cut.
    if (cut) label += L"...";
    return vm::cut_for_line(label);  // a letter with too many marks ends it too
}

// On false, out is left untouched. Leading blanks stay in the stored text; only the label drops
// them. The label is made before kept is moved away.
bool MakeTrayTextItem(const std::wstring& text, TrayItem& out) {
    size_t end = text.size();
    while (end > 0 && std::iswspace(wint_t(text[end - 1]))) --end;
    if (end == 0) return false;
    std::wstring kept = text.substr(0, std::min(end, CutAt(text.substr(0, end), kTrayTextMax)));
    out = TrayItem{};
    out.kind = 1;
    out.label = TrayTextLabel(kept);
    out.text = std::move(kept);
    return true;
}

// The order matters. Folders go first, then forbidden characters, so "a/b:c?.txt" becomes
// "b_c_.txt". Cutting at 120 can expose a dot or blank, so the end is stripped again, and 120 dots
// before a letter would then leave nothing, hence the second fallback. The device check sees the
// final name; its underscore can make the result 121 units long.
std::wstring CleanVirtualFileName(const std::wstring& name) {
    const size_t slash = name.find_last_of(L"\\/");
    std::wstring s = slash == std::wstring::npos ? name : name.substr(slash + 1);
    for (wchar_t& c : s)
        if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) c = L'_';
    StripTrailingDotsAndBlanks(s);
    if (s.empty()) s = L"dropped-file";
    if (s.size() > 120) {
        s.resize(CutAt(s, 120));
        StripTrailingDotsAndBlanks(s);
        if (s.empty()) s = L"dropped-file";
    }
    // CON, NUL.txt and the like open a device, not a file.
    if (IsDeviceName(s)) s = L"_" + s;
    return s;
}

void SplitTrayFileName(const std::wstring& name, std::wstring& stem, std::wstring& extension) {
    const size_t dot = name.rfind(L'.');
    // A leading dot does not start an extension: ".profile" is all stem, while "a.tar.gz" splits
    // into "a.tar" and ".gz".
    if (dot == std::wstring::npos || dot == 0) {
        stem = name;
        extension.clear();
    } else {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
}

std::wstring NumberedTrayFileName(const std::wstring& stem, const std::wstring& extension, int attempt) {
    if (attempt <= 0) return stem + extension;
    return stem + L" (" + std::to_wstring(attempt) + L")" + extension;
}

int TrayVisibleRows(float top, float bottom) {
    // 46 is the header, 16 the bottom margin, and 6 is given back because the last row needs no
    // gap below it. A height of 200 gives 144 / 36 = 4 rows; a partly fitting row is dropped.
    const float rows = (bottom - top - 16 - 46 + 6) / 36;
    return rows < 0 ? 0 : int(rows);
}

// The outer max covers fewer than three items, where count - 3 is negative.
int TrayFirstShown(int firstVisible, int count) { return std::max(0, std::min(firstVisible, count - 3)); }

std::wstring TrayPagerLabel(int firstVisible, int count) {
    const int first = TrayFirstShown(firstVisible, count);
    const int pages = std::max(1, (count + 2) / 3);
    // Rounds up, so the first step off the start already shows page 2. With 7 items there are 3
    // pages, and first values 0, 1 and 4 give pages 1, 2 and 3.
    const int page = std::clamp((first + 5) / 3, 1, pages);
    return std::to_wstring(page) + L"/" + std::to_wstring(pages);
}

std::wstring TraySizeText(std::uint64_t size) {
    wchar_t buffer[64];
    if (size < 1024)
        swprintf(buffer, 64, L"%llu B", static_cast<unsigned long long>(size));
    else if (size < 1048576ull)
        swprintf(buffer, 64, L"%.0f KB", double(size) / 1024.0);
    else if (size < 1073741824ull)
        swprintf(buffer, 64, L"%.1f MB", double(size) / 1048576.0);
    else
        swprintf(buffer, 64, L"%.1f GB", double(size) / 1073741824.0);
    return buffer;
}

std::wstring TrayInfoText(const TrayItem& item) {
    // Counts UTF-16 units, so a character outside the basic plane adds two.
    if (item.kind == 1) return std::to_wstring(item.text.size()) + L" ch";
    if (item.folder) return L"\u2014";
    return TraySizeText(item.size);
}

std::wstring TrayCountText(size_t count, const std::wstring& one, const std::wstring& several) {
    return std::to_wstring(count) + L" " + (count == 1 ? one : several);
}

std::vector<int> TrayRowItems(int count, int firstVisible, int visibleRows) {
    std::vector<int> rows;
    if (count <= 0) return rows;
    const int first = TrayFirstShown(firstVisible, count);
    for (int i = 0;; ++i) {
        // With 5 items, first 1 and 3 rows, this yields the indices 3, 2 and 1.
        const int index = count - 1 - first - i;
        if (index < 0) break;
        rows.push_back(index);
        // Tested after the push, so a non-empty list yields one row even when visibleRows is 0.
        if (i + 1 >= visibleRows) break;
    }
    return rows;
}
