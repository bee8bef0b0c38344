/*
 * Checks the text of an Explorer argument and the range of a tray button number, answering none
 * for input outside the rule.
 */
#include "actions/action_rules.h"

namespace vm {

std::optional<std::string> explorer_select_parameters(std::string_view path) {
    if (path.find('"') != std::string_view::npos) return std::nullopt;
    return "/select,\"" + std::string(path) + "\"";
}

std::optional<std::uint8_t> panel_page_of_tray_button(std::uint8_t button) {
    // Button 4 gives page 3; 0 and 5 give none.
    if (button < 1 || button > 4) return std::nullopt;
    return std::uint8_t(button - 1);
}

}  // namespace vm
