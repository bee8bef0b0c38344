// Taskbar windows, the AppBar auto-hide state and the layered style that makes them invisible.
// Without a taskbar window (another shell) the AppBar messages go out with no window and
// nothing else changes; Wine answers the state messages without changing anything.
#include "shell/taskbar.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>

#include "base/text.h"
#include "base/win.h"

namespace vm {
namespace {

constexpr LONG kHiddenStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT;

void set_auto_hide(bool on) {
    std::vector<HWND> windows = taskbar_windows();
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = windows.empty() ? nullptr : windows.front();
    data.lParam = on ? ABS_AUTOHIDE : 0;
    SHAppBarMessage(ABM_SETSTATE, &data);
}

bool current_auto_hide() {
    std::vector<HWND> windows = taskbar_windows();
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = windows.empty() ? nullptr : windows.front();
    return (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_AUTOHIDE) != 0;
}

std::wstring parent_folder(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void create_folders(const std::wstring& folder) {
    if (folder.empty()) return;
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return;
    create_folders(parent_folder(folder));
    CreateDirectoryW(folder.c_str(), nullptr);
}

Status write_whole_file(const std::wstring& path, std::string_view bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return last_error("CreateFileW");
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        Err e = last_error("WriteFile");
        // A record left empty would pass for a recorded state at the next hide.
        file.reset();
        DeleteFileW(path.c_str());
        return e;
    }
    return Ok{};
}

std::optional<std::string> read_small_file(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string text;
    char buf[256];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        text.append(buf, got);
    }
    return text;
}

}  // namespace

std::vector<HWND> taskbar_windows() {
    std::vector<HWND> out;
    if (HWND main = FindWindowW(L"Shell_TrayWnd", nullptr)) out.push_back(main);
    HWND prev = nullptr;
    while (HWND next = FindWindowExW(nullptr, prev, L"Shell_SecondaryTrayWnd", nullptr)) {
        out.push_back(next);
        prev = next;
    }
    return out;
}

std::optional<RECT> taskbar_rect() {
    std::vector<HWND> windows = taskbar_windows();
    RECT r;
    if (windows.empty() || !GetWindowRect(windows.front(), &r)) return std::nullopt;
    return r;
}

std::wstring taskbar_original_path() {
    std::wstring file = L"Velmoran\\" + utf8_to_wide(kTaskbarOriginalFile);
    std::optional<std::wstring> base = get_env(L"LOCALAPPDATA");
    return base ? *base + L"\\" + file : file;
}

void hide_taskbar() {
    hide_taskbar([] { return true; });
}

void hide_taskbar(const std::function<bool()>& go_on) {
    const std::wstring path = taskbar_original_path();
    // A record from an earlier hide is never overwritten: it holds the setting from before the
    // first hide. Only a record that is really absent is written; when the file's state cannot
    // be told, or the write fails, the auto-hide setting is left alone so no later restore is
    // needed to undo it.
    bool recorded = true;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
            if (!go_on()) return;
            const char value = current_auto_hide() ? '1' : '0';
            create_folders(parent_folder(path));
            Status written = write_whole_file(path, std::string_view(&value, 1));
            if (!written) {
                fprintf(stderr, "velmoran: no se pudo guardar el estado de la barra: %s\n",
                        written.error().cause.c_str());
                recorded = false;
            }
        } else {
            recorded = false;
        }
    }
    if (!go_on()) return;
    if (recorded) set_auto_hide(true);
    for (HWND w : taskbar_windows()) {
        LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
        if (!go_on()) return;
        SetWindowLongW(w, GWL_EXSTYLE, ex | kHiddenStyle);
        if (!go_on()) return;
        SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
    }
}

void restore_taskbar() {
    const std::wstring path = taskbar_original_path();
    std::optional<std::string> text = read_small_file(path);
    for (HWND w : taskbar_windows()) {
        LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
        if (!(ex & kHiddenStyle)) continue;
        SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
        SetWindowLongW(w, GWL_EXSTYLE, ex & ~kHiddenStyle);
    }
    if (!text || !is_valid_utf8(*text)) return;
    set_auto_hide(taskbar_original_auto_hide(*text));
    DeleteFileW(path.c_str());
}

std::optional<RECT> visible_window_bounds(HWND hwnd) {
    if (IsIconic(hwnd) || !IsWindowVisible(hwnd)) return std::nullopt;
    RECT r;
    if (SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r))) return r;
    if (GetWindowRect(hwnd, &r)) return r;
    return std::nullopt;
}

bool is_window_hidden(HWND hwnd) {
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return true;
    DWORD cloaked = 0;
    if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof cloaked))) cloaked = 0;
    return (cloaked & 1) != 0;  // DWM_CLOAKED_APP; a shell cloak (another desktop) does not count
}

}  // namespace vm
