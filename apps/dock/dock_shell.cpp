// FIXME: stand-ins for the shell library (window tracking, taskbar hiding, start with Windows,
// pins). The library replaces this whole file.
#include "dock_shell.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/text.h"
#include "base/win.h"

namespace vm {

namespace {

// Without LOCALAPPDATA the result is a relative path, which then depends on the current directory.
std::wstring local_velmoran_dir() {
    auto base = get_env(L"LOCALAPPDATA");
    std::wstring dir = base ? *base + L"\\Velmoran" : L"Velmoran";
    return dir;
}

// The file's mere existence matters: hide_taskbar takes it as proof that the taskbar's state is
// already recorded.
std::wstring original_file() { return local_velmoran_dir() + L"\\taskbar-original"; }

std::vector<HWND> taskbar_windows() {
    std::vector<HWND> out;
    if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr)) out.push_back(tray);
    // Null starts the search at the first top-level window; passing the last hit back makes each
    // call continue behind it, until null ends the loop.
    HWND next = nullptr;
    while ((next = FindWindowExW(nullptr, next, L"Shell_SecondaryTrayWnd", nullptr))) out.push_back(next);
    return out;
}

// An empty result stands for any failure, whether the process could not be opened or its name not
// read; tracked_windows skips such windows.
std::string process_path(DWORD pid) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!p) return {};
    wchar_t buf[MAX_PATH * 4];
    // Goes in as the buffer's capacity in characters and comes back as the length without the
    // terminator, which is why the view below can use it directly.
    DWORD n = static_cast<DWORD>(std::size(buf));
    std::string out;
    if (QueryFullProcessImageNameW(p, 0, buf, &n)) out = wide_to_utf8(std::wstring_view(buf, n));
    CloseHandle(p);
    return out;
}

}  // namespace

std::string lower_path(std::string_view text) {
    std::wstring w = utf8_to_wide(text);
    // Lowers in place by explicit length, so the buffer needs no terminator and its size does not
    // change.
    if (!w.empty()) CharLowerBuffW(w.data(), static_cast<DWORD>(w.size()));
    return wide_to_utf8(w);
}

// The callback cannot capture, so the cache and the output list travel through the LPARAM as a Ctx
// on this stack frame. EnumWindows returns only after the last callback, so the pointer stays
// valid. Each filter returns TRUE because FALSE would end the whole enumeration, not just skip one
// window.
std::vector<TrackedWindow> tracked_windows(WindowIdCache& cache) {
    struct Ctx {
        WindowIdCache* cache;
        std::vector<TrackedWindow> out;
    } ctx{&cache, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            auto& c = *reinterpret_cast<Ctx*>(lp);
            // An owned window, such as a dialog, belongs to its owner and gets no entry of its
            // own.
            if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER)) return TRUE;
            LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
            // WS_EX_APPWINDOW wins over the tool window style, as a window with both asks for a
            // taskbar button.
            if ((ex & WS_EX_TOOLWINDOW) && !(ex & WS_EX_APPWINDOW)) return TRUE;
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == GetCurrentProcessId()) return TRUE;
            // Longer titles are cut to 255 characters plus the terminator.
            wchar_t title[256];
            int n = GetWindowTextW(hwnd, title, 256);
            if (n <= 0) return TRUE;
            // A hit saves opening the process again. An empty id returns before it is stored, so a
            // failed lookup is tried again on the next pass.
            auto it = c.cache->ids.find(hwnd);
            std::string id = it != c.cache->ids.end() ? it->second : lower_path(process_path(pid));
            if (id.empty()) return TRUE;
            c.cache->ids[hwnd] = id;
            c.out.push_back({hwnd, id, std::wstring(title, n), IsIconic(hwnd) != 0});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.out;
}

// The state is recorded before anything is hidden, and a failure to create the file returns with
// the taskbar still showing. When the file already exists it is left alone, so calling this twice
// keeps the first recorded state.
Status hide_taskbar() {
    std::wstring file = original_file();
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        APPBARDATA abd{sizeof abd};
        bool auto_hide = (SHAppBarMessage(ABM_GETSTATE, &abd) & ABS_AUTOHIDE) != 0;
        // The result is not checked because the directory may exist already; if it really is
        // missing, CreateFileW fails next and reports it.
        CreateDirectoryW(local_velmoran_dir().c_str(), nullptr);
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
        DWORD w = 0;
        WriteFile(h, auto_hide ? "1" : "0", 1, &w, nullptr);
        CloseHandle(h);
    }
    for (HWND w : taskbar_windows()) ShowWindow(w, SW_HIDE);
    return Ok{};
}

// SW_SHOWNA shows the bars without activating them, so the user's focus stays put. Deleting the
// file lets the next hide_taskbar record the state afresh.
Status restore_taskbar() {
    for (HWND w : taskbar_windows()) ShowWindow(w, SW_SHOWNA);
    DeleteFileW(original_file().c_str());
    return Ok{};
}

std::optional<RectI> visible_window_bounds(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) return std::nullopt;
    return RectI{r.left, r.top, r.right, r.bottom};
}

// A minimised window still counts as visible here, while a destroyed one counts as hidden.
bool is_window_hidden(HWND window) { return !IsWindowVisible(window); }

Result<std::vector<std::string>> read_taskbar_pins() { return std::vector<std::string>{}; }

Status apply_autostart(const std::optional<std::wstring>& exe_path) {
    HKEY run = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &run, nullptr) != ERROR_SUCCESS)
        return Err{"could not open the Run key", "", 0};
    if (exe_path) {
        // The quotes keep a path with spaces together as one program name.
        std::wstring value = L"\"" + *exe_path + L"\"";
        // The size is in bytes and includes the terminator: C:\a.exe has 8 characters, 10 with
        // quotes, so 11 * 2 = 22 bytes.
        RegSetValueExW(run, L"Velmoran", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteValueW(run, L"Velmoran");
    }
    RegCloseKey(run);
    write_autostart_flag(exe_path.has_value());
    return Ok{};
}

bool is_packaged_process() { return false; }
std::optional<int> startup_task_state() { return std::nullopt; }

void write_autostart_flag(bool on) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velmoran", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    DWORD v = on ? 1 : 0;
    RegSetValueExW(key, L"Autostart", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
}

bool client_area_animation_enabled() {
    BOOL on = TRUE;
    // When the setting cannot be read, animations count as switched on.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
    return on != FALSE;
}

void trim_working_set() { EmptyWorkingSet(GetCurrentProcess()); }

std::optional<std::wstring> resolve_shortcut(const std::wstring&) { return std::nullopt; }

}  // namespace vm
