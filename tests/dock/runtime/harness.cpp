/*
 * Starts programs with standard output and error going into one pipe, follows them until they end,
 * and looks at the windows and files they leave. start_program builds a Started whose thread
 * empties the pipe into err_ under lock_, while the test's thread waits on the process handle.
 * run_program wraps that for programs expected to end by themselves, and stop_dock uses it to send
 * --quit. Children inherit this process's environment, so UserFolders must exist before a program
 * starts and outlive it.
 */
#include "harness.h"

#include <filesystem>

#include "base/text.h"
#include "base/win.h"

namespace vm::test {

Started::~Started() {
    if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) terminate();
    // The reader watches the process handle, so it ends before the handle is closed.
    if (reader_.joinable()) reader_.join();
    if (process_) CloseHandle(process_);
    if (read_) CloseHandle(read_);
}

std::string Started::err() {
    std::lock_guard g(lock_);
    return err_;
}

// Joining the reader on success makes a later err() complete. After a timeout the reader keeps
// running and err() gives only what has come so far.
std::optional<DWORD> Started::wait(std::chrono::seconds deadline) {
    if (WaitForSingleObject(process_, DWORD(deadline.count() * 1000)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    if (reader_.joinable()) reader_.join();
    return code;
}

void Started::terminate() {
    // Termination is asynchronous, hence the wait. A later wait() reports 99 unless the process
    // had already ended by itself.
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 30000);
}

std::wstring testbin_dir() { return module_dir(); }

std::wstring velmoran_exe() {
    auto bin = get_env(L"VELMORAN_BIN_DIR");
    std::wstring dir = bin ? *bin : module_dir() + L"\\..\\bin";
    // A Unix path from the test rig: Wine maps it through drive Z:.
    if (!dir.empty() && dir[0] == L'/') {
        // For example, /opt/bin becomes Z:\opt\bin, and the result is Z:\opt\bin\velmoran.exe.
        for (auto& c : dir)
            if (c == L'/') c = L'\\';
        dir = L"Z:" + dir;
    }
    return dir + L"\\velmoran.exe";
}

static std::wstring quote(const std::wstring& a) {
    // An empty argument needs its quotes, or it would vanish from the command line and the child
    // would see one argument fewer.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring out = L"\"";
    for (wchar_t c : a) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

std::unique_ptr<Started> start_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                                       const std::vector<std::pair<std::wstring, std::wstring>>& env) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return nullptr;
    // The child needs only the write end; the read end stays in this process.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = quote(exe);
    for (const auto& a : args) command += L" " + quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = write;
    si.hStdOutput = write;
    si.hStdInput = nullptr;
    // CreateProcessW gets no environment block, so the entries are set in this process and put
    // back right after. An empty value removes the variable for the child.
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
    for (const auto& [name, value] : env) {
        saved.emplace_back(name, get_env(name.c_str()));
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    for (const auto& [name, value] : saved) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    // With this copy still open the pipe would never break, and the reader could not notice that
    // the last writer has gone.
    CloseHandle(write);
    if (!ok) {
        CloseHandle(read);
        return nullptr;
    }
    CloseHandle(pi.hThread);
    auto s = std::make_unique<Started>();
    s->process_ = pi.hProcess;
    s->pid_ = pi.dwProcessId;
    s->read_ = read;
    // The plain pointer stays valid because the object lives on the heap and its destructor joins
    // the thread.
    Started* raw = s.get();
    // Polled rather than read to the end: a process the child started may hold the pipe open
    // long after the child itself has ended.
    s->reader_ = std::thread([raw] {
        char buf[4096];
        int idle_after_exit = 0;
        for (;;) {
            DWORD avail = 0, n = 0;
            if (!PeekNamedPipe(raw->read_, nullptr, 0, nullptr, &avail, nullptr)) break;
            if (avail > 0) {
                // Asking for no more than is available keeps ReadFile from blocking.
                if (!ReadFile(raw->read_, buf, avail < sizeof buf ? avail : DWORD(sizeof buf), &n, nullptr) || n == 0)
                    break;
                std::lock_guard g(raw->lock_);
                raw->err_.append(buf, n);
                continue;
            }
            // The first ten empty looks after the exit each sleep 20 ms and the eleventh ends the
            // loop, so late output has about 200 ms to arrive.
            if (WaitForSingleObject(raw->process_, 0) != WAIT_TIMEOUT && ++idle_after_exit > 10) break;
            Sleep(20);
        }
    });
    return s;
}

RunResult run_program(const std::wstring& exe, const std::vector<std::wstring>& args, std::chrono::seconds deadline) {
    RunResult r;
    auto s = start_program(exe, args);
    if (!s) {
        r.exit_code = DWORD(-1);
        return r;
    }
    auto code = s->wait(deadline);
    if (!code) {
        r.timed_out = true;
        s->terminate();
    }
    // Both a failed start and a timeout give DWORD(-1); timed_out tells them apart.
    r.exit_code = code.value_or(DWORD(-1));
    // After a timeout this second wait joins the reader, so the output of the terminated program
    // is complete too.
    s->wait(std::chrono::seconds(5));
    r.err = s->err();
    return r;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Tested before the clock, so even a zero deadline checks the condition once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        Sleep(100);
    }
}

std::vector<WindowInfo> windows_of_class(const wchar_t* class_name, DWORD pid) {
    std::vector<WindowInfo> out;
    HWND w = nullptr;
    // Each search resumes after the last window found, including those skipped for another pid; a
    // pid of 0 accepts every owner.
    while ((w = FindWindowExW(nullptr, w, class_name, nullptr))) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (pid && owner != pid) continue;
        out.push_back({w, DWORD(GetWindowLongPtrW(w, GWL_STYLE)), DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE))});
    }
    return out;
}

UserFolders::UserFolders() {
    static int counter = 0;
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    root_ = std::wstring(tmp) + L"vmdock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64());
    appdata_ = root_ + L"\\appdata";
    local_ = root_ + L"\\local";
    std::filesystem::create_directories(appdata_);
    std::filesystem::create_directories(local_);
    SetEnvironmentVariableW(L"APPDATA", appdata_.c_str());
    SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
}

UserFolders::~UserFolders() {
    std::error_code ec;
    // The error_code form keeps a file still in use from throwing out of the destructor.
    std::filesystem::remove_all(root_, ec);
}

// True for folders as well as files.
bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> read_file(const std::wstring& path) {
    // Sharing everything lets a running dock write, replace or delete the file meanwhile.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(h);
    return out;
}

void write_file(const std::wstring& path, const std::string& bytes) {
    // A new UserFolders has no Velmoran folder inside yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

void stop_dock(Started& dock) {
    // A second call for an ended dock does nothing, so a test may stop it before RunningDock's
    // destructor does.
    if (WaitForSingleObject(dock.process(), 0) == WAIT_OBJECT_0) return;
    run_program(velmoran_exe(), {L"--quit"});
    if (!dock.wait(std::chrono::seconds(60))) dock.terminate();
}

}  // namespace vm::test
