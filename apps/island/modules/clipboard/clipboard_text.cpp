#include "clipboard/clipboard_text.h"

#include <algorithm>

#include "base/text_cut.h"
std::wstring CutWithDots(const std::wstring& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    return text.substr(0, cut) + L"...";
}

std::wstring ClipboardPreviewText(const std::wstring& text) {
    // Only what the cut can keep is looked at; a letter with too many marks ends it too.
    std::wstring out = CutWithDots(text.substr(0, 97), 96);
    std::replace(out.begin(), out.end(), L'\r', L' ');
    std::replace(out.begin(), out.end(), L'\n', L' ');
    return vm::cut_for_line(out);
}

std::wstring ClipboardAppName(const std::wstring& title) { return CutWithDots(title, 24); }

ThumbnailSize ClipboardThumbnailSize(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    if (width <= 160 && height <= 160) return {width, height};
    // Exact truncation of size x 160 / longer side (a float factor can land just below 160).
    const long long longer = std::max(width, height);
    return {std::max(1, int(width * 160LL / longer)), std::max(1, int(height * 160LL / longer))};
}

std::wstring TextOfBlock(const wchar_t* units, std::size_t blockBytes) {
    const std::size_t most = blockBytes / 2;
    std::size_t n = 0;
    while (n < most && units[n] != 0) ++n;
    return std::wstring(units, n);
}
