#pragma once
// Small fixtures for the island's process tests: a temporary APPDATA, child processes that
// are always ended, polling with a generous deadline.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace island_test {

using namespace vm::test;

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return wait_until(done, limit);
}

// A scratch folder whose path composes as a filesystem path.
class TempFolder : public TempDir {
public:
    TempFolder() : TempDir(L"velmoran-island-test") {}
    std::filesystem::path path() const { return fs_path(); }
};

inline std::string ReadBytes(const std::filesystem::path& file) { return read_file(file).value_or(std::string()); }
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) { write_file(file, bytes); }

inline std::wstring BinDir() { return bin_dir(); }

// Asks every island of this session to stop (its stop event).
inline void SignalIslandStop() {
    if (HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\Velmoran.Island.Stop")) {
        SetEvent(stop);
        CloseHandle(stop);
    }
}

// Asks the island to stop, gives it time to go, and ends it if it does not.
inline void StopIsland(Child& island) {
    SignalIslandStop();
    if (island.running()) island.wait_exit(std::chrono::seconds(30));
    island.stop();
}
inline std::wstring TestBinDir() { return testbin_dir(); }

// The INI value of `key` in `text` ("key=value" lines), empty when absent.
inline std::optional<std::string> IniValue(const std::string& text, const std::string& key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return std::nullopt;
}

}  // namespace island_test
