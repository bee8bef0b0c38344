#pragma once
// A bench of fake web services: an HTTP/1.1 server on 127.0.0.1 (ephemeral port) inside the
// test process. The island reaches it through VELMORAN_TEST_WEB, which puts the real host in
// the first path segment; answers are scripted per host and path, and every request is logged.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vm::test {

struct WebAnswer {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer is sent
    bool noAnswer = false;               // close the connection without answering
    std::vector<std::pair<std::string, std::string>> headers;
};

inline WebAnswer Reply(int status, std::string body) {
    WebAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}
inline WebAnswer NoAnswer() {
    WebAnswer a;
    a.noAnswer = true;
    return a;
}

struct WebRequestRecord {
    std::string method, host, path;  // path with its query, without the host segment
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name (any case), or empty.
    std::string header(const std::string& name) const;
    int header_count(const std::string& name) const;
};

class WebBench {
public:
    WebBench();
    ~WebBench();
    WebBench(const WebBench&) = delete;
    WebBench& operator=(const WebBench&) = delete;

    std::uint16_t port() const { return port_; }
    // The value for VELMORAN_TEST_WEB.
    std::wstring base_url() const;
    // Scripts the answer for host and path (with its query, exact); unscripted requests get 404.
    // The path "*" answers every path of the host that has no answer of its own.
    void answer(const std::string& host, const std::string& path, WebAnswer answer);
    std::vector<WebRequestRecord> requests() const;

    // A body of n bytes of printable text that differs along its length.
    static std::string generated_body(std::size_t n);

private:
    void serve();
    void handle(std::uintptr_t connection);

    std::uintptr_t listener_ = ~std::uintptr_t(0);
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, WebAnswer> answers_;
    std::vector<WebRequestRecord> log_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

}  // namespace vm::test
