// Reaching the WebView2 runtime. The loader library (WebView2Loader.dll) is not part of Windows;
// when it stands beside the program it is used as is. Otherwise the installs Windows' updater
// recorded under its "Clients" key of the runtime (per machine in the 32-bit registry view, per
// user under HKCU) are read, the best one chosen (webview2_runtime.cpp) and its client library
// loaded from the runtime's own folder; its one entry point takes the data folder, the options
// and the completion handler the loader would have passed on. With neither, the caller reports
// the runtime as missing.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/win.h"
#include "webview2_loader.h"
#include "webview2_runtime.h"

namespace vm::wv2 {

namespace {

constexpr wchar_t kLoaderLibrary[] = L"WebView2Loader.dll";
constexpr wchar_t kClientsKey[] = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kVersionValue[] = L"pv";
constexpr wchar_t kLocationValue[] = L"location";
constexpr wchar_t kRuntimeFolder[] = L"\\Microsoft\\EdgeWebView\\Application";
constexpr char kClientEntry[] = "CreateWebViewEnvironmentWithOptionsInternal";
constexpr int kRuntimeInstalled = 0;  // an installed runtime, not one shipped with the program

using ClientCreateFn = HRESULT(STDAPICALLTYPE*)(bool check_running_instance, int runtime_type,
                                                LPCWSTR user_data_folder, IUnknown* options,
                                                EnvironmentCompletedHandler* handler);

struct Library {
    HMODULE module = nullptr;
    Library() = default;
    explicit Library(HMODULE m) : module(m) {}
    Library(Library&& o) noexcept : module(o.module) { o.module = nullptr; }
    Library(const Library&) = delete;
    ~Library() { if (module) FreeLibrary(module); }
    template <class Fn>
    Fn entry(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};

// A runtime reached through one library, held as long as the runtime is used.
class LibraryRuntime final : public WebView2Runtime {
public:
    using Create = std::function<HRESULT(LPCWSTR data, IUnknown* options, EnvironmentCompletedHandler* done)>;
    LibraryRuntime(Library lib, std::wstring version, Create create)
        : lib_(std::move(lib)), version_(std::move(version)), create_(std::move(create)) {}
    const std::wstring& version() const override { return version_; }
    HRESULT create_environment(LPCWSTR data, IUnknown* options, EnvironmentCompletedHandler* done) override {
        return create_(data, options, done);
    }

private:
    Library lib_;
    std::wstring version_;
    Create create_;
};

std::wstring registry_text(HKEY root, REGSAM view, const wchar_t* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kClientsKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return {};
    std::wstring out;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS && bytes > 0) {
        out.resize(bytes / sizeof(wchar_t));
        if (RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, out.data(), &bytes) == ERROR_SUCCESS) {
            out.resize(wcsnlen(out.c_str(), out.size()));
        } else {
            out.clear();
        }
    }
    RegCloseKey(key);
    return out;
}

std::vector<RuntimeInstall> recorded_installs() {
    struct Place { HKEY root; REGSAM view; InstallScope scope; };
    // The updater is a 32-bit program: its per-machine records sit in the 32-bit view
    // (WOW6432Node); the 64-bit view holds them only on systems without one.
    const Place places[] = {
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, InstallScope::Machine},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, InstallScope::Machine},
        {HKEY_CURRENT_USER, 0, InstallScope::User},
    };
    std::vector<RuntimeInstall> out;
    for (const Place& p : places) {
        std::wstring version = registry_text(p.root, p.view, kVersionValue);
        if (version.empty()) continue;
        out.push_back({p.scope, std::move(version), registry_text(p.root, p.view, kLocationValue)});
    }
    return out;
}

RuntimeFolders standard_folders() {
    RuntimeFolders f;
    const auto program_files = get_env(L"ProgramFiles(x86)");
    const auto fallback = get_env(L"ProgramFiles");
    if (program_files && !program_files->empty()) f.machine = *program_files + kRuntimeFolder;
    else if (fallback && !fallback->empty()) f.machine = *fallback + kRuntimeFolder;
    if (const auto local = get_env(L"LOCALAPPDATA"); local && !local->empty()) f.user = *local + kRuntimeFolder;
    return f;
}

std::unique_ptr<WebView2Runtime> loader_runtime(std::string& cause) {
    HMODULE m = LoadLibraryExW((module_dir() + L"\\" + kLoaderLibrary).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) m = LoadLibraryExW(kLoaderLibrary, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!m) return nullptr;
    Library lib(m);
    auto create = lib.entry<CreateEnvironmentFn>("CreateCoreWebView2EnvironmentWithOptions");
    auto version = lib.entry<AvailableVersionFn>("GetAvailableCoreWebView2BrowserVersionString");
    if (!create || !version) {
        cause = "the WebView2 loader lacks its entry points";
        return nullptr;
    }
    LPWSTR found = nullptr;
    if (FAILED(version(nullptr, &found)) || !found) {
        cause = "the WebView2 loader found no runtime";
        return nullptr;
    }
    std::wstring text = found;
    CoTaskMemFree(found);
    return std::make_unique<LibraryRuntime>(std::move(lib), std::move(text),
                                            [create](LPCWSTR data, IUnknown* options, EnvironmentCompletedHandler* done) {
                                                return create(nullptr, data, options, done);
                                            });
}

std::unique_ptr<WebView2Runtime> installed_runtime(std::string& cause) {
    for (const RuntimeCandidate& c : runtime_candidates(recorded_installs(), standard_folders())) {
        const DWORD attributes = GetFileAttributesW(c.client.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Its own folder first, for the libraries it needs beside it.
        HMODULE m = LoadLibraryExW(c.client.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!m) {
            cause = last_error("LoadLibraryExW (" + wide_to_utf8(c.client) + ")").full();
            continue;
        }
        Library lib(m);
        auto create = lib.entry<ClientCreateFn>(kClientEntry);
        if (!create) {
            cause = "the WebView2 runtime " + wide_to_utf8(c.version) + " lacks its entry point";
            continue;
        }
        return std::make_unique<LibraryRuntime>(
            std::move(lib), c.version, [create](LPCWSTR data, IUnknown* options, EnvironmentCompletedHandler* done) {
                return create(true, kRuntimeInstalled, data, options, done);
            });
    }
    return nullptr;
}

}  // namespace

Result<std::unique_ptr<WebView2Runtime>> find_webview2_runtime() {
    std::string cause;
    if (auto runtime = loader_runtime(cause)) return runtime;
    if (auto runtime = installed_runtime(cause)) return runtime;
    return Err{"no WebView2 runtime is installed", cause};
}

}  // namespace vm::wv2
