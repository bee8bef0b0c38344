#pragma once
// Encodings and text shapers of the island's modules (pure: no windows.h). Lengths count
// UTF-16 units.
#include <cstddef>
#include <string>

std::string UrlEncode(const std::wstring& text);
std::wstring WidenAscii(const std::string& bytes);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWideUntilNul(const std::string& bytes);
std::wstring StripHtml(const std::wstring& text);
// Runs of white space become one space, none at either end; stops once the output passes
// `limit`, so limit + 1 units tell the caller the text was longer.
std::wstring CollapseWhitespace(const std::wstring& text, std::size_t limit);
// At most limit units cut at a late word boundary, then "…".
std::wstring TruncateAtWord(const std::wstring& text, std::size_t limit);
