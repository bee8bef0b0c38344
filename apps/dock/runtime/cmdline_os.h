#pragma once
// The process command line, read again on every call: the mode is never stored.
#include <string>
#include <vector>

namespace vm {

// Every argument, the program name included, as UTF-8.
std::vector<std::string> process_arguments();
bool is_side_mode();
bool is_preview_or_side();

}  // namespace vm
