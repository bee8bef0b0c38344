#pragma once
// What the dock's actions report.
#include "shell/shell_open.h"

namespace vm {

// A refusal of the shell becomes one line on standard error; a success writes nothing.
void print_shell_error(const ShellOpenStatus& result);

}  // namespace vm
