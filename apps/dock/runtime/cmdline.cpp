/*
 * Turns the argument list into one mode and checks the guard's pid, without touching the process.
 * The number of arguments picks the table to search, and a list that matches no entry falls
 * through to the usage error. The pid passes through as text, so the caller runs parse_pid itself
 * when the guard starts.
 */
#include "runtime/cmdline.h"

namespace vm {

Result<std::uint32_t> parse_pid(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return Err{"invalid digit found in string", "", 0};
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return Err{"invalid digit found in string", "", 0};
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so the 64-bit value stays far from overflow however long the
        // text is. 4294967295 passes and 4294967296 fails.
        if (value > 0xFFFFFFFFull) return Err{"number too large to fit in target type", "", 0};
    }
    return static_cast<std::uint32_t>(value);
}

Result<ModeChoice> parse_command_line(const std::vector<std::string>& args) {
    Err usage{std::string(kUsageText), "", 0};
    ModeChoice choice;
    // No arguments is the ordinary start: the default choice already holds DockMode::Dock.
    if (args.empty()) return choice;
    if (args.size() == 1) {
        const std::string& a = args[0];
        if (a == "--preview") choice.mode = DockMode::Preview;
        else if (a == "--side") choice.mode = DockMode::Side;
        else if (a == "--quit") choice.mode = DockMode::Quit;
        else if (a == "--restore") choice.mode = DockMode::Restore;
        else return usage;
        return choice;
    }
    if (args.size() == 2) {
        if (args[0] == "--guard") {
            choice.mode = DockMode::Guard;
            choice.guard_pid_text = args[1];
            return choice;
        }
        if (args[0] == "--autostart") {
            if (args[1] == "on") { choice.mode = DockMode::AutostartOn; return choice; }
            if (args[1] == "off") { choice.mode = DockMode::AutostartOff; return choice; }
        }
    }
    return usage;
}

// Finds the flag at any position, unlike parse_command_line, which accepts it only as the sole
// argument.
bool args_have_side(const std::vector<std::string>& all_args) {
    for (const auto& a : all_args)
        if (a == "--side") return true;
    return false;
}

bool args_have_preview_or_side(const std::vector<std::string>& all_args) {
    for (const auto& a : all_args)
        if (a == "--preview") return true;
    return args_have_side(all_args);
}

}  // namespace vm
