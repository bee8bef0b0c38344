#pragma once
// The file tray's rules (pure: no windows.h): the items file, the list's additions and
// capacity, text labels, the names of saved virtual files and the page's texts and rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/live_state.h"

inline constexpr std::size_t kTrayTextMax = 100000;
inline constexpr std::size_t kTrayLabelMax = 60;
inline constexpr std::uint64_t kTrayVirtualFileMax = 536870912;  // 512 MiB
inline constexpr int kTrayDescriptorMax = 16;

// One line of the items file to write.
struct SavedTrayEntry {
    std::uint8_t kind = 0;  // 0 file, 1 text
    std::wstring label, pathOrText;
};

// UTF-8 with TAB, LF, CR and backslash escaped.
std::string EscapeTrayField(const std::wstring& text);
// "VTLFT 1" and one line per entry, oldest first.
std::string BuildTrayItemsFile(const std::vector<SavedTrayEntry>& entries);

// Capacity from the setting: below 2 counts as 1.
int TrayCapacity(int setting);
// The part after the last "\" or "/", or the whole path when that part is empty.
std::wstring TrayLabelForPath(const std::wstring& path);
// Removes a range of items (the list's erase).
void EraseTrayItems(std::vector<TrayItem>& items, std::size_t first, std::size_t last);
// Appends file items, each replacing an item of the same path (ignoring case), then trims.
void InsertTrayFileItems(std::vector<TrayItem>& items, std::vector<TrayItem> added, int capacity);
// Appends a text item, replacing items of the same text (exactly), then trims.
void InsertTrayTextItem(std::vector<TrayItem>& items, TrayItem added, int capacity);
// Removes the oldest items beyond the capacity.
void TrimTrayItems(std::vector<TrayItem>& items, int capacity);
// Removes every item of this path (ignoring case); true when one went.
bool RemoveTrayPath(std::vector<TrayItem>& items, const std::wstring& path);

// A text item: trailing blanks stripped, cut to 100,000 units, labelled; false when empty.
bool MakeTrayTextItem(const std::wstring& text, TrayItem& out);
// The 60-unit label with blanks folded and "..." when cut.
std::wstring TrayTextLabel(const std::wstring& text);

// A virtual file's name made safe for the drop folder.
std::wstring CleanVirtualFileName(const std::wstring& name);
// Stem and extension (with its dot) at the last dot that is not the first character.
void SplitTrayFileName(const std::wstring& name, std::wstring& stem, std::wstring& extension);
// Attempt 0 the name itself, attempt n " (n)" before the extension.
std::wstring NumberedTrayFileName(const std::wstring& stem, const std::wstring& extension, int attempt);

// The page: rows that fit, the first item skipped, the texts.
int TrayVisibleRows(float pageTop, float pageBottom);
int TrayFirstShown(int firstVisible, int count);
std::wstring TrayPagerLabel(int firstVisible, int count);
std::wstring TrayInfoText(const TrayItem& item);
std::wstring TraySizeText(std::uint64_t size);
// The count's text from the translated words for one and for several.
std::wstring TrayCountText(std::size_t count, const std::wstring& one, const std::wstring& several);
// The item indices of the rows drawn, top row first.
std::vector<int> TrayRowItems(int count, int firstVisible, int visibleRows);
