#pragma once
// The real velmoran.exe for black-box tests.
#include <string>

#include "support/process.h"

namespace vm::test {

std::wstring velmoran_exe();
// Asks every dock to close and waits for the process to end; terminates it otherwise.
void stop_dock(Started& dock);

}  // namespace vm::test
