// Window and process lookups over user32, shell32 and the process image path. Every failing
// source falls back to the next; the last is the system's generic application icon.
#include "app_windows/app_windows.h"

#include <shellapi.h>

#include <map>

#include "app_windows/icon_cache.h"
#include "bitmaps/bitmaps.h"
#include "state/island_shared.h"

namespace {

// Leaves `path` untouched on failure. A path that does not fit the 260 characters makes the query
// fail, and the process then counts as unknown.
bool ImagePathOfProcess(DWORD processId, std::wstring& path) {
    if (processId == 0) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    wchar_t buf[260];
    DWORD size = 260;
    // `size` goes in as the buffer's capacity and comes back as the length without the terminator,
    // which is what assign() needs.
    const bool ok = QueryFullProcessImageNameW(process, 0, buf, &size) != 0;
    CloseHandle(process);
    if (ok) path.assign(buf, size);
    return ok;
}

// Gives 0 for a null window or a failed lookup; ImagePathOfProcess refuses that id.
DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    if (window) GetWindowThreadProcessId(window, &pid);
    return pid;
}

using PrivateExtractIconsFn = UINT(WINAPI*)(LPCWSTR, int, int, int, HICON*, UINT*, UINT, UINT);

PrivateExtractIconsFn PrivateExtract() {
    // Looked up by name once per run. A null result is kept too, and GetProcessImageIcon then goes
    // on to SHGetFileInfoW.
    static const PrivateExtractIconsFn fn = reinterpret_cast<PrivateExtractIconsFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "PrivateExtractIconsW")));
    return fn;
}

// For icons that belong to a window, a class or the system: only the copy is destroyed, the
// original stays with its owner.
SharedPixels ConvertCopy(HICON icon, int size) {
    HICON copy = CopyIcon(icon);
    if (!copy) return nullptr;
    SharedPixels pixels = IconToBitmapPixels(copy, size);
    DestroyIcon(copy);
    return pixels;
}

struct AppWindowSearch {
    std::wstring name;
    HWND found = nullptr;
    // Program name per process id, so a process with many windows is opened once per search. A
    // failed lookup is stored as an empty name, which ProgramNameMatches refuses.
    std::map<DWORD, std::wstring> programs;
};

// Returning FALSE ends the enumeration and TRUE goes on to the next window. Title and program are
// both tried on one window before the next, so an early program match beats a later title match.
BOOL CALLBACK MatchAppWindowProc(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<AppWindowSearch*>(param);
    if (!IsWindowVisible(window) || window == IslandWindow.load()) return TRUE;
    // Holds 127 characters and the terminator; an app name further along in a long title is not
    // seen.
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    const std::wstring lowerTitle = LowerText(title);
    if (!lowerTitle.empty() && lowerTitle.find(search.name) != std::wstring::npos) {
        search.found = window;
        return FALSE;
    }
    const DWORD pid = ProcessOf(window);
    if (pid == 0) return TRUE;
    auto it = search.programs.find(pid);
    if (it == search.programs.end()) {
        std::wstring path;
        it = search.programs.emplace(pid, ImagePathOfProcess(pid, path) ? ProgramNameOfPath(path) : L"").first;
    }
    if (ProgramNameMatches(it->second, search.name)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool GetProcessImagePath(HWND window, std::wstring& path) { return ImagePathOfProcess(ProcessOf(window), path); }

HICON GetProcessImageIcon(DWORD processId) {
    std::wstring path;
    if (ImagePathOfProcess(processId, path) && !path.empty()) {
        if (PrivateExtractIconsFn extract = PrivateExtract()) {
            HICON icon = nullptr;
            UINT iconId = 0;
            // Asks for icon 0 at 64 x 64. The test is for exactly 1 because a file that is not
            // found gives 0xFFFFFFFF, which is not zero either.
            if (extract(path.c_str(), 0, 64, 64, &icon, &iconId, 1, 0) == 1 && icon) return icon;
        }
        SHFILEINFOW info{};
        if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_ICON) && info.hIcon) return info.hIcon;
        HICON large = nullptr, small = nullptr;
        if (ExtractIconExW(path.c_str(), 0, &large, &small, 1) > 0) {
            // The call hands over both sizes and the caller gets only the large one, so the small
            // one is freed here.
            if (small) DestroyIcon(small);
            if (large) return large;
        }
    }
    // LoadIconW returns a shared icon that must not be destroyed. The copy lets callers destroy
    // the result whichever branch it came from.
    return CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
}

SharedPixels GetWindowIconPixels(HWND window, int size) {
    const DWORD pid = ProcessOf(window);
    std::wstring path;
    ImagePathOfProcess(pid, path);
    {
        // The lock covers only the lookup, not the slow extraction below. Two threads may
        // therefore extract the same icon, and the later Insert replaces the earlier.
        std::lock_guard guard(ProcessIconCacheMutex);
        if (SharedPixels cached = ProcessIconCache().Find(pid, path, std::uint32_t(size))) return cached;
    }
    if (HICON icon = GetProcessImageIcon(pid)) {
        SharedPixels pixels = IconToBitmapPixels(icon, size);
        DestroyIcon(icon);
        if (pixels && !pixels->empty()) {
            std::lock_guard guard(ProcessIconCacheMutex);
            ProcessIconCache().Insert(pid, path, pixels);
            return pixels;
        }
    }
    if (!window) return ConvertCopy(LoadIconW(nullptr, IDI_APPLICATION), size);
    for (WPARAM which : {WPARAM(ICON_BIG), WPARAM(ICON_SMALL)}) {
        DWORD_PTR result = 0;
        // Another process answers this message, so each wait is limited to 80 ms, about 160 ms for
        // both sizes, and a hung window is given up.
        if (SendMessageTimeoutW(window, WM_GETICON, which, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 80, &result) && result) {
            return ConvertCopy(reinterpret_cast<HICON>(result), size);
        }
    }
    const HICON big = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    const HICON small = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (big || small) return ConvertCopy(big ? big : small, size);
    HICON icon = GetProcessImageIcon(pid);
    if (!icon) return nullptr;
    SharedPixels pixels = IconToBitmapPixels(icon, size);
    DestroyIcon(icon);
    return pixels;
}

SharedPixels FindAppWindowIcon(const std::wstring& appName) {
    if (appName.empty()) return nullptr;
    AppWindowSearch search;
    search.name = LowerText(appName);
    // EnumWindows returns only after the last callback, so the pointer to the local `search` stays
    // valid. Its result also turns false when a match stops it, so `found` is what counts.
    EnumWindows(MatchAppWindowProc, reinterpret_cast<LPARAM>(&search));
    return search.found ? GetWindowIconPixels(search.found, 64) : nullptr;
}

// The cheap title and class tests come first; the process is opened only when they decide nothing.
bool IsShellOrDockWindow(HWND window, const std::wstring& title) {
    if (title.empty() || window == IslandWindow.load()) return true;
    wchar_t cls[128] = {};
    GetClassNameW(window, cls, 128);
    const std::wstring lowerClass = LowerText(cls);
    if (lowerClass == L"shell_traywnd" || lowerClass == L"workerw" || lowerClass == L"progman") return true;
    if (LowerText(title).find(L"velmoran") != std::wstring::npos) return true;
    std::wstring path;
    std::wstring file;
    if (GetProcessImagePath(window, path)) {
        const size_t slash = path.find_last_of(L"\\/");
        file = LowerText(slash == std::wstring::npos ? path : path.substr(slash + 1));
    }
    // Unlike ProgramNameOfPath, the name keeps its ".exe" here. A failed path lookup leaves `file`
    // empty, so the window is not taken for a shell window.
    return file == L"explorer.exe" || file == L"velmoran.exe";
}
