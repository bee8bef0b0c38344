// The configuration commands of the page and what they remember of each page load (pure: no
// windows.h). The record's file and the docks are reached through load_config_or_default,
// update_config_locked and explorer_path.
#include <deque>
#include <mutex>
#include <utility>

#include "base/text.h"
#include "config_commands.h"
#include "shell/lower_case.h"

namespace vm {

namespace {

std::mutex g_pages_lock;
// A few page loads at most live at once (a reload makes a new one); old ones are dropped.
std::deque<std::pair<std::string, Config>> g_pages;
constexpr std::size_t kPagesKept = 16;

}  // namespace

void remember_page_record(const std::string& page, const Config& record) {
    if (page.empty()) return;
    std::lock_guard lock(g_pages_lock);
    for (auto it = g_pages.begin(); it != g_pages.end(); ++it) {
        if (it->first == page) {
            g_pages.erase(it);
            break;
        }
    }
    g_pages.emplace_back(page, record);
    while (g_pages.size() > kPagesKept) g_pages.pop_front();
}

std::optional<Config> page_record(const std::string& page) {
    std::lock_guard lock(g_pages_lock);
    for (const auto& [id, record] : g_pages) {
        if (id == page) return record;
    }
    return std::nullopt;
}

Reply get_config(Invocation& inv) {
    Config c = load_config_or_default();
    remember_page_record(inv.page, c);
    return Reply::value(write_config_json(c));
}

Reply default_config(Invocation&) {
    // Not remembered: the page applies the defaults to its copy, and a later set_config must
    // see those keys as changed from the record it was served.
    return Reply::value(write_config_json(Config::defaults()));
}

Reply set_config(Invocation& inv) {
    const json::Value* v = inv.args.find("config");
    if (!v) return Reply::error(argument_error_text(inv.name, "config", "missing required key config"));
    auto page = deserialize_config(*v);
    if (!page.ok()) return Reply::error(argument_error_text(inv.name, "config", page.error().text));
    const std::optional<Config> seen = page_record(inv.page);
    const Config& sent = page.value();
    auto status = update_config_locked([&](Config& record) {
        Config saved = merge_page_record(record, sent, seen);
        if (!saved.secondDock.enabled) {
            AppIdList side = std::exchange(saved.secondDock.pinned, {});
            for (const std::string& id : side) move_app_to_main(saved, id);
        }
        record = std::move(saved);
    });
    if (!status.ok()) return Reply::error(status.error().text);
    remember_page_record(inv.page, sent);
    return Reply::null();
}

Reply move_app(Invocation& inv) {
    auto id = read_string_arg(inv, "id");
    if (!id.ok()) return Reply::error(id.error().text);
    auto side = read_bool_arg(inv, "side");
    if (!side.ok()) return Reply::error(side.error().text);
    const std::string& app = id.value();
    if (app.empty() || app == "velmoran:start" || unicode_lower(app) == unicode_lower(explorer_path())) {
        return Reply::error("This app always stays in the main dock.");
    }
    auto status = update_config_locked([&](Config& record) {
        if (side.value()) {
            move_app_to_second(record, app);
        } else {
            move_app_to_main(record, app);
        }
    });
    if (!status.ok()) return Reply::error(status.error().text);
    return Reply::null();
}

}  // namespace vm
