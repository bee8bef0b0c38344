#pragma once
// What the settings program uses of the shell services: telling the docks to reload, opening
// targets, and start with Windows.
// FIXME: stand-ins until the shell library lands; switch to its functions then.
#include <optional>
#include <string>

#include "base/result.h"

namespace vm {

inline constexpr wchar_t kDockWindowClass[] = L"VelmoranWindow";
inline constexpr wchar_t kSideDockWindowClass[] = L"VelmoranSideWindow";
inline constexpr wchar_t kConfigChangedMessage[] = L"Velmoran.ConfigChanged";

// Posts "Velmoran.ConfigChanged" to a top-level window of the class, when there is one.
void notify_dock_config_changed(const wchar_t* window_class);
// The main dock first, then the side dock.
void notify_both_docks();

// The shell's "open"; the error text is "no se pudo abrir `<target>` (código <code> del shell)".
Status shell_open(const std::string& target);
std::string feedback_mail_link();
inline constexpr std::string_view kMakerMail = "hello@velmoran.app";
inline constexpr std::string_view kMakerSite = "https://velmoran.app/";
inline constexpr std::string_view kLicensePage = "https://www.gnu.org/licenses/gpl-3.0.html";

// Start with Windows for the dock's executable (a path), or off (none).
Status apply_autostart(const std::optional<std::wstring>& program);
bool autostart_enabled();

}  // namespace vm
