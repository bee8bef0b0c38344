#pragma once
// Texts of the start-with-Windows registration: the logon task document, its names and the Run
// value (no windows.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr char kStartupTaskId[] = "VelmoranStartup";

// "&" first, then "<", ">" and the double quote; apostrophes stay.
std::string xml_escape(std::string_view text);

// "Velmoran (" + user name + ")"; an unset name gives "Velmoran ()".
std::string autostart_task_name(std::optional<std::string_view> user_name);

// DOMAIN\user when both are set, the bare user name when only it is; none without a user name.
std::optional<std::string> autostart_principal(std::optional<std::string_view> user_domain,
                                               std::optional<std::string_view> user_name);

// The task document for a principal and the dock's full path (both unescaped).
std::string autostart_task_xml(std::string_view principal, std::string_view dock_path);

// FF FE, then the text as UTF-16 little-endian.
std::vector<uint8_t> utf16le_with_bom(std::string_view text);

// The Run value's data: the dock path between double quotes, nothing escaped.
std::wstring run_value_text(std::wstring_view dock_path);

}  // namespace vm
