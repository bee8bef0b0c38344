#pragma once
// Small text rules the dock's parts share. Pure, no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::string_view kWindowSlotPrefix = "velmoran:window:";

// At most n characters; a longer text keeps n - 1, loses trailing white space and gets "…".
std::string shorten_label(std::string_view text, std::size_t n);

// "velmoran:window:" followed by a signed decimal 64-bit number.
std::optional<std::int64_t> window_slot_handle(std::string_view slot_id);

// WINDIR + "\explorer.exe" before lower-casing.
std::string explorer_path_from(const std::optional<std::string>& windir);

// The application user model id of a packaged app's id ("shell:AppsFolder\" and the rest, which
// may be empty); none for any other id.
std::optional<std::string> packaged_app_model_id(std::string_view app_id);

// Files handed to a program: each one quoted the way the Windows command-line parser reads it
// back, joined with one space.
std::string open_with_files_arguments(const std::vector<std::string>& files);

// The Windows flyout a tray button opens when the dock's own panel does not take it: a shell
// target or a key chord (virtual-key codes), and whether the close button is shown over it.
struct TrayFlyout {
    std::wstring_view target;
    std::vector<std::uint16_t> chord;
    bool close_button = false;
};
// button: 1 network, 2 volume, 3 quick settings, 4 notifications; none for any other.
std::optional<TrayFlyout> tray_flyout_for(std::uint8_t button, bool network_list, bool new_shell);


}  // namespace vm
