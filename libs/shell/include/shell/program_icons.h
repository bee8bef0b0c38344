#pragma once
// Program names and icons as the Windows shell shows them, kept in a per-size disk cache.
// The caller has initialised COM on its thread.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "imaging/image.h"
#include "shell/shortcut.h"  // resolve_shortcut

namespace vm {

struct AppInfo {
    std::string name;  // UTF-8 display name
    BgraBitmap icon;
};

struct ShellIconError {
    enum class Kind { Generation, Pixels };
    Kind kind = Kind::Generation;
    std::string path;   // UTF-8, the path or id that was asked for
    long code = 0;      // Generation: the system error (HRESULT)
    std::string cause;  // the failing call, for logs

    std::string text() const;
};

// The name and icon of an app id at one size, from the cache folder or rebuilt into it.
// variant is empty except for the Recycle Bin ("full", "empty").
Result<AppInfo, ShellIconError> program_icon_cached(const std::wstring& cache_folder, const std::string& id,
                                                    const std::string& variant, uint32_t size);
// Version-resource description, else the shell's name, else the file stem, else the id.
std::string program_display_name(const std::string& id);
// The shell's icon of a path or "shell:AppsFolder\..." id as size x size premultiplied BGRA.
Result<BgraBitmap, ShellIconError> shell_item_icon(const std::string& id, uint32_t size);
// The standard icon size that serves a requested size.
uint32_t icon_size_bucket(uint32_t size);
// False only when a pinned id plainly names nothing any more (network and removable drives
// are never touched).
bool pin_target_exists(const std::string& id);

}  // namespace vm
