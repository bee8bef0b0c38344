#pragma once
// Ending an application's processes, its recent documents and the dock's own working set.
#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vm {

struct RecentDocument {
    std::string name;  // normal display name
    std::string path;  // desktop-absolute parsing name
};

// The process behind a window; a packaged app's frame maps to its CoreWindow's process. 0 when unknown.
DWORD window_process_id(HWND hwnd);
std::optional<std::string> process_image_path(DWORD pid);
bool is_process_endable(DWORD pid);
bool windows_have_endable_process(std::span<const HWND> windows);
// Ends the windows' processes and their descendants (never Windows' own processes nor the dock
// itself); returns how many processes were terminated.
size_t end_task(std::span<const HWND> windows);
// Up to 8 recent documents of an application user model id. COM must be initialised.
std::vector<RecentDocument> recent_documents(const std::string& app_user_model_id);
void trim_working_set();

}  // namespace vm
