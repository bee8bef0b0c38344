#pragma once
// The Clipboard activity's texts and thumbnail size (pure: no windows.h).
#include <cstddef>
#include <cstdint>
#include <string>

// CR and LF become spaces (nothing trimmed); longer than 96 units: the first 96 and "...".
std::wstring ClipboardPreviewText(const std::wstring& text);
// The source window's title as the app name: longer than 24 units, the first 24 and "...".
std::wstring ClipboardAppName(const std::wstring& title);
// The first `limit` units and "...", one unit fewer when the cut would split a surrogate pair.
std::wstring CutWithDots(const std::wstring& text, std::size_t limit);
struct ThumbnailSize {
    int width = 0, height = 0;
};
// At most 160 on the longer side, each side at least 1; none for a non-positive size.
ThumbnailSize ClipboardThumbnailSize(int width, int height);
// A clipboard block's text: at most size / 2 units, up to a NUL among them.
std::wstring TextOfBlock(const wchar_t* units, std::size_t blockBytes);
