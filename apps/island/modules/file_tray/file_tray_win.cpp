// The file tray's operations over the shell: items made from paths with the shell's icons, the
// clipboard paste, the items file and the drag of a tray file out of the island.
#include "file_tray/file_tray.h"

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <mutex>

#include "bitmaps/bitmaps.h"
#include "clipboard/clipboard.h"
#include "file_tray/tray_rules.h"
#include "input/pointer_map.h"
#include "loop/island_files.h"
#include "state/island_shared.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "web/http.h"

// Keeps the tray list in the live state and its items file in step, and runs the drag of a tray
// file to other programs. Paths from a drop or a paste become items with label, size and icon, go
// into the list under LiveStateMutex, and SaveFileTray then writes the whole list. SaveFileTray
// takes the settings, live state and file locks one after another, so callers must not hold any of
// them. This flag is set around the modal drag and read by the drop target, which refuses the
// island's own drag.
std::atomic<bool> TrayDragOutActive{false};

namespace {
std::mutex RunnerMutex;
TrayDragRunner DragRunner;

int CapacitySetting() {
    std::lock_guard guard(SettingsMutex);
    return TrayCapacity(PublishedSettings().fileTrayMaxItems);
}

// Takes the first name that works: the user's SID as text, then the user name, then "default", so
// the result is never empty.
std::wstring UserFolderName() {
    std::wstring name;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        // The first call has no buffer and only reports the size needed; size stays 0 when even
        // that fails, and the SID is then skipped.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size ? size : 1);
        if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            LPWSTR text = nullptr;
            if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text) && text) {
                name = text;
                LocalFree(text);
            }
        }
        CloseHandle(token);
    }
    if (name.empty()) {
        wchar_t user[257] = {};
        DWORD length = 257;
        if (GetUserNameW(user, &length) && user[0]) name = user;
    }
    return name.empty() ? L"default" : name;
}

const std::wstring& CachedUserFolderName() {
    // Worked out once per process, so the items file's folder stays the same for the whole run.
    static const std::wstring name = UserFolderName();
    return name;
}

HRESULT SystemDrag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
    using ShellDrag = HRESULT(WINAPI*)(HWND, IDataObject*, IDropSource*, DWORD, DWORD*);
    // SHDoDragDrop is looked up at run time, once; without it OLE's DoDragDrop runs the drag. The
    // library is not unloaded, so the kept pointer stays valid.
    static const ShellDrag shellDrag = [] {
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        if (!shell) shell = LoadLibraryW(L"shell32.dll");
        return shell ? reinterpret_cast<ShellDrag>(reinterpret_cast<void*>(GetProcAddress(shell, "SHDoDragDrop")))
                     : nullptr;
    }();
    if (shellDrag) return shellDrag(nullptr, data, source, allowed, effect);
    return DoDragDrop(data, source, allowed, effect);
}

// The shell's data object for one path, or null when the path cannot be parsed or bound. The
// caller owns the reference and must release it.
IDataObject* ShellDataObject(const std::wstring& path) {
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr)) || !list) return nullptr;
    IShellFolder* parent = nullptr;
    PCUITEMID_CHILD child = nullptr;
    IDataObject* data = nullptr;
    if (SUCCEEDED(SHBindToParent(list, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child)) && parent) {
        if (FAILED(parent->GetUIObjectOf(nullptr, 1, &child, IID_IDataObject, nullptr,
                                         reinterpret_cast<void**>(&data))))
            data = nullptr;
        parent->Release();
    }
    // child points into list, so the list is freed only after GetUIObjectOf has used it.
    CoTaskMemFree(list);
    return data;
}
}  // namespace

bool TrayPathsFor(const std::wstring& appData, const std::wstring& user, std::wstring& folder, std::wstring& file) {
    if (appData.empty() || appData.size() > 259) return false;
    folder = appData + L"\\filetray\\" + user;
    file = folder + L"\\items.dat";
    return true;
}

bool GetFileTrayPaths(std::wstring& folder, std::wstring& file) {
    return TrayPathsFor(GetAppDataDir(), CachedUserFolderName(), folder, file);
}

std::wstring TrayDroppedFolder() {
    const std::wstring appData = GetAppDataDir();
    if (appData.empty() || appData.size() > 259) return {};
    return appData + L"\\filetray\\dropped";
}

// Needs item.path set beforehand. With byTypeOnly the file's attributes are not read, so folder
// stays false and size 0.
void FillTrayFileItem(TrayItem& item, bool byTypeOnly) {
    item.kind = 0;
    item.label = TrayLabelForPath(item.path);
    item.folder = false;
    item.size = 0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    bool exists = false;
    if (!byTypeOnly && GetFileAttributesExW(item.path.c_str(), GetFileExInfoStandard, &data)) {
        exists = true;
        item.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
        item.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    SHFILEINFOW info{};
    // SHGFI_USEFILEATTRIBUTES lets the shell choose an icon from the name alone, so a vanished
    // "a.txt" still gets the icon of text files.
    const UINT flags = exists ? SHGFI_ICON : SHGFI_ICON | SHGFI_USEFILEATTRIBUTES;
    if (SHGetFileInfoW(item.path.c_str(), exists ? 0 : FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags) &&
        info.hIcon) {
        item.icon = IconToBitmapPixels(info.hIcon, 32);
        // SHGetFileInfoW hands over the icon handle; without this call each added item would leak
        // one.
        DestroyIcon(info.hIcon);
    }
}

int CurrentTrayPageIndex() {
    const IslandSettings s = GetSettingsSnapshot();
    return s.fileTray ? FileTrayPageIndex(s, LyricsPageAvailable) : -1;
}

void AddFilesToTray(const std::vector<std::wstring>& paths) {
    // Read before LiveStateMutex is taken, so the settings lock and the live state lock are not
    // held together.
    const int capacity = CapacitySetting();
    std::vector<TrayItem> made;
    for (const std::wstring& path : paths) {
        if (path.empty()) continue;
        TrayItem item;
        item.path = path;
        // Items added now exist; only a vanished path falls back to the icon of its type.
        FillTrayFileItem(item, false);
        made.push_back(std::move(item));
    }
    if (!made.empty()) {
        TrayFirstVisible = 0;
        // The items, with their slow icon lookups, are already made, and the guard ends with this
        // block because SaveFileTray locks the same mutex.
        std::lock_guard guard(LiveStateMutex);
        InsertTrayFileItems(SharedLiveState().fileTray, std::move(made), capacity);
    }
    SaveFileTray();
}

// Leaves the saving to the caller: the guard below lasts to the end of the function, and
// SaveFileTray needs that mutex. Text that MakeTrayTextItem refuses changes nothing.
void AddTextToTray(const std::wstring& text) {
    TrayItem item;
    if (!MakeTrayTextItem(text, item)) return;
    const int capacity = CapacitySetting();
    TrayFirstVisible = 0;
    std::lock_guard guard(LiveStateMutex);
    InsertTrayTextItem(SharedLiveState().fileTray, std::move(item), capacity);
}

std::vector<std::wstring> PathsOfDrop(HDROP drop) {
    std::vector<std::wstring> paths;
    if (!drop) return paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        // The length leaves out the NUL, which the call still writes: "C:\a.txt" has length 8,
        // needs 9 units and is cut back to 8.
        std::wstring path(length + 1, L'\0');
        const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(got);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

void PasteClipboardToTray(HWND window) {
    std::vector<std::wstring> paths;
    if (OpenClipboard(window)) {
        if (IsClipboardFormatAvailable(CF_HDROP)) paths = PathsOfDrop(static_cast<HDROP>(GetClipboardData(CF_HDROP)));
        // Closed before GetClipboardText, which opens the clipboard again for itself.
        CloseClipboard();
    }
    if (paths.empty()) {
        AddTextToTray(GetClipboardText(window));
        SaveFileTray();
    } else {
        AddFilesToTray(paths);
    }
    const int page = CurrentTrayPageIndex();
    if (page >= 0) ExpandedPageIndex = page;
    ClickExpandedFlag = true;
    RepaintFlag = true;
    SurfaceIsland();
}

void SaveFileTray() {
    bool persist = true;
    {
        std::lock_guard guard(SettingsMutex);
        persist = PublishedSettings().fileTrayPersist;
    }
    std::vector<SavedTrayEntry> entries;
    {
        std::lock_guard guard(LiveStateMutex);
        for (const TrayItem& item : SharedLiveState().fileTray)
            entries.push_back({item.kind, item.label, item.kind == 1 ? item.text : item.path});
    }
    std::lock_guard fileGuard(TrayFileMutex);
    std::wstring folder, file;
    if (!GetFileTrayPaths(folder, file)) return;
    // With saving turned off or an empty tray the file is deleted, so that old items do not remain
    // on disk.
    if (persist && !entries.empty()) {
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        AtomicWriteFile(file, BuildTrayItemsFile(entries));
    } else {
        DeleteFileW(file.c_str());
    }
}

void SetTrayDragRunner(TrayDragRunner runner) {
    std::lock_guard guard(RunnerMutex);
    DragRunner = std::move(runner);
}

void DragTrayFileOut(const std::wstring& path) {
    IDataObject* data = ShellDataObject(path);
    if (!data) return;
    IDropSource* source = CreateTrayDropSource();
    TrayDragRunner runner;
    {
        std::lock_guard guard(RunnerMutex);
        // Copied out, so RunnerMutex is not held during the modal drag and SetTrayDragRunner need
        // not wait for it.
        runner = DragRunner;
    }
    // A cancelled drag also returns a success code, so the effect must start as none for the check
    // below to tell it from a finished drop.
    DWORD effect = DROPEFFECT_NONE;
    TrayDragOutActive = true;
    const HRESULT hr = runner ? runner(data, source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect)
                              : SystemDrag(data, source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
    TrayDragOutActive = false;
    TrayHoverRow = -1;
    TrayHoverControl = -1;
    RepaintFlag = true;
    // A target that moved the file (the source is gone) takes the item with it.
    if (SUCCEEDED(hr) && effect != DROPEFFECT_NONE && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        {
            std::lock_guard guard(LiveStateMutex);
            RemoveTrayPath(SharedLiveState().fileTray, path);
        }
        SaveFileTray();
    }
    source->Release();
    data->Release();
}
