#pragma once
// Text rules of the dock's actions. Pure, no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

// Explorer's "/select," argument for a path; none when the path holds a double quote (no
// Windows path does, and one would end the quoted argument and add arguments of its own).
std::optional<std::string> explorer_select_parameters(std::string_view path);

// The dock panel's page of a tray button (1 network .. 4 notifications); none for the overflow.
std::optional<std::uint8_t> panel_page_of_tray_button(std::uint8_t button);

}  // namespace vm
