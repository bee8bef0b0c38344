#pragma once
// The dock's app lists with their 64 x 64 previews, and the user's icon files.
#include <string>

#include "app_records.h"
#include "base/result.h"
#include "commands.h"
#include "config/config.h"

namespace vm {

// %LOCALAPPDATA%\Velmoran\icons: the program-icon cache shared with the dock.
std::wstring local_icons_dir();
// %APPDATA%\Velmoran\icons: the user's own icon files.
std::wstring icons_dir();

// The app's entry as the page shows it; never fails (a missing picture gives an empty icon).
DockAppEntry icon_preview_data_url(const std::string& id, const IconOverrides& overrides,
                                   const std::wstring& cache_folder);

// Bodies of the commands (run on a blocking thread with COM initialised).
Result<std::string> list_dock_apps();
Result<std::string> list_dock_pins();
Result<std::string> set_app_icon(const std::string& id, const std::string& data);
Result<std::string> reset_app_icon(const std::string& id);

// Deletes `previous` when, resolved by the file system, it lies inside `folder`. The check and
// the delete go through one handle, so a link swapped in between cannot redirect the delete.
void remove_replaced_icon(const std::wstring& folder, const std::wstring& previous);

// A Windows error as the page reads it: its message and " (0x........)".
std::string windows_error_text(long hresult, std::string_view message = {});

}  // namespace vm
