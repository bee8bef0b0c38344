#pragma once
// The source window helper seen from a test: started under a chosen program name, ended with the
// test, and asked to copy texts, bitmaps and marked content as the clipboard's owner.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/wait.h"

class SourceWindow {
public:
    // The helper copied into `folder` as `exeName` (the process name the searches see), showing a
    // window of class `cls` with `title`; window() is null when it did not come up.
    SourceWindow(const std::filesystem::path& folder, const std::wstring& exeName, const std::wstring& cls,
                 const std::wstring& title) {
        const std::filesystem::path exe = folder / exeName;
        std::error_code ec;
        std::filesystem::copy_file(vm::test::helper_path(L"island_source_window.exe"), exe,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return;
        child_ = vm::test::Child::start(exe.wstring(), Quote(cls) + L" " + Quote(title));
        if (!child_.started()) return;
        vm::test::wait_until([&] {
            const auto found = vm::test::windows_of_class(cls.c_str(), child_.pid());
            if (!found.empty() && IsWindowVisible(found.front().hwnd)) window_ = found.front().hwnd;
            return window_ != nullptr;
        });
    }

    HWND window() const { return window_; }
    DWORD pid() const { return child_.pid(); }

    bool CopyText(const std::wstring& text) { return Send(1, Bytes(text)); }
    bool CopyBitmap(std::int32_t width, std::int32_t height) {
        std::vector<std::uint8_t> b(8);
        std::memcpy(&b[0], &width, 4);
        std::memcpy(&b[4], &height, 4);
        return Send(2, b);
    }
    // A text together with the registered format `format` holding the DWORD `value`.
    bool CopyMarked(const std::wstring& format, std::uint32_t value, const std::wstring& text) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &value, 4);
        const auto rest = Bytes(format + L'\0' + text);
        b.insert(b.end(), rest.begin(), rest.end());
        return Send(3, b);
    }

private:
    static std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }
    static std::vector<std::uint8_t> Bytes(const std::wstring& s) {
        std::vector<std::uint8_t> b(s.size() * 2);
        if (!s.empty()) std::memcpy(b.data(), s.data(), b.size());
        return b;
    }
    bool Send(ULONG_PTR kind, std::vector<std::uint8_t> bytes) {
        if (!window_) return false;
        COPYDATASTRUCT cds{kind, DWORD(bytes.size()), bytes.data()};
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(window_, WM_COPYDATA, 0, LPARAM(&cds), SMTO_ABORTIFHUNG, 30000, &result) && result == 1;
    }

    vm::test::Child child_;
    HWND window_ = nullptr;
};
