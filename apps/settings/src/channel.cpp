/*
 * Translates between the page's JSON messages and the program's types. parse_page_request checks a
 * message step by step and yields either a typed request or an error with the id, if one is known.
 * reply_message and event_message build the text for the way back. No state is kept between calls.
 */
#include "channel.h"

#include <algorithm>

namespace vm {

// Sorts the keys at every level and keeps the last of equal ones: {"b":1,"a":2,"b":3} becomes
// {"a":2,"b":3}. The stable sort is essential, because it leaves duplicates in their written
// order.
json::Value canonical_object_order(json::Value v) {
    if (v.is_array()) {
        for (auto& i : v.items) i = canonical_object_order(std::move(i));
    } else if (v.is_object()) {
        std::stable_sort(v.members.begin(), v.members.end(),
                         [](const json::Member& a, const json::Member& b) { return a.key < b.key; });
        std::vector<json::Member> once;
        for (auto& m : v.members) {
            m.value = canonical_object_order(std::move(m.value));
            if (!once.empty() && once.back().key == m.key) {
                once.back() = std::move(m);
            } else {
                once.push_back(std::move(m));
            }
        }
        v.members = std::move(once);
    }
    return v;
}

// Counts nested containers: a plain value is 0, [] is 1 and {"a":[1]} is 2.
int json_depth(const json::Value& v) {
    int deepest = 0;
    if (v.is_array()) {
        for (const auto& i : v.items) deepest = std::max(deepest, json_depth(i));
        return deepest + 1;
    }
    if (v.is_object()) {
        for (const auto& m : v.members) deepest = std::max(deepest, json_depth(m.value));
        return deepest + 1;
    }
    return 0;
}

namespace {

// The bridge writes the id first; an unreadable message can still be answered by it.
std::optional<json::Value> leading_id(std::string_view text) {
    // Reads the id without parsing the rest: {"id":7, followed by damaged text still gives 7. The
    // match is exact, so a space before the key gives none. The limit of 20 digits fits any
    // unsigned 64-bit number.
    constexpr std::string_view head = "{\"id\":";
    if (text.substr(0, head.size()) != head) return std::nullopt;
    std::size_t end = head.size();
    while (end < text.size() && end < head.size() + 20 && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == head.size()) return std::nullopt;
    auto v = json::parse(text.substr(head.size(), end - head.size()));
    if (!v.ok()) return std::nullopt;
    return v.value();
}

}  // namespace

Result<PageRequest, RequestError> parse_page_request(std::string_view text) {
    // Checked before parsing, so an oversized message costs no parse.
    if (text.size() > kMaxMessageBytes) {
        return RequestError{leading_id(text), "the message is larger than 32 MiB"};
    }
    auto parsed = json::parse(text);
    if (!parsed.ok()) return RequestError{leading_id(text), "the message is not valid JSON: " + parsed.error().text()};
    json::Value msg = std::move(parsed.value());
    if (!msg.is_object()) return RequestError{std::nullopt, "the message is not an object"};
    const json::Value* id = msg.find("id");
    if (!id || !id->is_number()) return RequestError{std::nullopt, "the message has no id"};
    PageRequest r;
    r.id = *id;
    // The envelope and the arguments both count: the bridge adds one level.
    if (json_depth(msg) > kMaxArgumentDepth + 1) {
        return RequestError{r.id, "the arguments are nested deeper than 64 levels"};
    }
    const json::Value* page = msg.find("page");
    if (page && page->is_string()) r.page = page->text;
    const json::Value* kind = msg.find("kind");
    const std::string k = kind && kind->is_string() ? kind->text : "";
    const char* name_key = nullptr;
    if (k == "command") {
        r.kind = PageRequest::Kind::Command;
        name_key = "cmd";
    } else if (k == "window") {
        r.kind = PageRequest::Kind::Window;
        name_key = "call";
    } else if (k == "listen") {
        r.kind = PageRequest::Kind::Listen;
        name_key = "event";
    } else {
        return RequestError{r.id, "unknown message kind"};
    }
    const json::Value* name = msg.find(name_key);
    if (!name || !name->is_string()) return RequestError{r.id, std::string("the message has no ") + name_key};
    r.name = name->text;
    const json::Value* args = msg.find("args");
    if (args && !args->is_null() && !args->is_object()) {
        return RequestError{r.id, "the arguments are not an object"};
    }
    // Missing or null arguments become an empty object, so the code that handles a request can
    // look up keys without a check.
    r.args = args && args->is_object() ? canonical_object_order(*args) : json::Value::object();
    return r;
}

// On success reply.text is inserted as it is and must already be JSON, which is why the
// app_version call adds its own quotes; empty text becomes null. Error text is plain and gets
// quoted and escaped here.
std::string reply_message(const json::Value& id, const Reply& reply) {
    auto id_text = json::write(id, json::Layout::Compact);
    std::string out = "{\"id\":" + (id_text.ok() ? id_text.value() : std::string("null")) + ",\"ok\":" +
                      (reply.ok ? "true" : "false");
    if (reply.ok) {
        out += ",\"value\":" + (reply.text.empty() ? std::string("null") : reply.text);
    } else {
        json::Writer w(json::Layout::Compact);
        w.string(reply.text);
        auto t = w.finish();
        out += ",\"error\":" + (t.ok() ? t.value() : std::string("\"error text is not UTF-8\""));
    }
    out += "}";
    return out;
}

// Events carry no id, which sets them apart from replies.
std::string event_message(std::string_view event) {
    json::Writer w(json::Layout::Compact);
    w.string(event);
    auto t = w.finish();
    return "{\"event\":" + (t.ok() ? t.value() : std::string("\"\"")) + "}";
}

}  // namespace vm
