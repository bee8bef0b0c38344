#pragma once
// The shell's ShellExecuteW for the dock and the settings program: a verb on a target (a path,
// a URL, a mailto link, "shell:AppsFolder\..."), with the shell's value kept when it refuses.
#include <string>
#include <string_view>

#include "base/result.h"

namespace vm {

// The shell refused a target: its value (32 or below) and the target tried.
struct ShellOpenError {
    std::string target;
    long code = 0;
    // "no se pudo abrir `<target>` (código <code> del shell)"
    std::string text() const;
};
using ShellOpenStatus = BasicStatus<ShellOpenError>;

// Lets the opened program take the foreground, then opens the target; `parameters` are passed
// as they are (empty: none).
ShellOpenStatus shell_execute(std::wstring_view verb, const std::string& target, const std::string& parameters = {});

}  // namespace vm
