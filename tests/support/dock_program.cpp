/*
 * Runs the built velmoran.exe against throwaway APPDATA and LOCALAPPDATA folders, and ends it by
 * running the same executable again with --quit and then waiting. Termination follows only when
 * that wait runs out.
 */
#include "support/dock_program.h"

#include "support/files.h"

namespace vm::test {

std::wstring velmoran_exe() { return bin_dir() + L"\\velmoran.exe"; }

void stop_dock(Started& dock) {
    // A zero timeout only polls, so a process that has already exited costs no --quit run.
    if (WaitForSingleObject(dock.process(), 0) == WAIT_OBJECT_0) return;
    run_program(velmoran_exe(), {L"--quit"});
    if (!dock.wait(std::chrono::seconds(60))) dock.terminate();
}

FolderDock::FolderDock(const std::string& config_json) { start(&config_json); }

FolderDock::FolderDock(FirstStart) { start(nullptr); }

void FolderDock::start(const std::string* config_json) {
    roaming_ = folder_.fs_path() / L"Roaming";
    local_ = folder_.fs_path() / L"Local";
    std::filesystem::create_directories(roaming_ / L"Velmoran");
    std::filesystem::create_directories(local_);
    config_ = roaming_ / L"Velmoran" / L"config.json";
    // Null skips the file, giving a first start; a pointer to an empty string still writes one.
    if (config_json) write_file(config_.wstring(), *config_json);
    env_ = {{L"APPDATA", roaming_.wstring()}, {L"LOCALAPPDATA", local_.wstring()}};
    dock_ = start_captured(velmoran_exe(), {}, env_);
}

FolderDock::~FolderDock() {
    if (!dock_) return;
    auto quit = start_captured(velmoran_exe(), {L"--quit"}, env_);
    if (quit) quit->wait(std::chrono::seconds(30));
    if (!dock_->wait(std::chrono::seconds(30))) dock_->terminate();
}

std::string FolderDock::config_text() const { return read_file(config_.wstring()).value_or(""); }

}  // namespace vm::test
