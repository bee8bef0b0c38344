#pragma once
// Small fixtures for the island's process tests: a temporary APPDATA, child processes that
// are always ended, polling with a generous deadline.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/files.h"
#include "support/process.h"
#include "support/screen.h"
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

// The live state of an island started with VELMORAN_TEST_LIVE_STATE = `file`, as the JSON it
// writes there; empty when it did not answer.
inline std::string DumpLiveState(HWND island, const std::filesystem::path& file) {
    if (SendMessageW(island, RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0) != 1) return {};
    return ReadBytes(file);
}

// The object `name` of a dump ("media", "ui", ...) with its braces; empty when absent.
inline std::string JsonSection(const std::string& json, const std::string& name) {
    const size_t at = json.find("\"" + name + "\":{");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 3;
    int depth = 0;
    bool quoted = false;
    for (size_t i = start; i < json.size(); ++i) {
        const char c = json[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return json.substr(start, i + 1 - start);
        }
    }
    return {};
}

// A number or true/false (1/0) field of a section; nullopt when absent.
inline std::optional<double> JsonNumber(const std::string& section, const std::string& key) {
    const size_t at = section.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nullopt;
    const char* p = section.c_str() + at + key.size() + 3;
    if (std::string_view(p).rfind("true", 0) == 0) return 1.0;
    if (std::string_view(p).rfind("false", 0) == 0) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return std::nullopt;
    return v;
}

// How wide the run of `colour` (a custom pill colour) is on the screen row `below` the top of
// `window`: from its first pixel of that colour to its last, 0 when there is none.
inline int ColourRunWidth(HWND window, int below, Rgb colour) {
    RECT w{};
    GetWindowRect(window, &w);
    Screenshot shot;
    int left = -1, right = -1;
    for (int x = std::max<int>(0, w.left); x < std::min<int>(shot.width(), w.right); ++x) {
        if (near_colour(shot.at(x, w.top + below), colour)) {
            if (left < 0) left = x;
            right = x;
        }
    }
    return left < 0 ? 0 : right - left + 1;
}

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

// Another program in front of the island: the test peer copied into `folder` as `exeName`, its
// topmost window clear of the island and in the foreground once `ForegroundWindowOf` finds it. Not
// started when the copy fails.
inline Child StartProgramInFront(const std::filesystem::path& folder, const std::wstring& exeName) {
    const std::filesystem::path exe = folder / exeName;
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(TestBinDir()) / L"island_test_peer.exe", exe,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Child{};
    return Child::start(exe.wstring(), L"front");
}

// The foreground window when it belongs to process `pid`, else none.
inline HWND ForegroundWindowOf(DWORD pid) {
    HWND front = GetForegroundWindow();
    DWORD owner = 0;
    if (!front || !GetWindowThreadProcessId(front, &owner) || owner != pid) return nullptr;
    return front;
}

// `upper` lies above `lower` in the z-order.
inline bool Above(HWND upper, HWND lower) {
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        if (w == upper) return true;
    }
    return false;
}

}  // namespace island_test
