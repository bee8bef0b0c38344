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
#include "channel.h"
#include "commands.h"

namespace vm::test {

class TempDir {
public:
    TempDir() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        static LONG counter = 0;
        path_ = std::wstring(base) + L"vm-settings-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(InterlockedIncrement(&counter));
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempDir() {
        std::wstring from = path_ + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
    }
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

inline std::string read_file(const std::wstring& path) {
    std::ifstream f(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_file(const std::wstring& path, std::string_view data) {
    std::ofstream f(path.c_str(), std::ios::binary | std::ios::trunc);
    f.write(data.data(), std::streamsize(data.size()));
}

inline bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Polls with a generous deadline; never a fixed sleep as the condition.
inline bool wait_until(const std::function<bool()>& condition, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        Sleep(20);
    }
    return condition();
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
