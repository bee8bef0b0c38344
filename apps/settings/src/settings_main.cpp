// velmoran-settings: starts the dock when none runs, hands a second start to the first
// instance, and shows the settings page in the window "main".
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_shell.h"
#include "base/text.h"
#include "base/win.h"
#include "contact_commands.h"
#include "shell/child_process.h"
#include "shell_services.h"
#include "web_host.h"

namespace vm {

namespace {

// Compared whole and case-sensitively with each argument, so "--settings-only=1" does not count.
constexpr wchar_t kSettingsOnly[] = L"--settings-only";
// When set and not empty, its value becomes the url_file path of the loopback host, which then
// replaces WebView2.
constexpr wchar_t kLoopbackVariable[] = L"VELMORAN_SETTINGS_LOOPBACK";
constexpr wchar_t kRuntimeDownload[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

// Splits the full command line by the Windows quoting rules, so element 0 is normally the program
// itself. If the split fails the list is empty, which settings_main reads as "no flags given".
std::vector<std::wstring> command_line_args() {
    std::vector<std::wstring> args;
    int n = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; ++i) args.emplace_back(argv[i]);
        // The strings and the pointer array share one allocation, so this single call frees them
        // after they have been copied.
        LocalFree(argv);
    }
    return args;
}

void print_line(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// A failure here is only printed: the settings window opens whether or not the dock could be
// started.
void start_dock() {
    auto path = dock_exe_path();
    if (!path.ok()) {
        print_line("velmoran-settings: no se pudo abrir el dock: " + path.error().cause);
        return;
    }
    // The dock gets our standard handles; started, never supervised.
    auto child = spawn_process(path.value(), {}, 0, std::nullopt);
    if (!child.ok()) print_line("velmoran-settings: no se pudo abrir el dock: " + child.error().cause);
}

// For a clicked link, lp points to the href text. S_OK for the other notifications keeps the
// dialog's default handling, so the OK button still closes it.
HRESULT CALLBACK dialog_link(HWND, UINT msg, WPARAM, LPARAM lp, LONG_PTR) {
    if (msg == TDN_HYPERLINK_CLICKED) {
        ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(lp), nullptr, nullptr, SW_SHOWNORMAL);
    }
    return S_OK;
}

void show_missing_runtime_dialog() {
    const std::wstring text =
        std::wstring(L"Could not find the WebView2 Runtime.\n\nThe settings window needs the Microsoft Edge WebView2 "
                     L"Runtime. Install it, or download it from <a href=\"") +
        kRuntimeDownload + L"\">" + kRuntimeDownload +
        L"</a>.\n\nYou may have it installed on another user account, but it is not available for this one.";
    using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    // TaskDialogIndirect is exported only by version 6 of comctl32. Looking it up at run time lets
    // the program start with an older one and fall back to MessageBoxW.
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    auto dialog = comctl ? reinterpret_cast<TaskDialogIndirectFn>(
                               reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")))
                         : nullptr;
    if (dialog) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        // Without this flag the dialog shows the anchor markup as plain text and sends no click
        // notification.
        config.dwFlags = TDF_ENABLE_HYPERLINKS;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = L"Error";
        config.pszMainIcon = TD_ERROR_ICON;
        config.pszContent = text.c_str();
        config.pfCallback = &dialog_link;
        if (SUCCEEDED(dialog(&config, nullptr, nullptr, nullptr))) return;
    }
    // Without the task dialog: the same words, without the link.
    std::wstring plain = text;
    for (const wchar_t* tag : {L"</a>"}) {
        for (auto p = plain.find(tag); p != std::wstring::npos; p = plain.find(tag)) plain.erase(p, wcslen(tag));
    }
    // Cuts the opening tag up to and including its closing quote and bracket; the + 2 is their
    // length. With the tag at 10 and a 5-character address, the quote is at 10 + 9 + 5 = 24 and 24
    // + 2 - 10 = 16 characters go, leaving the visible address.
    if (auto a = plain.find(L"<a href=\""); a != std::wstring::npos) {
        plain.erase(a, plain.find(L"\">", a) + 2 - a);
    }
    MessageBoxW(nullptr, plain.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

// Thread entry: out is the AppContext on settings_main's stack, valid because that function waits
// for the thread to end.
DWORD WINAPI build_context(void* out) {
    *static_cast<AppContext*>(out) = embedded_app_context();
    return 0;
}

}  // namespace

int settings_main() {
    const std::vector<std::wstring> args = command_line_args();
    bool settings_only = false;
    for (const auto& a : args) {
        if (a == kSettingsOnly) {
            settings_only = true;
            break;
        }
    }
    if (!settings_only && !FindWindowW(kDockWindowClass, nullptr)) start_dock();

    // The context is built on a thread with a large stack, as the shell expects.
    AppContext context;
    // 8u << 20 is 8 MiB. The flag makes that the reserved size; otherwise it would be the amount
    // committed at once.
    HANDLE thread = CreateThread(nullptr, 8u << 20, &build_context, &context, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return kExitSetupFailed;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    const HRESULT com = OleInitialize(nullptr);
    // An empty variable counts as unset and selects WebView2.
    const auto loopback = get_env(kLoopbackVariable);
    std::unique_ptr<WebHost> host = loopback && !loopback->empty() ? make_loopback_host(*loopback) : make_webview2_host();
    SettingsApp app(context, std::move(host));

    Err error;
    // Decided before any window is made: both Handed and Failed leave with exit code 0 and show
    // nothing.
    switch (app.take_single_instance(args, error)) {
        case SettingsApp::Guard::Handed: return 0;
        case SettingsApp::Guard::Failed:
            print_line("velmoran-settings: " + error.full());
            return 0;
        case SettingsApp::Guard::First: break;
    }

    Status window = app.create_main_window();
    if (!window.ok()) {
        if (window.error().code == kWebView2Missing) show_missing_runtime_dialog();
        print_line("Failed to setup app: " + window.error().full());
        ExitProcess(kExitSetupFailed);
    }
    const int code = app.run();
    // Only a successful OleInitialize may be balanced; S_FALSE (already initialized) is a success
    // too and needs its own call.
    if (SUCCEEDED(com)) OleUninitialize();
    // Detached task and connection threads end with the process.
    std::fflush(stderr);
    // Does not return, so the destructors of app, its host and context do not run while detached
    // threads may still be using them.
    ExitProcess(UINT(code));
}

}  // namespace vm

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return vm::settings_main(); }
