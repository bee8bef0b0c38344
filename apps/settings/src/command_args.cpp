// The shell's own error texts and the argument readers of the page's commands (pure: no
// windows.h, so the fuzz build reads the commands' arguments as the program does).
#include "commands.h"

namespace vm {

// The name is echoed in full as the page sent it; the caller uses this text after dispatch_command
// returns false.
std::string unknown_command_text(std::string_view name) {
    return "command " + std::string(name) + " not found";
}

// For command set_app_icon, key id and reason "missing required key id" this gives: invalid args
// `id` for command `set_app_icon`: missing required key id.
std::string argument_error_text(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
           std::string(reason);
}

namespace {

// Scalars are quoted with their value, numbers from their stored text without reformatting. Arrays
// and objects are named by kind alone, so the message does not grow with their contents.
std::string describe_kind(const json::Value& v) {
    switch (v.kind) {
        case json::Kind::Null: return "null";
        case json::Kind::Bool: return std::string("boolean `") + (v.boolean ? "true" : "false") + "`";
        case json::Kind::Number: return "number `" + v.text + "`";
        case json::Kind::String: return "string \"" + v.text + "\"";
        case json::Kind::Array: return "an array";
        case json::Kind::Object: return "an object";
    }
    return "a value";
}

}  // namespace

// Absence is tested before kind, so a key sent as null is reported as "invalid type: null" and not
// as missing. The success value is a copy that does not depend on the invocation's lifetime.
Result<std::string> read_string_arg(const Invocation& inv, std::string_view key) {
    const json::Value* v = inv.args.find(key);
    if (!v) return Err{argument_error_text(inv.name, key, "missing required key " + std::string(key))};
    if (!v->is_string()) return Err{argument_error_text(inv.name, key, "invalid type: " + describe_kind(*v) + ", expected a string")};
    return v->text;
}

// There is no conversion: the number 1 or the string "true" is refused like any other wrong kind.
Result<bool> read_bool_arg(const Invocation& inv, std::string_view key) {
    const json::Value* v = inv.args.find(key);
    if (!v) return Err{argument_error_text(inv.name, key, "missing required key " + std::string(key))};
    if (!v->is_bool()) return Err{argument_error_text(inv.name, key, "invalid type: " + describe_kind(*v) + ", expected a boolean")};
    return v->boolean;
}

}  // namespace vm
