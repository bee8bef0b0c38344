/*
 * Builds diagnostic texts and writes them to standard error, choosing the encoding by what the
 * handle leads to. report_labelled goes through write_stderr_line, while format_program_error only
 * returns its text for the caller to write.
 */
#include "runtime/diag.h"

#include <windows.h>

#include <mutex>

#include "base/text.h"

namespace vm {

namespace {
std::mutex& stderr_lock() {
    static std::mutex m;
    return m;
}
}  // namespace

void write_stderr_line(std::string_view utf8) {
    std::string line(utf8);
    line += '\n';
    // Held for the whole write, so lines from different threads do not mix even when a pipe takes
    // them in pieces.
    std::lock_guard lock(stderr_lock());
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // Succeeds only for a console handle, which tells a console from a redirected file or pipe.
    if (GetConsoleMode(h, &mode)) {
        std::wstring wide = utf8_to_wide(line);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        DWORD written = 0;
        // Stops on an error, and also on a write of zero bytes, which would otherwise loop
        // forever.
        if (!WriteFile(h, p, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
        p += written;
        left -= written;
    }
}

void report_labelled(std::string_view label, const Err& error) {
    write_stderr_line("velmoran: " + std::string(label) + ": " + error.full());
}

std::string format_program_error(const Err& error) {
    std::string out = "Error: " + error.text;
    if (!error.cause.empty()) out += "\n\nCaused by:\n    " + error.cause;
    return out;
}

}  // namespace vm
