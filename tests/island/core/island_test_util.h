#pragma once
// Small fixtures for the island's process tests: a temporary APPDATA, child processes that
// are always ended, polling with a generous deadline.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "base/text.h"
#include "base/win.h"

namespace island_test {

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        path_ = std::filesystem::path(base) /
                (L"velmoran-island-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    vm::UniqueHandle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return {};
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h.get(), buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return out;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    vm::UniqueHandle h(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD put = 0;
    if (h) WriteFile(h.get(), bytes.data(), DWORD(bytes.size()), &put, nullptr);
}

inline std::wstring BinDir() { return vm::get_env(L"VELMORAN_BIN_DIR").value_or(L"."); }
inline std::wstring TestBinDir() { return vm::module_dir(); }

// A child process that is ended (if still running) when the owner goes away.
class Child {
public:
    Child() = default;
    Child(Child&&) = default;
    Child& operator=(Child&&) = default;
    ~Child() { Kill(); }

    // `env` entries replace or (with an empty optional) remove variables of our own environment.
    static Child Start(const std::wstring& exe, const std::wstring& args,
                       const std::map<std::wstring, std::optional<std::wstring>>& env = {}) {
        std::map<std::wstring, std::optional<std::wstring>> saved;
        for (const auto& [name, value] : env) {
            saved[name] = vm::get_env(name.c_str());
            SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
        }
        std::wstring command = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        Child child;
        if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            child.process_.reset(pi.hProcess);
            CloseHandle(pi.hThread);
            child.pid_ = pi.dwProcessId;
        }
        for (const auto& [name, value] : saved) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
        return child;
    }

    bool started() const { return process_.valid(); }
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_.get(); }
    bool Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    std::optional<DWORD> WaitExit(std::chrono::seconds limit = std::chrono::seconds(30)) {
        if (!process_ || WaitForSingleObject(process_.get(), DWORD(limit.count() * 1000)) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    void Kill() {
        if (Running()) {
            TerminateProcess(process_.get(), 9);
            WaitForSingleObject(process_.get(), 10000);
        }
    }

private:
    vm::UniqueHandle process_;
    DWORD pid_ = 0;
};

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
