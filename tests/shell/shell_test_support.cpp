/*
 * Support code in which scoped objects undo their effect in the destructor, so several in one test
 * unwind in reverse order. RegistryValueBackup only captures a value; the test makes the change
 * itself. start_program returns a Child that owns the process, but the program may not have opened
 * its window yet, so find_window_of_process belongs inside wait_until. Failures show as false,
 * null or an empty optional rather than as exceptions.
 */
#include "shell_test_support.h"

#include <shellapi.h>

#include <atomic>
#include <thread>

namespace vm::test {

// The process id keeps test programs running side by side apart, and the counter keeps folders
// within one of them apart.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::wstring(base) + L"vm-shell-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() {
    // pFrom is a list of paths ended by two nulls; this adds the one that c_str() doesn't supply.
    std::wstring from = path_ + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;  // no FOF_ALLOWUNDO: never into the host's trash
    SHFileOperationW(&op);
}

// The old value is read in the initialiser list, before the body overwrites it. An empty old_
// records that the variable was absent, and the destructor then removes it.
EnvOverride::EnvOverride(const wchar_t* name, std::optional<std::wstring> value) : name_(name), old_(get_env(name)) {
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

EnvOverride::~EnvOverride() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

// The first call asks for the type and size, the second fetches the data. RRF_NOEXPAND keeps
// environment references in the text, so it goes back as it was stored.
RegistryValueBackup::RegistryValueBackup(std::wstring key, std::wstring value)
    : key_(std::move(key)), value_(std::move(value)) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr,
                     &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                                data_.data(), &size) == ERROR_SUCCESS;
        // The size query may report more than is finally copied, so the buffer is trimmed to the
        // real length.
        data_.resize(size);
    }
}

RegistryValueBackup::~RegistryValueBackup() {
    HKEY key = nullptr;
    // Creates the key if the test deleted it, so the value has somewhere to return to.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (existed_) RegSetValueExW(key, value_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    else RegDeleteValueW(key, value_.c_str());
    RegCloseKey(key);
}

void Child::stop() {
    // A zero wait only asks whether the process is still running; an empty handle, from a failed
    // start or a move, is skipped.
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 1);
        // TerminateProcess returns before the process is gone, so this waits for its files and
        // windows to be released.
        WaitForSingleObject(process.get(), 30000);
    }
}

Child start_program(const std::wstring& program, const std::wstring& args) {
    // CreateProcessW may write to the command line, so it needs this mutable copy; the quotes keep
    // a path with spaces as one argument.
    std::wstring line = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Child child;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        child.process.reset(pi.hProcess);
        child.pid = pi.dwProcessId;
    }
    return child;
}

std::wstring helper_path(const wchar_t* name) { return module_dir() + L"\\" + name; }

// The condition is tried before the clock, so one that already holds succeeds even with a zero
// deadline.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace {
struct FindData {
    DWORD pid;
    HWND found;
};
BOOL CALLBACK find_proc(HWND hwnd, LPARAM lp) {
    auto* d = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Picks a main window: visible, titled and without an owner, which passes over dialogs and
    // hidden helper windows. A window with an empty title is never found.
    if (pid == d->pid && IsWindowVisible(hwnd) && GetWindowTextLengthW(hwnd) > 0 && !GetWindow(hwnd, GW_OWNER)) {
        d->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND find_window_of_process(DWORD pid) {
    FindData d{pid, nullptr};
    EnumWindows(find_proc, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

std::optional<std::string> read_file(const std::wstring& path) {
    // Sharing everything lets a file be read while another process still has it open for writing.
    // An empty file gives an empty string, not nullopt.
    UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return std::nullopt;
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    return out;
}

bool write_file(const std::wstring& path, std::string_view bytes) {
    UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    return f && WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

// True for folders as well.
bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<DWORD> read_dword(const wchar_t* key, const wchar_t* value) {
    DWORD data = 0, size = sizeof data;
    // A value of another type fails the type filter and reads as missing.
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

bool value_exists(const wchar_t* key, const wchar_t* value) {
    return RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool running_under_wine() {
    // Wine's ntdll exports this function and the Windows one does not.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring system_program(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n) + L"\\" + name;
}

}  // namespace vm::test
