/*
 * Builds lower-case app ids from paths, passing ids with the apps-folder prefix through unchanged,
 * and decides from window styles whether a window belongs on the taskbar.
 */
#include "shell/app_id.h"

#include "base/text.h"
#include "shell/lower_case.h"

namespace vm {

bool is_apps_folder_id(std::string_view id) { return id.starts_with(kAppsFolderPrefix); }

std::string app_id_from_path(std::string_view path) {
    if (is_apps_folder_id(path)) return std::string(path);
    return unicode_lower(path);
}

std::string explorer_id_for(const std::optional<std::wstring>& windir) {
    std::string folder = windir ? wide_to_utf8(*windir) : std::string();
    // A folder that does not survive the UTF-8 round trip counts as missing, giving
    // "\explorer.exe".
    if (windir && utf8_to_wide(folder) != *windir) folder.clear();
    return app_id_from_path(folder + "\\explorer.exe");
}

bool is_taskbar_style(uint32_t ex_style, bool has_owner) {
    constexpr uint32_t kToolWindow = 0x80, kAppWindow = 0x40000, kNoActivate = 0x08000000;
    if (ex_style & kToolWindow) return false;
    // Without the app-window style, an owned or no-activate window is left out.
    return (ex_style & kAppWindow) || (!has_owner && !(ex_style & kNoActivate));
}

}  // namespace vm
