#pragma once
// Contact links and start with Windows, as the page asks for them.
#include <string>

#include "base/result.h"
#include "commands.h"
#include "shell_services.h"

namespace vm {

// velmoran.exe beside the running settings program.
Result<std::wstring> dock_exe_path();
ShellOpenStatus open_sibling_document(const std::wstring& name, const std::string& fallback);
// What open_sibling_document opens from that folder: the document, the name without ".txt",
// else the fallback address.
std::string sibling_document_target(const std::wstring& folder, const std::wstring& name, const std::string& fallback);

// The page's text of a failed apply_autostart: the message and the code, "Access is denied.
// (0x80070005)"; for a failed Windows call that is Windows' own message, not the call's name.
std::string autostart_failure_text(const Err& error);

Reply open_contact(Invocation& inv);
Reply get_autostart(Invocation& inv);
Reply set_autostart(Invocation& inv);

}  // namespace vm
