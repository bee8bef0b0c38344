#pragma once
// Programs the tests start: helper processes that are always ended, programs whose standard
// error is collected, and the windows they show.
#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/win.h"

namespace vm::test {

// Environment entries for one child: a value replaces the variable, none removes it.
using ChildEnvironment = std::map<std::wstring, std::optional<std::wstring>>;

// A started program; terminated at the end if it still runs.
class Child {
public:
    Child() = default;
    Child(Child&&) = default;
    Child& operator=(Child&& other) noexcept;
    ~Child() { stop(); }

    static Child start(const std::wstring& program, const std::wstring& args, const ChildEnvironment& env = {});

    bool started() const { return process_.valid(); }
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_.get(); }
    bool running() const;
    std::optional<DWORD> wait_exit(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    void stop();

private:
    UniqueHandle process_;
    DWORD pid_ = 0;
};

inline Child start_program(const std::wstring& program, const std::wstring& args) { return Child::start(program, args); }

// A started program with its standard output and error collected on a thread.
class Started {
public:
    ~Started();
    DWORD pid() const { return pid_; }
    HANDLE process() const { return process_; }
    std::string err();
    // Exit code once it ended within the deadline.
    std::optional<DWORD> wait(std::chrono::milliseconds deadline);
    void terminate();

private:
    friend std::unique_ptr<Started> start_captured(const std::wstring&, const std::vector<std::wstring>&,
                                                   const std::vector<std::pair<std::wstring, std::wstring>>&);
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    HANDLE read_ = nullptr;
    std::thread reader_;
    std::mutex lock_;
    std::string err_;
};

struct RunResult {
    DWORD exit_code = 0;
    std::string err;
    bool timed_out = false;
};

// Environment entries are set for this child only (an empty value removes the variable).
std::unique_ptr<Started> start_captured(const std::wstring& exe, const std::vector<std::wstring>& args,
                                        const std::vector<std::pair<std::wstring, std::wstring>>& env = {});
RunResult run_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60));

// The folder of the test programs and their helpers, and the shipped programs' folder
// (VELMORAN_BIN_DIR from the rig, else bin beside testbin).
std::wstring testbin_dir();
std::wstring helper_path(const wchar_t* name);
std::wstring bin_dir();
// A program of the system folder (notepad.exe and the like).
std::wstring system_program(const wchar_t* name);

struct WindowInfo {
    HWND hwnd;
    DWORD style;
    DWORD ex_style;
};
std::vector<WindowInfo> windows_of_class(const wchar_t* class_name, DWORD pid = 0);
// The first visible, titled, unowned top-level window of the process.
HWND find_window_of_process(DWORD pid);

// Ends, when it goes out of scope, every program that shows a top-level window of one of these
// classes: programs a dock started are no children of the test and would outlive it. Each is asked
// to close, and terminated when it does not.
class EndProgramsOfClasses {
public:
    explicit EndProgramsOfClasses(std::vector<std::wstring> classes) : classes_(std::move(classes)) {}
    EndProgramsOfClasses(const EndProgramsOfClasses&) = delete;
    EndProgramsOfClasses& operator=(const EndProgramsOfClasses&) = delete;
    ~EndProgramsOfClasses() { end_now(); }
    void end_now();

private:
    std::vector<std::wstring> classes_;
};

}  // namespace vm::test
