#include "support/dock_program.h"

namespace vm::test {

std::wstring velmoran_exe() { return bin_dir() + L"\\velmoran.exe"; }

void stop_dock(Started& dock) {
    if (WaitForSingleObject(dock.process(), 0) == WAIT_OBJECT_0) return;
    run_program(velmoran_exe(), {L"--quit"});
    if (!dock.wait(std::chrono::seconds(60))) dock.terminate();
}

}  // namespace vm::test
