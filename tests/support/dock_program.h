#pragma once
// The real velmoran.exe for black-box tests.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace vm::test {

std::wstring velmoran_exe();
// Asks every dock to close and waits for the process to end; terminates it otherwise.
void stop_dock(Started& dock);

// A dock with roaming and local folders of its own in a temporary folder, its config.json
// written before the start (or none) and its standard error collected. Asked to quit when it goes, and
// ended if it does not.
class FolderDock {
public:
    explicit FolderDock(const std::string& config_json);
    // No config.json at all: the dock's first start.
    struct FirstStart {};
    explicit FolderDock(FirstStart);
    ~FolderDock();
    FolderDock(const FolderDock&) = delete;
    FolderDock& operator=(const FolderDock&) = delete;

    bool started() const { return dock_ != nullptr; }
    Started& process() { return *dock_; }
    bool running() { return !dock_->wait(std::chrono::milliseconds(0)); }
    std::string err() { return dock_->err(); }
    std::string config_text() const;
    const std::filesystem::path& config_path() const { return config_; }
    const std::filesystem::path& local() const { return local_; }
    const TempDir& folder() const { return folder_; }

private:
    void start(const std::string* config_json);
    TempDir folder_;
    std::filesystem::path roaming_, local_, config_;
    std::vector<std::pair<std::wstring, std::wstring>> env_;
    std::unique_ptr<Started> dock_;
};

}  // namespace vm::test
