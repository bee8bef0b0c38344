#pragma once
// Win32 edges shared by all programs: error texts, owned handles, environment.
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "base/result.h"

namespace vm {

// "Call failed" with the system's message text (FormatMessageW, trailing CR/LF trimmed).
std::string system_message(DWORD code);
Err win_error(std::string_view call, DWORD code);
Err last_error(std::string_view call);
Err hresult_error(std::string_view call, HRESULT hr);

std::optional<std::wstring> get_env(const wchar_t* name);
std::wstring module_path(HMODULE module = nullptr);
std::wstring module_dir(HMODULE module = nullptr);

// Move-only owner of a kernel handle (INVALID_HANDLE_VALUE and null both mean none).
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, nullptr); }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return h_; }
    HANDLE* put() { reset(); return &h_; }
    HANDLE release() { return std::exchange(h_, nullptr); }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return valid(); }
    void reset(HANDLE h = nullptr) {
        if (valid()) CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = nullptr;
};

}  // namespace vm
