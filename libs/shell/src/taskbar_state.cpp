/*
 * Reads auto-hide text: "1" with surrounding space trimmed is true, anything else false.
 */
#include "shell/taskbar_state.h"

#include "base/text.h"

namespace vm {

bool taskbar_original_auto_hide(std::string_view text) { return trim(text) == "1"; }

}  // namespace vm
