#pragma once
// island.ini's bytes to one section of key/value texts with the system's profile rules (pure).
// The dock writes UTF-8 without a byte-order mark, which the system's profile functions would
// take for the ANSI code page; the island decodes it as UTF-8 itself.
#include <functional>
#include <string>
#include <string_view>

#include "settings/settings_keys.h"

// UTF-8 (with or without BOM) and UTF-16 LE/BE with BOM; bytes that are not UTF-8 go through
// `ansi` (the system's ANSI code page in the program).
std::wstring DecodeIniBytes(std::string_view bytes, const std::function<std::wstring(std::string_view)>& ansi);

// The keys of `section` (name compared without case) as GetPrivateProfileString reports them:
// blanks around keys and values dropped, one pair of enclosing quotes removed, the first
// occurrence of a key wins, values cut to 8191 characters.
IniSection ParseIniSection(std::wstring_view text, std::wstring_view section);
