#pragma once
// Diagnostics on standard error. A console gets UTF-16 through WriteConsoleW; a file or pipe
// gets UTF-8 bytes, so accented texts arrive intact either way.
#include <string>
#include <string_view>

#include "base/result.h"

namespace vm {

// Writes the text and a line end. Safe from any thread.
void write_stderr_line(std::string_view utf8);

// "velmoran: <label>: <error>: <cause>"
void report_labelled(std::string_view label, const Err& error);

// The program's final error: "Error: <text>", and with a cause an empty line, "Caused by:" and
// the cause indented by four spaces.
std::string format_program_error(const Err& error);

}  // namespace vm
