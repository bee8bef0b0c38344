#pragma once
// The page's named commands: one handler for every invocation, the argument readers, and the
// "task" shape whose work runs on a blocking thread of its own.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/json.h"

namespace vm {

// Success carries the JSON text of the value; failure carries the error text.
struct Reply {
    bool ok = true;
    std::string text;

    static Reply value(std::string json) { return {true, std::move(json)}; }
    static Reply null() { return {true, "null"}; }
    static Reply error(std::string text) { return {false, std::move(text)}; }
};

// Runs work on the UI thread of the settings window; false when its loop has ended.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual bool run_on_ui_thread(std::function<void()> work) = 0;
};

// One call of the page. `reply` must be called exactly once; it may be called from any thread.
struct Invocation {
    std::string page;  // the page load that sent it (the bridge's random id)
    std::string name;
    json::Value args;  // an object, members once per name in ascending order
    std::function<void(Reply)> reply;
    AppHandle* app = nullptr;
};

// Texts of the shell's own errors.
std::string unknown_command_text(std::string_view name);
std::string argument_error_text(std::string_view command, std::string_view key, std::string_view reason);
inline constexpr std::string_view kFailedTaskText = "the command's task ended without a result";

// True when the name is one of the twelve: it has replied or started the task. For any other
// name it replies nothing and returns false; the caller answers with unknown_command_text.
bool dispatch_command(Invocation& invocation);

// Argument readers; the error's text is the reply.
Result<std::string> read_string_arg(const Invocation& inv, std::string_view key);
Result<bool> read_bool_arg(const Invocation& inv, std::string_view key);

// The asynchronous shape: `body` runs on a new thread, inside a single-threaded COM apartment
// unless told otherwise; its result (JSON text or error text) is the one reply.
using BlockingBody = std::function<Result<std::string>()>;
enum class Apartment { Single, None };
void start_blocking_task(Invocation invocation, BlockingBody body, Apartment apartment = Apartment::Single);

}  // namespace vm
