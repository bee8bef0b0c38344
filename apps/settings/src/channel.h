#pragma once
// The wire form between the bridge script and the program, the same for both hosts:
// request {id, page, kind, ...}, reply {id, ok, value} or {id, ok, error}. No windows.h.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands.h"
#include "config/json.h"

namespace vm {

inline constexpr std::size_t kMaxMessageBytes = 32u << 20;
inline constexpr int kMaxArgumentDepth = 64;

struct PageRequest {
    enum class Kind { Command, Window, Listen };
    json::Value id;  // echoed back as sent
    std::string page;
    Kind kind = Kind::Command;
    std::string name;  // command, window call or event name
    json::Value args;  // always an object
};

// Objects get their members once per name in ascending byte order (the last repeat wins),
// at every depth, as the command readers expect.
json::Value canonical_object_order(json::Value v);
int json_depth(const json::Value& v);

struct RequestError {
    std::optional<json::Value> id;  // known when the message was readable enough
    std::string text;
};

Result<PageRequest, RequestError> parse_page_request(std::string_view text);
std::string reply_message(const json::Value& id, const Reply& reply);
std::string event_message(std::string_view event);

}  // namespace vm
