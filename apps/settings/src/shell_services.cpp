#include "shell_services.h"

#include <windows.h>
#include <shellapi.h>

#include "base/text.h"

namespace vm {

void notify_both_docks() {
    notify_dock_config_changed(kDockWindowClass);
    notify_dock_config_changed(kSideDockWindowClass);
}

std::string ShellOpenError::text() const {
    return "no se pudo abrir `" + target + "` (código " + std::to_string(code) + " del shell)";
}

ShellOpenStatus shell_execute(std::wstring_view verb, const std::string& target) {
    AllowSetForegroundWindow(ASFW_ANY);
    const std::wstring wide = utf8_to_wide(target);
    const std::wstring how(verb);
    const auto code = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, how.c_str(), wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32) return Ok{};
    return ShellOpenError{target, long(code)};
}

}  // namespace vm
