#include "shell/command_line.h"

namespace vm {

std::wstring quote_command_line_argument(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only in front of a quote: double them there, keep them elsewhere.
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');  // they stand before the closing quote
    out += L'"';
    return out;
}

std::wstring build_command_line(std::wstring_view program, std::span<const std::wstring> args) {
    // The program name is read up to the next quote without escapes, so it is quoted plainly.
    std::wstring line = L"\"";
    line += program;
    line += L"\"";
    for (const std::wstring& a : args) {
        line += L' ';
        line += quote_command_line_argument(a);
    }
    return line;
}

}  // namespace vm
