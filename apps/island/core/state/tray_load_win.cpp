// The start-up load of the file tray. The file is read in one call; icons come from the
// shell one per file item. Paths on another machine are never touched before the first frame:
// their icon comes by file type alone.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "state/island_shared.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "state/tray_load.h"

namespace {
constexpr LONGLONG kMaxItemsFile = 16777216;

bool ReadWholeFile(const std::wstring& path, std::string& out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 1 && size.QuadPart <= kMaxItemsFile;
    if (ok) {
        out.resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, out.data(), DWORD(out.size()), &read, nullptr) && read == out.size();
    }
    CloseHandle(file);
    return ok;
}
}  // namespace

void LoadFileTray() {
    bool persist = true;
    int max = 1;
    {
        std::lock_guard guard(SettingsMutex);
        const IslandSettings& s = PublishedSettings();
        persist = s.fileTrayPersist;
        max = std::max(1, s.fileTrayMaxItems);
    }
    std::lock_guard fileGuard(TrayFileMutex);
    std::wstring folder, file;
    if (!GetFileTrayPaths(folder, file)) return;
    if (!persist) {
        DeleteFileW(file.c_str());
        return;
    }
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) return;
    std::vector<TrayItem> items = ParseTrayItemsFile(bytes);
    if (items.empty()) return;
    // Only the newest `max` survive the insertion, so the older ones need no icon.
    const size_t skip = items.size() > size_t(max) ? items.size() - size_t(max) : 0;
    for (size_t i = skip; i < items.size(); ++i)
        if (items[i].kind == 0) FillTrayFileItem(items[i], IsRemoteTrayPath(items[i].path));
    std::lock_guard liveGuard(LiveStateMutex);
    std::vector<TrayItem>& tray = SharedLiveState().fileTray;
    tray.insert(tray.begin(), std::make_move_iterator(items.begin() + std::ptrdiff_t(skip)),
                std::make_move_iterator(items.end()));
    while (tray.size() > size_t(max)) tray.erase(tray.begin());
}
