#pragma once
// Runs the real velmoran.exe for the tests: each test gets its own APPDATA and LOCALAPPDATA
// folders, standard error is captured, and every dock started is stopped again.
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {

struct RunResult {
    DWORD exit_code = 0;
    std::string err;
    bool timed_out = false;
};

// A started program with its standard error collected on a thread.
class Started {
public:
    ~Started();
    DWORD pid() const { return pid_; }
    HANDLE process() const { return process_; }
    std::string err();
    // Exit code once it ended within the deadline.
    std::optional<DWORD> wait(std::chrono::seconds deadline);
    void terminate();

private:
    friend std::unique_ptr<Started> start_program(const std::wstring&, const std::vector<std::wstring>&,
                                                  const std::vector<std::pair<std::wstring, std::wstring>>&);
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    HANDLE read_ = nullptr;
    std::thread reader_;
    std::mutex lock_;
    std::string err_;
};

std::wstring velmoran_exe();
std::wstring testbin_dir();

// Environment entries are set for this child only.
std::unique_ptr<Started> start_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                                       const std::vector<std::pair<std::wstring, std::wstring>>& env = {});
RunResult run_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                      std::chrono::seconds deadline = std::chrono::seconds(60));

// Polls until the condition holds or the deadline passes.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(60));

struct WindowInfo {
    HWND hwnd;
    DWORD style;
    DWORD ex_style;
};
std::vector<WindowInfo> windows_of_class(const wchar_t* class_name, DWORD pid = 0);

// Temporary user folders for one test; the environment points at them while it lives.
class UserFolders {
public:
    UserFolders();
    ~UserFolders();
    const std::wstring& appdata() const { return appdata_; }
    const std::wstring& local() const { return local_; }
    std::wstring config_file() const { return appdata_ + L"\\Velmoran\\config.json"; }
    std::wstring taskbar_original() const { return local_ + L"\\Velmoran\\taskbar-original"; }

private:
    std::wstring root_, appdata_, local_;
};

bool file_exists(const std::wstring& path);
std::optional<std::string> read_file(const std::wstring& path);
void write_file(const std::wstring& path, const std::string& bytes);

// Asks every dock to close and waits for the process to end; terminates it otherwise.
void stop_dock(Started& dock);

}  // namespace vm::test
