#pragma once
// Scratch folders, environment and registry overrides, helper processes and polling.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/win.h"

namespace vm::test {

// A fresh folder under the test's temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Sets (or with none, removes) an environment variable for the test's lifetime.
class EnvOverride {
public:
    EnvOverride(const wchar_t* name, std::optional<std::wstring> value);
    ~EnvOverride();

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// Keeps one HKCU registry value and puts it back (or deletes it) at the end.
class RegistryValueBackup {
public:
    RegistryValueBackup(std::wstring key, std::wstring value);
    ~RegistryValueBackup();

private:
    std::wstring key_, value_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// A started program; terminated at the end if it still runs.
struct Child {
    UniqueHandle process;
    DWORD pid = 0;
    Child() = default;
    Child(Child&&) = default;
    Child& operator=(Child&& other) noexcept {
        stop();
        process = std::move(other.process);
        pid = other.pid;
        return *this;
    }
    ~Child() { stop(); }
    void stop();
};
Child start_program(const std::wstring& program, const std::wstring& args);
std::wstring helper_path(const wchar_t* name);

// Polls until the condition holds or the deadline passes (generous: the machine may be loaded).
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(60));

HWND find_window_of_process(DWORD pid);
std::optional<std::string> read_file(const std::wstring& path);
bool write_file(const std::wstring& path, std::string_view bytes);
bool file_exists(const std::wstring& path);
std::optional<DWORD> read_dword(const wchar_t* key, const wchar_t* value);
bool value_exists(const wchar_t* key, const wchar_t* value);
bool running_under_wine();

// A program of the system folder (notepad.exe and the like).
std::wstring system_program(const wchar_t* name);

}  // namespace vm::test
