#pragma once
// The rules of the menu commands that need no window or file: the caller does the saving.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <functional>
#include <string_view>

#include "bar/dock_model.h"
#include "shell/shell_open.h"
#include "runtime/dock_config.h"
#include "runtime/dock_services.h"

namespace vm {

// Pins or unpins the id in the model; the app also leaves the Windows taskbar when it was pinned
// there too.
std::optional<DockAction> toggle_pin(DockModel& model, const Config& config, const std::string& id);

// A recent document opens with the app when its id is a path, else with its default handler.
std::optional<DockAction> recent_document_action(const std::string& app_id,
                                                 const std::vector<std::pair<std::string, std::string>>& recent,
                                                 std::uint32_t command);

// The window a title entry stands for; none when the index lies beyond the windows.
std::optional<HWND> window_of_command(const std::vector<HWND>& windows, std::uint32_t command);

// The hiding the menu offered: the opposite of what it showed, whatever the file holds now.
void apply_hiding_choice(Config& file, bool shown_auto_hide);

// "velmoran: End task could not end `<id>`"
std::string end_task_failure_line(const std::string& id);

// How the web-site and feedback entries reach the shell; tests record the call instead.
using MenuShellOpener = std::function<ShellOpenStatus(std::wstring_view verb, const std::string& target)>;
void set_menu_shell_opener(MenuShellOpener opener);  // empty: shell_execute

}  // namespace vm
