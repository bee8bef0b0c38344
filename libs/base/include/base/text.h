#pragma once
// UTF-8 <-> UTF-16 and small text rules shared by all three programs (no windows.h).
#include <string>
#include <string_view>

namespace vm {

bool is_valid_utf8(std::string_view s);
// Invalid sequences become U+FFFD.
std::wstring utf8_to_wide(std::string_view s);
// Lone surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view s);
void append_utf8(std::string& out, char32_t cp);
std::string ascii_lower(std::string_view s);
std::wstring ascii_lower(std::wstring_view s);
std::string_view trim(std::string_view s);

}  // namespace vm
