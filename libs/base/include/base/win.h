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

// Windows runs under Wine: only to skip calls Wine aborts on and to spare work that only
// Wine's way of showing windows asks for.
bool running_under_wine();

std::optional<std::wstring> get_env(const wchar_t* name);
std::wstring module_path(HMODULE module = nullptr);
std::wstring module_dir(HMODULE module = nullptr);

// The header of a 32-bit picture of width x height whose rows run from the top, as DIB sections
// and GetDIBits take it.
inline BITMAPINFO top_down_bgra_info(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A 32-bit top-down DIB section of width x height (link gdi32); null when it cannot be made.
inline HBITMAP create_top_down_dib(HDC dc, int width, int height, void** bits) {
    const BITMAPINFO info = top_down_bgra_info(width, height);
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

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
