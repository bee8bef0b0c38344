#include "commands.h"

#include <objbase.h>

#include <array>
#include <thread>

#include "config_commands.h"
#include "contact_commands.h"

namespace vm {

std::string unknown_command_text(std::string_view name) {
    return "command " + std::string(name) + " not found";
}

std::string argument_error_text(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
           std::string(reason);
}

namespace {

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

Result<std::string> read_string_arg(const Invocation& inv, std::string_view key) {
    const json::Value* v = inv.args.find(key);
    if (!v) return Err{argument_error_text(inv.name, key, "missing required key " + std::string(key))};
    if (!v->is_string()) return Err{argument_error_text(inv.name, key, "invalid type: " + describe_kind(*v) + ", expected a string")};
    return v->text;
}

Result<bool> read_bool_arg(const Invocation& inv, std::string_view key) {
    const json::Value* v = inv.args.find(key);
    if (!v) return Err{argument_error_text(inv.name, key, "missing required key " + std::string(key))};
    if (!v->is_bool()) return Err{argument_error_text(inv.name, key, "invalid type: " + describe_kind(*v) + ", expected a boolean")};
    return v->boolean;
}

void start_blocking_task(Invocation invocation, BlockingBody body) {
    auto inv = std::make_shared<Invocation>(std::move(invocation));
    try {
        std::thread([inv, body = std::move(body)]() noexcept {
            Reply reply = Reply::error(std::string(kFailedTaskText));
            try {
                const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
                auto r = body();
                reply = r.ok() ? Reply::value(std::move(r.value())) : Reply::error(r.error().text);
                if (SUCCEEDED(hr)) CoUninitialize();
            } catch (...) {
                reply = Reply::error(std::string(kFailedTaskText));
            }
            inv->reply(std::move(reply));
        }).detach();
    } catch (...) {
        inv->reply(Reply::error(std::string(kFailedTaskText)));
    }
}

namespace {

// FIXME: the dock app lists, icon overrides and notification access are not built yet. Until
// then their task ends without a result, which the shell answers with its failed-task text.
Result<std::string> not_yet() { return Err{std::string(kFailedTaskText)}; }

enum class Runs { AtOnce, Task };

struct Command {
    std::string_view name;
    Runs runs;
    Reply (*at_once)(Invocation&);
};

Reply unavailable_at_once(Invocation&) { return Reply::error("unavailable"); }

constexpr std::array<Command, 12> kCommands{{
    {"get_config", Runs::AtOnce, &get_config},
    {"default_config", Runs::AtOnce, &default_config},
    {"set_config", Runs::AtOnce, &set_config},
    {"move_app", Runs::AtOnce, &move_app},
    {"open_contact", Runs::AtOnce, &open_contact},
    {"get_autostart", Runs::AtOnce, &get_autostart},
    {"set_autostart", Runs::AtOnce, &set_autostart},
    {"list_dock_apps", Runs::Task, &unavailable_at_once},
    {"list_dock_pins", Runs::Task, &unavailable_at_once},
    {"set_app_icon", Runs::Task, &unavailable_at_once},
    {"reset_app_icon", Runs::Task, &unavailable_at_once},
    {"notification_access", Runs::Task, &unavailable_at_once},
}};

}  // namespace

bool dispatch_command(Invocation& invocation) {
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        // Exact bytes: no folding of case, no trimming.
        if (c.name == invocation.name) {
            command = &c;
            break;
        }
    }
    if (!command) return false;
    if (command->runs == Runs::AtOnce) {
        invocation.reply(command->at_once(invocation));
        return true;
    }
    Invocation args_view{invocation.page, invocation.name, invocation.args, {}, nullptr};
    start_blocking_task(std::move(invocation), [args = std::move(args_view)]() -> Result<std::string> {
        // Arguments are read in the task, in the order the command takes them.
        const bool takes_id = args.name == "set_app_icon" || args.name == "reset_app_icon";
        if (takes_id) {
            if (auto id = read_string_arg(args, "id"); !id.ok()) return id.error();
        }
        if (args.name == "set_app_icon") {
            if (auto data = read_string_arg(args, "data"); !data.ok()) return data.error();
        }
        return not_yet();
    });
    return true;
}

}  // namespace vm
