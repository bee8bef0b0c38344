#pragma once
// A shallow JSON reader by substring search: callers narrow the text to one object, then look
// keys up in it (pure: no windows.h).
#include <cstddef>
#include <string>
#include <vector>

// The raw string value of the first `"key":"` in the text; `out` is untouched when absent,
// not a string or unterminated.
bool JsonFindString(const std::string& json, const std::string& key, std::string& out);
std::wstring JsonUnescape(const std::string& raw);
// The balanced object starting at `start` (a "{"), or empty.
std::string JsonObjectAt(const std::string& json, std::size_t start);
std::vector<std::string> JsonSplitObjects(const std::string& json);
