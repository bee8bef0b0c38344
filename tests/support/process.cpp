/*
 * Starts programs, waits for them, ends them and finds their windows. Child holds just a process,
 * while Started also owns a pipe and a reader thread that gathers output into err_ under lock_.
 * Both starters pass environment entries by changing this process's own variables around
 * CreateProcessW and then restoring them, so other threads can see the change for that moment.
 * run_program chains start, wait and collection into one call, and EndProgramsOfClasses reaches
 * programs that can be found only by their windows.
 */
#include "support/process.h"

#include <cstdio>

namespace vm::test {

namespace {

// One line, where a start was refused: the call, the error and its meaning. Wine gives error 1359
// (STATUS_INTERNAL_ERROR) when the new process's Linux process ended before it told the server
// it had started, leaving no exit code of its own: killed from outside or crashed while loading.
// No window or file of it will ever appear, so there is nothing to wait for.
void say_start_refused(const char* who, const std::wstring& program, DWORD error) {
    std::string meaning = system_message(error);
    if (error == ERROR_INTERNAL_ERROR && running_under_wine())
        meaning += " Under Wine: the new process ended before it reported its start (killed or crashed while "
                   "loading).";
    std::fprintf(stderr, "%s: CreateProcessW(%ls) failed, error %lu: %s\n", who, program.c_str(), error,
                 meaning.c_str());
}

}  // namespace

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // The process held so far is ended first; replacing its handle alone would leave it
        // running with nobody to stop it.
        stop();
        process_ = std::move(other.process_);
        pid_ = other.pid_;
    }
    return *this;
}

Child Child::start(const std::wstring& program, const std::wstring& args, const ChildEnvironment& env) {
    // An empty optional records that a variable was unset, so restoring removes it again instead
    // of leaving it empty.
    std::map<std::wstring, std::optional<std::wstring>> saved;
    for (const auto& [name, value] : env) {
        saved[name] = get_env(name.c_str());
        SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    }
    // CreateProcessW may write into its command line, hence a mutable string rather than a
    // constant.
    std::wstring line = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Child child;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        child.process_.reset(pi.hProcess);
        child.pid_ = pi.dwProcessId;
    } else {
        // Said as start_captured says it, so a start that failed is told apart from one that hung.
        say_start_refused("Child::start", program, GetLastError());
    }
    for (const auto& [name, value] : saved) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    return child;
}

bool Child::running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Child::wait_exit(std::chrono::milliseconds deadline) {
    // Having no process and running out of time both give nullopt; only a process that has ended
    // yields a code.
    if (!process_ || WaitForSingleObject(process_.get(), DWORD(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void Child::stop() {
    if (running()) {
        TerminateProcess(process_.get(), 9);
        WaitForSingleObject(process_.get(), 30000);
    }
}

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

std::optional<DWORD> Started::wait(std::chrono::milliseconds deadline) {
    if (WaitForSingleObject(process_, DWORD(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    // Joining the reader first means err() holds all the collected output once wait has returned a
    // code; joinable() lets wait be called again.
    if (reader_.joinable()) reader_.join();
    return code;
}

void Started::terminate() {
    TerminateProcess(process_, 99);
    // Termination is asynchronous, so this waits until the process has really gone.
    WaitForSingleObject(process_, 30000);
}

namespace {

std::wstring quote(const std::wstring& a) {
    // An empty argument still gets quotes, or it would vanish from the command line. For example,
    // a b becomes "a b", and a"b becomes "a\"b".
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring out = L"\"";
    for (wchar_t c : a) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

}  // namespace

std::unique_ptr<Started> start_captured(const std::wstring& exe, const std::vector<std::wstring>& args,
                                        const std::vector<std::pair<std::wstring, std::wstring>>& env) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) {
        // A refused start is rare and seen only in a test's log: say which step and why.
        std::fprintf(stderr, "start_captured: CreatePipe failed, error %lu\n", GetLastError());
        return nullptr;
    }
    // Only the write end is meant for the child, so the read end is taken out of inheritance.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = quote(exe);
    for (const auto& a : args) command += L" " + quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = write;
    si.hStdOutput = write;
    si.hStdInput = nullptr;
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
    for (const auto& [name, value] : env) {
        saved.emplace_back(name, get_env(name.c_str()));
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // Taken at once, since restoring the variables below can overwrite the last error.
    DWORD error = ok ? 0 : GetLastError();
    for (const auto& [name, value] : saved) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    // The parent's copy must go, or the pipe would never count as broken and the reader could not
    // notice that all writers had finished.
    CloseHandle(write);
    if (!ok) {
        say_start_refused("start_captured", exe, error);
        CloseHandle(read);
        return nullptr;
    }
    CloseHandle(pi.hThread);
    auto s = std::make_unique<Started>();
    s->process_ = pi.hProcess;
    s->pid_ = pi.dwProcessId;
    s->read_ = read;
    // The thread keeps a plain pointer: the object stays at its heap address when the unique_ptr
    // moves, and the destructor joins the thread before the members go.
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
                // Asking for no more than is available keeps ReadFile from blocking. With 10000
                // bytes waiting, the reads take 4096, 4096 and 1808.
                if (!ReadFile(raw->read_, buf, avail < sizeof buf ? avail : DWORD(sizeof buf), &n, nullptr) || n == 0)
                    break;
                std::lock_guard g(raw->lock_);
                raw->err_.append(buf, n);
                continue;
            }
            // After the process has ended, the eleventh empty poll stops the loop, which leaves
            // about 200 ms for late output.
            if (WaitForSingleObject(raw->process_, 0) != WAIT_TIMEOUT && ++idle_after_exit > 10) break;
            Sleep(20);
        }
    });
    return s;
}

RunResult run_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                      std::chrono::milliseconds deadline) {
    RunResult r;
    auto s = start_captured(exe, args);
    if (!s) {
        r.exit_code = DWORD(-1);
        return r;
    }
    auto code = s->wait(deadline);
    if (!code) {
        r.timed_out = true;
        s->terminate();
    }
    // A timeout reports DWORD(-1), as a failed start does, rather than the code given by
    // terminate; timed_out tells the two apart.
    r.exit_code = code.value_or(DWORD(-1));
    // After a timeout no earlier wait has joined the reader, so this one does, and err is complete
    // when copied.
    s->wait(std::chrono::seconds(5));
    r.err = s->err();
    return r;
}

std::wstring testbin_dir() { return module_dir(); }

std::wstring helper_path(const wchar_t* name) { return testbin_dir() + L"\\" + name; }

std::wstring bin_dir() {
    auto bin = get_env(L"VELMORAN_BIN_DIR");
    // Without the variable the folder is found relative to this module. A value of /srv/bin
    // becomes Z:\srv\bin.
    std::wstring dir = bin ? *bin : module_dir() + L"\\..\\bin";
    // A Unix path from the test rig: Wine maps it through drive Z:.
    if (!dir.empty() && dir[0] == L'/') {
        for (auto& c : dir)
            if (c == L'/') c = L'\\';
        dir = L"Z:" + dir;
    }
    return dir;
}

std::wstring system_program(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n) + L"\\" + name;
}

std::vector<WindowInfo> windows_of_class(const wchar_t* class_name, DWORD pid) {
    std::vector<WindowInfo> out;
    HWND w = nullptr;
    // Each search resumes after the window found last, so skipping one of another process still
    // moves forward. A pid of 0 accepts every process.
    while ((w = FindWindowExW(nullptr, w, class_name, nullptr))) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (pid && owner != pid) continue;
        out.push_back({w, DWORD(GetWindowLongPtrW(w, GWL_STYLE)), DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE))});
    }
    return out;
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
    if (pid == d->pid && IsWindowVisible(hwnd) && GetWindowTextLengthW(hwnd) > 0 && !GetWindow(hwnd, GW_OWNER)) {
        d->found = hwnd;
        // FALSE stops the enumeration at the first match; with no match, found stays null.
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

void EndProgramsOfClasses::end_now() {
    // All windows are asked to close before any wait begins, so the programs shut down side by
    // side. The test's own process is left out, as it would otherwise wait for itself.
    std::vector<DWORD> pids;
    for (const auto& name : classes_)
        for (const auto& w : windows_of_class(name.c_str())) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w.hwnd, &pid);
            if (pid && pid != GetCurrentProcessId()) {
                pids.push_back(pid);
                PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
            }
        }
    for (DWORD pid : pids) {
        UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
        // A process that cannot be opened, for instance because it has already ended, is passed
        // over. One with several windows is listed repeatedly, and later rounds find it finished.
        if (!process.valid()) continue;
        if (WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), 10000);
        }
    }
}

}  // namespace vm::test
