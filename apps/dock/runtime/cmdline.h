#pragma once
// The dock program's command line: which of its modes runs. Pure rules, no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vm {

inline constexpr std::string_view kUsageText = "uso: velmoran [--quit | --restore | --autostart on|off]";

enum class DockMode { Dock, Preview, Side, Guard, Quit, Restore, AutostartOn, AutostartOff };

struct ModeChoice {
    DockMode mode = DockMode::Dock;
    std::uint32_t guard_pid = 0;  // only for Guard
    std::string guard_pid_text;   // the raw argument, parsed later so its error carries its own text
};

// Arguments after the program name, as UTF-8. Anything outside the table of modes is the usage
// error. The guard's pid is kept as text: a bad pid is its own error ("pid no válido").
Result<ModeChoice> parse_command_line(const std::vector<std::string>& args);

// Decimal unsigned 32-bit number with an optional leading "+".
Result<std::uint32_t> parse_pid(std::string_view text);

// Whole argument lists, program name included.
bool args_have_side(const std::vector<std::string>& all_args);
bool args_have_preview_or_side(const std::vector<std::string>& all_args);

}  // namespace vm
