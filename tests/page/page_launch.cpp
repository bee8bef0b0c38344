// Starts a program with APPDATA and LOCALAPPDATA taken from VELMORAN_TEST_APPDATA and
// VELMORAN_TEST_LOCALAPPDATA (Wine sets its own from the prefix, so a Unix caller cannot), waits
// for it and ends with its exit code. The program lives in a job that ends with this launcher,
// so a test that kills the launcher leaves nothing behind.
//   page_launch.exe PROGRAM [ARGS...]
#include <windows.h>

#include <string>

namespace {

void copy_variable(const wchar_t* from, const wchar_t* to) {
    wchar_t value[32768];
    const DWORD n = GetEnvironmentVariableW(from, value, 32768);
    if (n > 0 && n < 32768) SetEnvironmentVariableW(to, value);
}

std::wstring quoted(const wchar_t* arg) {
    return std::wstring(L"\"") + arg + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    copy_variable(L"VELMORAN_TEST_APPDATA", L"APPDATA");
    copy_variable(L"VELMORAN_TEST_LOCALAPPDATA", L"LOCALAPPDATA");
    std::wstring command = quoted(argv[1]);
    for (int i = 2; i < argc; ++i) command += L" " + quoted(argv[i]);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
        return 3;
    }
    if (job) AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return int(code);
}
