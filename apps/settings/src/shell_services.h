#pragma once
// What the settings program adds to the shell services: both docks told at once, and the
// shell's "open" with its error text. The maker's addresses live here.
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/autostart.h"
#include "shell/dock_notify.h"
#include "shell/feedback_link.h"

namespace vm {

inline constexpr std::string_view kMakerSite = "https://velmoran.app/";
inline constexpr std::string_view kLicensePage = "https://www.gnu.org/licenses/gpl-3.0.html";

// The main dock first, then the side dock; a missing window is skipped.
void notify_both_docks();

// The shell refused a target: its value (32 or below) and the target tried.
struct ShellOpenError {
    std::string target;
    long code = 0;
    // "no se pudo abrir `<target>` (código <code> del shell)"
    std::string text() const;
};
using ShellOpenStatus = BasicStatus<ShellOpenError>;

// Opens a target (a path, a URL, a mailto link) with a shell verb; the settings program always
// passes "open".
ShellOpenStatus shell_execute(std::wstring_view verb, const std::string& target);

}  // namespace vm
