/*
 * Parses the bytes of a saved tray into items and tells network paths from local ones. After a
 * fixed header each record is one line: a letter, a tab and the content. Lines that do not fit are
 * skipped, so one bad line does not cost the others.
 */
#include "state/tray_load.h"

#include "state/text_rules.h"
#include "base/text_cut.h"

namespace {
constexpr char kMagic[] = "VTLFT 1\n";

std::wstring LabelForPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring tail = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // A path ending in a slash, such as C:\, has no tail and is labelled with the whole path.
    return tail.empty() ? path : tail;
}
}  // namespace

std::vector<TrayItem> ParseTrayItemsFile(const std::string& bytes) {
    std::vector<TrayItem> items;
    // A file shorter than the header compares unequal, so it ends here as well.
    if (bytes.compare(0, 8, kMagic) != 0) return items;
    size_t at = 8;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.size() < 3 || line[1] != '\t') continue;
        const std::string rest = line.substr(2);
        if (line[0] == 'F') {
            TrayItem item;
            item.path = UnescapeToWide(rest);
            if (item.path.empty()) continue;
            item.label = vm::cut_for_line(LabelForPath(item.path));
            items.push_back(std::move(item));
        } else if (line[0] == 'T') {
            // The split comes before unescaping, so an escaped tab inside the label does not end
            // it.
            const size_t tab = rest.find('\t');
            if (tab == std::string::npos) continue;
            TrayItem item;
            item.kind = 1;
            item.label = vm::cut_for_line(UnescapeToWide(rest.substr(0, tab)));
            item.text = UnescapeToWide(rest.substr(tab + 1));
            if (item.text.empty()) continue;
            if (item.label.empty()) item.label = L"Text";
            items.push_back(std::move(item));
        }
    }
    return items;
}

bool IsRemoteTrayPath(const std::wstring& path) {
    if (path.size() < 3) return false;
    const bool slash0 = path[0] == L'\\' || path[0] == L'/', slash1 = path[1] == L'\\' || path[1] == L'/';
    if (!slash0 || !slash1) return false;
    // A device prefix is remote only when UNC follows: \\?\C:\notes.txt has "C:\n" at index 4 and
    // gives false.
    if ((path[2] == L'?' || path[2] == L'.') && path.size() > 3 && (path[3] == L'\\' || path[3] == L'/')) {
        // \\?\UNC\server\... still names another machine.
        return path.size() >= 8 && (path.compare(4, 4, L"UNC\\") == 0 || path.compare(4, 4, L"unc\\") == 0);
    }
    return true;
}
