// Start with Windows. Unpackaged: Task Scheduler through System32\schtasks.exe, falling back to
// the Run value. Packaged: the StartupTask runtime class (not registered under Wine, where no
// process has a package identity anyway). GetCurrentPackageFullName and GetTempPath2W are
// resolved at run time; without them the process counts as unpackaged and GetTempPathW is used.
#include "shell/autostart.h"

#include <bcrypt.h>
#include <taskschd.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "base/text.h"
#include "base/win.h"
#include "shell/command_line.h"
#include "shell/task_xml.h"
#include "win_util.h"
#include "winrt_abi.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

// The product key holds the DWORD flag that autostart_enabled reads first; the Run value is its
// second source.
constexpr wchar_t kProductKey[] = L"Software\\Velmoran";
constexpr wchar_t kAutostartValue[] = L"Autostart";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Velmoran";
constexpr wchar_t kStartupTaskClass[] = L"Windows.ApplicationModel.StartupTask";
constexpr char kStartupOffText[] = "Windows has Velmoran's startup entry turned off (Settings > Apps > Startup).";

// Registry calls return their error instead of setting the last error, so the code is passed in.
// It is stored in HRESULT form: access denied, 5, becomes 0x80070005.
Err registry_error(std::string_view call, LSTATUS code) {
    Err e = win_error(call, static_cast<DWORD>(code));
    e.code = hresult_from_win32(static_cast<DWORD>(code));
    return e;
}

std::optional<std::string> env_utf8(const wchar_t* name) {
    std::optional<std::wstring> v = get_env(name);
    if (!v) return std::nullopt;
    return wide_to_utf8(*v);
}

// The returned path ends in a backslash, so callers append a file name directly. An empty string
// means failure.
std::wstring temp_folder() {
    using GetTempPath2Fn = DWORD(WINAPI*)(DWORD, LPWSTR);
    // Resolved once and kept; null where the system lacks the function, which selects GetTempPathW
    // below.
    static auto get_temp_path2 = resolve<GetTempPath2Fn>(L"kernel32.dll", "GetTempPath2W");
    wchar_t buf[MAX_PATH + 2] = {};
    DWORD n = get_temp_path2 ? get_temp_path2(MAX_PATH + 1, buf) : GetTempPathW(MAX_PATH + 1, buf);
    // On success n excludes the terminator. If the buffer is too small, n is the size needed, so a
    // value above MAX_PATH + 1 must not be used as a length into buf.
    return n > 0 && n <= MAX_PATH + 1 ? std::wstring(buf, n) : std::wstring();
}

std::wstring random_hex16() {
    uint8_t bytes[8] = {};
    BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    wchar_t out[17];
    // Each round writes two digits and a terminator that the next round overwrites; byte 0x0a
    // gives "0a". The last round fills out[14] to out[16], which is why the buffer has 17 places
    // for 16 digits.
    for (int i = 0; i < 8; ++i) swprintf(out + 2 * i, 3, L"%02x", bytes[i]);
    return std::wstring(out, 16);
}

// The task document goes to a file nobody can guess or plant beforehand: a random name,
// created only if it does not exist yet.
std::optional<std::wstring> write_task_file(const std::vector<uint8_t>& bytes) {
    const std::wstring folder = temp_folder();
    if (folder.empty()) return std::nullopt;
    // Only a name that is already taken leads to another try with new random digits. Other errors,
    // such as a folder without write access, would repeat, so they end the loop at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::wstring path = folder + L"velmoran-autostart-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            random_hex16() + L".xml";
        // Share mode 0 keeps other processes from opening the file while it is being written.
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                      nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return std::nullopt;
        }
        DWORD written = 0;
        // A short write counts as failure, so schtasks never gets a truncated document.
        bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
        // The handle must be closed before the path is returned: with share mode 0, schtasks could
        // not open the file while it is held. The DeleteFileW below needs it closed too.
        file.reset();
        if (!ok) {
            DeleteFileW(path.c_str());
            return std::nullopt;
        }
        // From here the caller owns the file and has to delete it.
        return path;
    }
    return std::nullopt;
}

Status set_run_value(const std::wstring& dock_path) {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (rc != ERROR_SUCCESS) return registry_error("RegOpenKeyExW", rc);
    std::wstring data = run_value_text(dock_path);
    // A REG_SZ size is given in bytes and includes the terminator: 10 characters make (10 + 1) * 2
    // = 22 bytes.
    rc = RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return registry_error("RegSetValueExW", rc);
    return Ok{};
}

// Tries the scheduled task first and falls back to the Run value if the user name, the temporary
// file or schtasks fails. The flag is written last, so it says on only once one of the two is in
// place.
Status turn_on_unpackaged(const std::wstring& dock_path) {
    std::optional<std::string> user = env_utf8(L"USERNAME");
    if (user) {
        std::string xml = autostart_task_xml(*autostart_principal(env_utf8(L"USERDOMAIN"), *user), wide_to_utf8(dock_path));
        if (std::optional<std::wstring> file = write_task_file(utf16le_with_bom(xml))) {
            std::wstring name = utf8_to_wide(autostart_task_name(env_utf8(L"USERNAME")));
            // /F overwrites a task of the same name without asking; with stdin on NUL there is
            // nobody to answer the question.
            const std::wstring args[] = {L"/Create", L"/TN", name, L"/XML", *file, L"/F"};
            bool created = run_schtasks(args);
            // run_schtasks waits for the process to end, so the file is no longer needed, whether
            // or not the task was created.
            DeleteFileW(file->c_str());
            if (created) {
                // A Run value left by an earlier fallback would start the program a second time
                // next to the task.
                if (Status removed = delete_run_value(); !removed) return removed;
                return write_autostart_flag(true);
            }
        }
    }
    if (Status set = set_run_value(dock_path); !set) return set;
    return write_autostart_flag(true);
}

// Removes both the task and the Run value, because turn_on_unpackaged may have used either one.
Status turn_off_unpackaged() {
    const std::wstring name = utf8_to_wide(autostart_task_name(env_utf8(L"USERNAME")));
    const std::wstring args[] = {L"/Delete", L"/TN", name, L"/F"};
    // schtasks also fails for a task that is not there; only that case counts as removed.
    bool removed = run_schtasks(args) || scheduled_task_exists(name) == false;
    // The Run value goes even when the task could not be removed. The error for the task comes
    // afterwards and leaves the flag as it was.
    if (Status run = delete_run_value(); !run) return run;
    if (!removed)
        return Err{"could not remove the start-up task \"" + wide_to_utf8(name) +
                       "\": schtasks.exe /Delete failed and the task is still registered",
                   "", static_cast<long>(E_FAIL)};
    return write_autostart_flag(false);
}

// Holds a reference to the runtime's task object and turns its HRESULTs into Result and Status.
// States are passed on as raw integers for the caller to compare with the kStartup constants.
class RuntimeStartupTask final : public StartupTask {
public:
    explicit RuntimeStartupTask(ComPtr<winrt::IStartupTask> task) : task_(std::move(task)) {}

    Result<int> state() override {
        int value = 0;
        HRESULT hr = task_->get_State(&value);
        if (FAILED(hr)) return hresult_error("StartupTask.State", hr);
        return value;
    }
    // Blocks until the request has finished and returns the state that resulted. A refusal by the
    // user or by policy is a successful call with a state other than enabled, so callers must
    // check the value.
    Result<int> request_enable() override {
        ComPtr<winrt::IAsyncOperation> op;
        HRESULT hr = task_->RequestEnableAsync(op.GetAddressOf());
        if (FAILED(hr)) return hresult_error("StartupTask.RequestEnableAsync", hr);
        int value = 0;
        if (Status done = winrt::wait_for_async(op.Get(), winrt::IID_StartupTaskStateCompleted, &value); !done)
            return done.error();
        return value;
    }
    Status disable() override {
        HRESULT hr = task_->Disable();
        if (FAILED(hr)) return hresult_error("StartupTask.Disable", hr);
        return Ok{};
    }

private:
    ComPtr<winrt::IStartupTask> task_;
};

// Kept for the life of the process once obtained; a thread that loses the race drops its copy.
std::atomic<winrt::IStartupTaskStatics*> g_startup_statics{nullptr};

// Returns a borrowed pointer: the global keeps the one reference, so callers must not release it.
Result<winrt::IStartupTaskStatics*> startup_statics() {
    if (auto* s = g_startup_statics.load()) return s;
    winrt::IStartupTaskStatics* fresh = nullptr;
    HRESULT hr = winrt::activation_factory(kStartupTaskClass, winrt::IID_IStartupTaskStatics,
                                           reinterpret_cast<void**>(&fresh));
    // A success code with a null pointer is reported as E_NOINTERFACE, so the error never carries
    // a success code.
    if (FAILED(hr) || !fresh) return hresult_error("RoGetActivationFactory(StartupTask)", FAILED(hr) ? hr : E_NOINTERFACE);
    winrt::IStartupTaskStatics* expected = nullptr;
    // On failure the exchange stores the winner's pointer in expected, which is why that is
    // returned after the thread's own copy is released.
    if (!g_startup_statics.compare_exchange_strong(expected, fresh)) {
        fresh->Release();
        return expected;
    }
    return fresh;
}

// Hands the message to the Windows Runtime error machinery as well, for debuggers and error
// reports. Wine's RoOriginateErrorW aborts the process, so it is not called there; the text
// travels in our own error value either way.
void originate_error(HRESULT hr, std::string_view message) {
    if (running_under_wine()) return;
    using OriginateFn = BOOL(WINAPI*)(HRESULT, UINT, PCWSTR);
    static auto originate = resolve<OriginateFn>(L"combase.dll", "RoOriginateErrorW");
    if (!originate) return;
    std::wstring text = utf8_to_wide(message);
    originate(hr, static_cast<UINT>(text.size()), text.c_str());
}

}  // namespace

// Looks the task up by its id and blocks until the asynchronous call completes. The result owns
// the task object, independently of the borrowed statics.
Result<std::unique_ptr<StartupTask>> get_startup_task() {
    Result<winrt::IStartupTaskStatics*> statics = startup_statics();
    if (!statics) return statics.error();
    std::wstring id = utf8_to_wide(kStartupTaskId);
    HSTRING_HEADER header;
    HSTRING hid = nullptr;
    // Makes a string reference without copying: hid points into id and header, so both must
    // outlive the GetAsync call. A reference of this kind needs no WindowsDeleteString.
    HRESULT hr = WindowsCreateStringReference(id.c_str(), static_cast<UINT32>(id.size()), &header, &hid);
    if (FAILED(hr)) return hresult_error("WindowsCreateStringReference", hr);
    ComPtr<winrt::IAsyncOperation> op;
    hr = (*statics)->GetAsync(hid, op.GetAddressOf());
    if (FAILED(hr)) return hresult_error("StartupTask.GetAsync", hr);
    ComPtr<winrt::IStartupTask> task;
    if (Status done = winrt::wait_for_async(op.Get(), winrt::IID_StartupTaskCompleted, task.GetAddressOf()); !done)
        return done.error();
    // The operation can finish without error and still deliver no object, and RuntimeStartupTask
    // uses its pointer unchecked.
    if (!task) return hresult_error("StartupTask.GetAsync", E_POINTER);
    return std::unique_ptr<StartupTask>(std::make_unique<RuntimeStartupTask>(std::move(task)));
}

// Takes the interface, not the runtime class, so the rules here work with another StartupTask as
// well. Asking for on can still end with the flag off.
Status apply_packaged_autostart(StartupTask& task, bool on) {
    if (!on) {
        if (Status off = task.disable(); !off) return off;
        return write_autostart_flag(false);
    }
    Result<int> state = task.request_enable();
    if (!state) return state.error();
    bool enabled = *state == kStartupEnabled || *state == kStartupEnabledByPolicy;
    // The flag records what Windows granted, not what was asked for. If the user has the entry
    // turned off in Settings, it is written as 0 before the error is returned.
    if (Status flag = write_autostart_flag(enabled); !flag) return flag;
    if (!enabled) {
        originate_error(E_FAIL, kStartupOffText);
        return Err{kStartupOffText, "", static_cast<long>(E_FAIL)};
    }
    return Ok{};
}

// A path means on, none means off. A packaged process uses only the presence of the path, because
// the startup task is found by its id.
Status apply_autostart(const std::optional<std::wstring>& dock_path) {
    if (is_packaged_process()) {
        Result<std::unique_ptr<StartupTask>> task = get_startup_task();
        if (!task) return task.error();
        return apply_packaged_autostart(**task, dock_path.has_value());
    }
    return dock_path ? turn_on_unpackaged(*dock_path) : turn_off_unpackaged();
}

Status write_autostart_flag(bool on) {
    HKEY key = nullptr;
    // Creates the key on first use and opens it otherwise, so no earlier setup is needed.
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return registry_error("RegCreateKeyExW", rc);
    DWORD value = on ? 1 : 0;
    rc = RegSetValueExW(key, kAutostartValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return registry_error("RegSetValueExW", rc);
    return Ok{};
}

Status delete_run_value() {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (rc != ERROR_SUCCESS) return registry_error("RegOpenKeyExW", rc);
    rc = RegDeleteValueW(key, kRunValue);
    RegCloseKey(key);
    // A value that is not there is already the wanted result, which lets the on and off paths call
    // this without checking first.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return registry_error("RegDeleteValueW", rc);
    return Ok{};
}

// Either source is enough: a flag of 0 does not mean off by itself, since a Run value still
// counts. Task Scheduler is not asked, so a task shows up here only through the flag.
bool autostart_enabled() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kProductKey, kAutostartValue, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
            ERROR_SUCCESS &&
        value != 0)
        return true;
    // Only a plain string counts: RRF_NOEXPAND keeps an expandable string reported as what it is.
    DWORD type = REG_NONE;
    // With no data buffer the call reports only whether the value exists and its type; the path
    // inside is not compared.
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           type == REG_SZ;
}

// Runs schtasks without a window and blocks until it ends. True means exit code 0; failing to
// start and failing to do the work both give false.
bool run_schtasks(std::span<const std::wstring> args) {
    // The system folder comes from Windows itself, never from the environment, so nothing the
    // caller's environment holds can choose which program runs.
    wchar_t system_dir[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length, and the buffer then holds no
    // usable path.
    if (n == 0 || n >= MAX_PATH) return false;
    const std::wstring program = std::wstring(system_dir, n) + L"\\schtasks.exe";
    std::wstring line = build_command_line(program, args);

    // The NUL handles must be inheritable, or the child could not use them as its standard
    // streams.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    UniqueHandle out(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!in || !out) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in.get();
    si.hStdOutput = out.get();
    si.hStdError = out.get();
    PROCESS_INFORMATION pi{};
    // The full path is passed as the application name, so no search path is consulted. The command
    // line has to be a writable buffer because CreateProcessW may modify it.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi))
        return false;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 1;
    return GetExitCodeProcess(process.get(), &code) && code == 0;
}

// Gives three answers: true for a registered task, false when the task or its folder is not found,
// and none when the service could not be reached or failed otherwise. turn_off_unpackaged relies
// on none staying distinct from false.
std::optional<bool> scheduled_task_exists(const std::wstring& name) {
    // Fails with RPC_E_CHANGED_MODE if the thread already runs in another apartment mode. COM is
    // usable then, but this call added no reference, so the CoUninitialize below is skipped.
    HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::optional<bool> answer;
    {
        // The inner scope releases these pointers before CoUninitialize; releasing them afterwards
        // could call into unloaded COM code.
        ComPtr<ITaskService> service;
        ComPtr<ITaskFolder> folder;
        ComPtr<IRegisteredTask> task;
        VARIANT empty;
        VariantInit(&empty);
        BSTR root = SysAllocString(L"\\");
        BSTR task_name = SysAllocString(name.c_str());
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                       reinterpret_cast<void**>(service.GetAddressOf()))) &&
            SUCCEEDED(service->Connect(empty, empty, empty, empty)) &&
            SUCCEEDED(service->GetFolder(root, folder.GetAddressOf()))) {
            HRESULT hr = folder->GetTask(task_name, task.GetAddressOf());
            if (SUCCEEDED(hr)) answer = true;
            else if (hr == static_cast<HRESULT>(hresult_from_win32(ERROR_FILE_NOT_FOUND)) ||
                     hr == static_cast<HRESULT>(hresult_from_win32(ERROR_PATH_NOT_FOUND)))
                answer = false;
        }
        SysFreeString(root);
        SysFreeString(task_name);
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return answer;
}

bool is_packaged_process() {
    using GetPackageNameFn = LONG(WINAPI*)(UINT32*, PWSTR);
    static auto get_name = resolve<GetPackageNameFn>(L"kernel32.dll", "GetCurrentPackageFullName");
    if (!get_name) return false;
    UINT32 len = 0;
    // With no buffer, a packaged process gets ERROR_INSUFFICIENT_BUFFER, so any answer other than
    // "no package" counts as packaged.
    return get_name(&len, nullptr) != 15700;  // APPMODEL_ERROR_NO_PACKAGE
}

}  // namespace vm
