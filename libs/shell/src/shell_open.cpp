/*
 * Opens a target through ShellExecuteW and turns the result into Ok or an error whose text names
 * the target and the shell's code.
 */
#include "shell/shell_open.h"

#include <windows.h>
#include <shellapi.h>

#include "base/text.h"

namespace vm {

std::string ShellOpenError::text() const {
    return "no se pudo abrir `" + target + "` (código " + std::to_string(code) + " del shell)";
}

ShellOpenStatus shell_execute(std::wstring_view verb, const std::string& target, const std::string& parameters) {
    // Has to come before the launch, so that the process handling the target may take the
    // foreground.
    AllowSetForegroundWindow(ASFW_ANY);
    const std::wstring file = utf8_to_wide(target);
    const std::wstring params = utf8_to_wide(parameters);
    const std::wstring how(verb);
    const auto code = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, how.c_str(), file.c_str(),
                                                              params.empty() ? nullptr : params.c_str(), nullptr,
                                                              SW_SHOWNORMAL));
    // Success is a value above 32; a 2 (file not found) becomes an error with code 2.
    if (code > 32) return Ok{};
    return ShellOpenError{target, long(code)};
}

}  // namespace vm
