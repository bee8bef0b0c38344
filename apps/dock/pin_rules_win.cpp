// The pin check on the file system: only a target that is plainly gone counts as missing.
// Network and removable drives are never looked at (a sleeping share or an ejected stick
// must not cost the user a pin); shell ids (packaged apps, the Recycle Bin) always stay.
#include <windows.h>

#include "base/text.h"
#include "pin_rules.h"

namespace vm {

PinTarget check_pin_target(const std::string& id) {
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
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return PinTarget::Present;
    return pin_target_from_error(GetLastError());
}

}  // namespace vm
