#pragma once
// Building a Windows command line from separate arguments (no windows.h).
#include <span>
#include <string>
#include <string_view>

namespace vm {

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged:
// arguments without blanks or quotes stay as they are, an empty one becomes "".
std::wstring quote_command_line_argument(std::wstring_view arg);

// The program (always quoted, so a path with spaces is one word) followed by each argument.
std::wstring build_command_line(std::wstring_view program, std::span<const std::wstring> args);

}  // namespace vm
