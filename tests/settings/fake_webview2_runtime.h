#pragma once
// A fake WebView2 runtime installed as Windows' updater installs one: the test client library
// at <folder>\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll and the updater's record of it
// (version and folder) under its Clients key, per machine or per user. The record goes at the end.
#include <windows.h>

#include <string>

#include "base/win.h"

namespace vm::test {

inline constexpr wchar_t kRuntimeClientsKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The test client library, built beside the tests.
inline std::wstring fake_webview2_library() { return module_dir() + L"\\settings_fake_webview2_client.dll"; }

class FakeWebView2Install {
public:
    enum class Scope { Machine, User };

    // `folder` is the runtime's Application folder; without `record_folder` the
    // "location" value is left out, so the updater's standard folder counts.
    FakeWebView2Install(Scope scope, const std::wstring& folder, const std::wstring& version, bool record_folder = true)
        : root_(scope == Scope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER),
          view_(scope == Scope::Machine ? KEY_WOW64_32KEY : 0) {
        client_ = folder + L"\\" + version + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
        make_folders(client_.substr(0, client_.rfind(L'\\')));
        ok_ = CopyFileW(fake_webview2_library().c_str(), client_.c_str(), FALSE) != 0;
        HKEY key = nullptr;
        ok_ = ok_ && RegCreateKeyExW(root_, kRuntimeClientsKey, 0, nullptr, 0, KEY_SET_VALUE | view_, nullptr, &key,
                                     nullptr) == ERROR_SUCCESS;
        if (key) {
            ok_ = ok_ && set(key, L"pv", version) && set(key, L"name", L"Microsoft Edge WebView2 Runtime");
            if (record_folder) ok_ = ok_ && set(key, L"location", folder);
            RegCloseKey(key);
        }
    }
    ~FakeWebView2Install() { RegDeleteKeyExW(root_, kRuntimeClientsKey, view_, 0); }
    FakeWebView2Install(const FakeWebView2Install&) = delete;
    FakeWebView2Install& operator=(const FakeWebView2Install&) = delete;

    bool ok() const { return ok_; }
    const std::wstring& client() const { return client_; }

private:
    static bool set(HKEY key, const wchar_t* name, const std::wstring& text) {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    static void make_folders(const std::wstring& path) {
        for (size_t i = 3; i <= path.size(); ++i) {
            if (i == path.size() || path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        }
    }

    HKEY root_;
    REGSAM view_;
    std::wstring client_;
    bool ok_ = false;
};

}  // namespace vm::test
