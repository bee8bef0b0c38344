/*
 * Looks up a page command by its exact name in a fixed table and either answers it on the calling
 * thread or hands its work to a detached thread. Table rows marked AtOnce carry a handler whose
 * return value is the reply, while Task rows are told apart by name in dispatch_command. Blocking
 * work goes through start_blocking_task, which owns the invocation until its reply has been sent.
 * An unknown name leaves the invocation unanswered for the caller.
 */
#include "commands.h"

#include <objbase.h>

#include <array>

#include "base/detached_thread.h"
#include "config_commands.h"
#include "contact_commands.h"
#include "dock_apps.h"
#include "notification_access.h"

namespace vm {

// The invocation is shared between the thread's function and this one, because the reply is still
// needed here when the thread cannot be started. Either the thread replies or the last line does,
// never both.
void start_blocking_task(Invocation invocation, BlockingBody body, Apartment apartment) {
    auto inv = std::make_shared<Invocation>(std::move(invocation));
    const bool started = start_detached_thread([inv, body = std::move(body), apartment]() noexcept {
        Reply reply = Reply::error(std::string(kFailedTaskText));
        try {
            // E_FAIL stands for "no apartment wanted" and makes the SUCCEEDED test below skip
            // CoUninitialize. S_FALSE, meaning COM was already initialised on the thread, counts
            // as success and must be balanced too.
            const HRESULT hr = apartment == Apartment::Single ? CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
            auto r = body();
            reply = r.ok() ? Reply::value(std::move(r.value())) : Reply::error(r.error().text);
            if (SUCCEEDED(hr)) CoUninitialize();
        } catch (...) {
            // Nothing may leave the noexcept function, which would end the process, so an
            // exception becomes the general failure text.
            reply = Reply::error(std::string(kFailedTaskText));
        }
        inv->reply(std::move(reply));
    });
    if (!started) inv->reply(Reply::error(std::string(kFailedTaskText)));
}

namespace {

enum class Runs { AtOnce, Task };

struct Command {
    std::string_view name;
    Runs runs;
    Reply (*at_once)(Invocation&);
};

// Fills the handler column of Task rows; dispatch_command calls that column for AtOnce rows only.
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
    // Handed over whole, reply included, so no blocking task is started for it here.
    if (invocation.name == "notification_access") {
        notification_access(std::move(invocation));
        return true;
    }
    // Name and arguments are copied before the invocation is moved into the task. The copy has an
    // empty reply function and no app, so the body can only return its result, and
    // start_blocking_task sends it.
    Invocation args_view{invocation.page, invocation.name, invocation.args, {}, nullptr};
    start_blocking_task(std::move(invocation), [args = std::move(args_view)]() -> Result<std::string> {
        if (args.name == "list_dock_apps") return list_dock_apps();
        if (args.name == "list_dock_pins") return list_dock_pins();
        // Arguments are read in the task, in the order the command takes them.
        auto id = read_string_arg(args, "id");
        if (!id.ok()) return id.error();
        if (args.name == "reset_app_icon") return reset_app_icon(id.value());
        // set_app_icon is what remains after the names above. A new Task row without a branch of
        // its own would end up here.
        auto data = read_string_arg(args, "data");
        if (!data.ok()) return data.error();
        return set_app_icon(id.value(), data.value());
    });
    return true;
}

}  // namespace vm
