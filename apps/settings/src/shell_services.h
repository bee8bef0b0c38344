#pragma once
// What the settings program adds to the shell services: both docks told at once. The maker's site is the shell library's.
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/autostart.h"
#include "shell/dock_notify.h"
#include "shell/feedback_link.h"
#include "shell/shell_open.h"

namespace vm {

inline constexpr std::string_view kLicensePage = "https://www.gnu.org/licenses/gpl-3.0.html";

// The main dock first, then the side dock; a missing window is skipped.
void notify_both_docks();

}  // namespace vm
