#pragma once
// Shared by the settings tests: a temporary folder, file helpers and invoking commands in-process.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "channel.h"
#include "commands.h"

namespace vm::test {

// The whole file, empty when it cannot be read.
inline std::string read_text(const std::wstring& path) { return read_file(path).value_or(std::string()); }

// Polls with a generous deadline in seconds; never a fixed sleep as the condition.
inline bool wait_until(const std::function<bool()>& condition, int seconds) {
    return wait_until(condition, std::chrono::seconds(seconds));
}

// Collects the replies of in-process invocations.
class Replies {
public:
    std::function<void(Reply)> sink(int slot) {
        return [this, slot](Reply r) {
            std::lock_guard lock(m_);
            got_.emplace_back(slot, std::move(r));
            cv_.notify_all();
        };
    }
    std::vector<Reply> of(int slot) {
        std::lock_guard lock(m_);
        std::vector<Reply> out;
        for (auto& [s, r] : got_) if (s == slot) out.push_back(r);
        return out;
    }
    bool wait(int slot, int seconds = 60) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (auto& [s, r] : got_) if (s == slot) return true;
            return false;
        });
    }
    std::vector<int> order() {
        std::lock_guard lock(m_);
        std::vector<int> out;
        for (auto& [s, r] : got_) out.push_back(s);
        return out;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::pair<int, Reply>> got_;
};

// Builds an invocation the way the hosts do: through the wire form.
inline Invocation invocation(const std::string& name, const std::string& args_json, const std::string& page = "page-1") {
    auto r = parse_page_request(R"({"id":1,"page":")" + page + R"(","kind":"command","cmd":")" + name +
                                R"(","args":)" + args_json + "}");
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text);
    Invocation inv;
    if (!r.ok()) return inv;
    inv.page = r->page;
    inv.name = r->name;
    inv.args = r->args;
    return inv;
}

// Runs a command that answers at once and returns its one reply.
inline Reply call(const std::string& name, const std::string& args_json = "{}", const std::string& page = "page-1") {
    Invocation inv = invocation(name, args_json, page);
    std::vector<Reply> got;
    inv.reply = [&](Reply r) { got.push_back(std::move(r)); };
    const bool taken = dispatch_command(inv);
    EXPECT_TRUE(taken) << name;
    EXPECT_EQ(got.size(), 1u) << name;
    return got.empty() ? Reply::error("no reply") : got.front();
}

}  // namespace vm::test
