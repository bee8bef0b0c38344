// Starting, reloading, restarting and stopping velmoran-island.exe. Process start, named
// events and file replacement are plain Win32; nothing here is missing under Wine.
#include "native_island/island_supervisor.h"

#include <shellapi.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "base/text.h"

namespace {

constexpr wchar_t kIslandExeName[] = L"velmoran-island.exe";
constexpr wchar_t kReloadEventName[] = L"Local\\Velmoran.Island.Reload";
constexpr wchar_t kParentPidVariable[] = L"VELMORAN_PARENT_PID";
constexpr char kLogPrefix[] = "Velmoran native island: ";
constexpr char kRestartLogPrefix[] = "Velmoran native island restart: ";

void write_stderr_line(const std::string& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(err, &mode)) {
        std::wstring wide = vm::utf8_to_wide(line) + L"\n";
        DWORD written = 0;
        WriteConsoleW(err, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    std::string bytes = line + "\n";
    DWORD written = 0;
    WriteFile(err, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

// The folder of config.json: %APPDATA%\Velmoran, or the relative "Velmoran" without APPDATA.
std::wstring default_ini_folder() {
    auto appdata = vm::get_env(L"APPDATA");
    if (!appdata || appdata->empty()) return L"Velmoran";
    return *appdata + L"\\Velmoran";
}

vm::Status create_folders(const std::wstring& folder) {
    if (folder.empty()) return vm::Ok{};
    DWORD attrs = GetFileAttributesW(folder.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return vm::Ok{};
    size_t cut = folder.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut > 0 && folder[cut - 1] != L':') {
        auto parent = create_folders(folder.substr(0, cut));
        if (!parent) return parent;
    }
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return vm::last_error("CreateDirectoryW " + vm::wide_to_utf8(folder));
    }
    return vm::Ok{};
}

// The program's own environment with VELMORAN_PARENT_PID set to this process's id.
std::vector<wchar_t> child_environment() {
    std::vector<wchar_t> block;
    const std::wstring name = kParentPidVariable;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
            std::wstring_view entry(p);
            bool ours = entry.size() > name.size() && entry[name.size()] == L'=' &&
                        _wcsnicmp(p, name.c_str(), name.size()) == 0;
            if (!ours) block.insert(block.end(), entry.begin(), entry.end() + 1);
        }
        FreeEnvironmentStringsW(env);
    }
    std::wstring own = name + L"=" + std::to_wstring(GetCurrentProcessId());
    block.insert(block.end(), own.begin(), own.end());
    block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The whole file when it exists and is small; none otherwise. Readers share everything, so
// the island reading it at the same moment is never in the way.
std::optional<std::string> read_small_file(const std::wstring& path) {
    vm::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024) return std::nullopt;
    std::string bytes(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
        return std::nullopt;
    return bytes;
}

bool is_side_dock_process() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return false;
    bool side = argc >= 2 && wcscmp(argv[1], L"--side") == 0;
    LocalFree(argv);
    return side;
}

}  // namespace

IslandSupervisor::IslandSupervisor(IslandSupervisorOptions options) : options_(std::move(options)) {
    quit_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

IslandSupervisor::~IslandSupervisor() {
    if (quit_) SetEvent(quit_.get());
    if (watchdog_.joinable()) watchdog_.join();
}

void IslandSupervisor::log(const std::string& line) {
    if (options_.log) options_.log(line);
    else write_stderr_line(line);
}

std::chrono::steady_clock::time_point IslandSupervisor::now() {
    return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

vm::Status IslandSupervisor::write_ini(const std::string& text) {
    const std::wstring folder = options_.ini_folder.empty() ? default_ini_folder() : options_.ini_folder;
    if (auto made = create_folders(folder); !made) return made;
    const std::wstring tmp = folder + L"\\island.ini.tmp";
    const std::wstring ini = folder + L"\\island.ini";
    // Reloads and taskbar re-hides mostly bring the same settings: a file that already holds
    // the text is left alone, which spares a flush to the disk each time.
    if (std::optional<std::string> current = read_small_file(ini); current && *current == text) return vm::Ok{};
    {
        vm::UniqueHandle file(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return vm::last_error("CreateFileW " + vm::wide_to_utf8(tmp));
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr) ||
            written != text.size()) {
            return vm::last_error("WriteFile " + vm::wide_to_utf8(tmp));
        }
        FlushFileBuffers(file.get());
    }
    // The island may be reading island.ini this instant; a rename over an open file is
    // refused until it closes it, so try again briefly, then replace it in place.
    DWORD error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (MoveFileExW(tmp.c_str(), ini.c_str(), MOVEFILE_REPLACE_EXISTING)) return vm::Ok{};
        error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
        Sleep(20);
    }
    if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
        ReplaceFileW(ini.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return vm::Ok{};
    }
    return vm::win_error("MoveFileExW " + vm::wide_to_utf8(tmp), error);
}

vm::Result<IslandChild> IslandSupervisor::spawn_island() {
    std::wstring exe = options_.island_exe;
    if (exe.empty()) {
        std::wstring self = vm::module_path();
        if (self.empty()) return vm::last_error("GetModuleFileNameW");
        size_t cut = self.find_last_of(L"\\/");
        exe = (cut == std::wstring::npos ? std::wstring() : self.substr(0, cut + 1)) + kIslandExeName;
    }
    std::wstring command = L"\"" + exe + L"\"";
    std::vector<wchar_t> env = child_environment();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        env.data(), nullptr, &si, &pi)) {
        return vm::last_error("CreateProcessW " + vm::wide_to_utf8(exe));
    }
    IslandChild child;
    child.process.reset(pi.hProcess);
    child.thread.reset(pi.hThread);
    child.pid = pi.dwProcessId;
    return child;
}

vm::UniqueHandle IslandSupervisor::signal_island_reload() {
    return vm::UniqueHandle(OpenEventW(EVENT_MODIFY_STATE, FALSE, kReloadEventName));
}

void IslandSupervisor::sync(const IslandIniSource& source, bool side_dock) {
    if (!island_wanted(source, side_dock)) {
        stop();
        return;
    }
    if (auto written = write_ini(build_island_ini(source)); !written) {
        log(kLogPrefix + written.error().full());
        return;
    }
    std::lock_guard guard(lock_);
    if (child_.process && WaitForSingleObject(child_.process.get(), 0) == WAIT_TIMEOUT) {
        keep_running_ = true;
        // Before the island made its event there is nobody to tell; it reads the new file
        // when it starts.
        if (vm::UniqueHandle reload = signal_island_reload()) SetEvent(reload.get());
        return;
    }
    auto started = spawn_island();
    if (!started) {
        log(kLogPrefix + started.error().full());
        return;
    }
    child_ = std::move(started.value());
    keep_running_ = true;
    start_island_watchdog();
}

void IslandSupervisor::stop() {
    keep_running_ = false;
    std::lock_guard guard(lock_);
    IslandChild child = std::move(child_);
    child_ = IslandChild{};
    if (!child.process) return;
    TerminateProcess(child.process.get(), 1);
    // A process that cannot end (stuck in the kernel) must not hang the dock's shutdown.
    DWORD waited = WaitForSingleObject(child.process.get(), DWORD(options_.stop_wait.count()));
    if (waited == WAIT_TIMEOUT) {
        log(std::string(kLogPrefix) + "the island did not end within " +
            std::to_string(options_.stop_wait.count() / 1000) + " s; no longer waiting for it");
    }
}

void IslandSupervisor::sync_in_background(const IslandIniSource& source, bool side_dock) {
    writer_.post([this, source, side_dock] { sync(source, side_dock); });
}

void IslandSupervisor::stop_after_background() {
    writer_.cancel_and_wait();
    stop();
}

void IslandSupervisor::wait_for_background() { writer_.wait_idle(); }

void IslandSupervisor::start_island_watchdog() {
    std::call_once(watchdog_once_, [this] { watchdog_ = std::thread([this] { island_watchdog(); }); });
}

void IslandSupervisor::island_watchdog() {
    for (;;) {
        // While an island runs the thread sleeps until it ends or the dock quits; the period
        // only paces retries when there is no running island (none wanted, or a restart the
        // history refused for now).
        vm::UniqueHandle running = running_child_handle();
        DWORD waited;
        if (running) {
            HANDLE both[2] = {quit_.get(), running.get()};
            waited = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        } else {
            waited = WaitForSingleObject(quit_.get(), DWORD(options_.watchdog_period.count()));
        }
        if (waited == WAIT_OBJECT_0 || waited == WAIT_FAILED) return;
        watchdog_check();
        if (options_.after_watchdog_pass) options_.after_watchdog_pass();
    }
}

vm::UniqueHandle IslandSupervisor::running_child_handle() {
    std::lock_guard guard(lock_);
    if (!keep_running_ || !child_.process || WaitForSingleObject(child_.process.get(), 0) != WAIT_TIMEOUT) return {};
    // A copy of our own: stop() may close the child's handle while the watchdog waits on it.
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), child_.process.get(), GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
        return {};
    return vm::UniqueHandle(copy);
}

void IslandSupervisor::watchdog_check() {
    {
        if (!keep_running_) return;
        std::lock_guard guard(lock_);
        if (!child_.process) return;
        if (WaitForSingleObject(child_.process.get(), 0) != WAIT_OBJECT_0) return;
        DWORD code = 0;
        if (!GetExitCodeProcess(child_.process.get(), &code)) return;
        auto instant = now();
        if (!history_.allows(instant)) return;
        history_.record(instant);
        auto started = spawn_island();
        if (!started) {
            log(kRestartLogPrefix + started.error().full());
            return;
        }
        child_ = std::move(started.value());
    }
}

DWORD IslandSupervisor::child_pid() {
    std::lock_guard guard(lock_);
    return child_.process ? child_.pid : 0;
}

int IslandSupervisor::restarts_in_history() {
    std::lock_guard guard(lock_);
    return history_.size();
}

IslandSupervisor& dock_island_supervisor() {
    // Never destroyed: the dock may end while the watchdog thread still runs.
    static IslandSupervisor* supervisor = new IslandSupervisor();
    return *supervisor;
}

void stop_island() { dock_island_supervisor().stop_after_background(); }

bool island_side_dock_process() { return is_side_dock_process(); }
