// The pin check on the file system: only a target that is plainly gone (file or path not
// found) counts as missing; access denied, a sharing violation or a drive that is not ready
// keep the pin.
// Network and removable drives are never looked at (a sleeping share or an ejected stick
// must not cost the user a pin). A packaged app goes when the shell no longer knows it (it
// was uninstalled); other shell ids (the Recycle Bin) always stay.
#include <windows.h>

#include <string_view>

#include "base/text.h"
#include "bar/pin_rules.h"
#include "shell/program_icons.h"

namespace vm {

PinTarget check_pin_target(const std::string& id) {
    constexpr std::string_view kAppsFolder = "shell:AppsFolder\\";
    if (id.size() > kAppsFolder.size() && id.compare(0, kAppsFolder.size(), kAppsFolder) == 0)
        return pin_target_exists(id) ? PinTarget::Present : PinTarget::Missing;
    if (!is_path_pin(id)) return PinTarget::Present;
    const std::wstring path = utf8_to_wide(id);
    if (path.size() >= 2 && path[0] != L'\\') {
        const wchar_t root[4] = {path[0], L':', L'\\', 0};
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_REMOTE || type == DRIVE_REMOVABLE || type == DRIVE_CDROM ||
            type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN)
            return PinTarget::Unknown;
    } else {
        return PinTarget::Unknown;  // UNC path: a network share
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return pin_target_from_error(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return PinTarget::Present;
    // A link counts when its target is there.
    HANDLE target = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return pin_target_from_error(GetLastError());
    CloseHandle(target);
    return PinTarget::Present;
}

}  // namespace vm
