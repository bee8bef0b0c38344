#pragma once
// Text conversions of the island (pure).
#include <string>

// Stored UTF-8 to UTF-16 (ill-formed input becomes U+FFFD).
std::wstring Utf8ToWide(const std::string& text);
// UTF-8 with the file tray's escapes (a backslash before t, r or n gives tab, CR or LF; before
// any other byte that byte); a backslash at the end stays.
std::wstring UnescapeToWide(const std::string& text);
