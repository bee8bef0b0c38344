/*
 * Runs a small HTTP server on its own threads. One thread accepts connections and starts a worker
 * for each, which reads a single request, logs it, looks up the scripted answer, sends it and
 * closes. The scripts, the log, the worker list and the stop flag are shared between these threads
 * and the test, so they are touched under one mutex. Script an answer before the request that
 * needs it, since the lookup happens when the request has been read.
 */
#include "support/web_bench.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>

namespace vm::test {

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char can hold.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool send_all(SOCKET s, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send takes an int length and may accept less than it is given, so the data goes out in
        // pieces of at most 1 MiB and the loop resumes after the bytes taken.
        const int chunk = int(std::min<size_t>(data.size() - sent, 1 << 20));
        const int n = send(s, data.data() + sent, chunk, 0);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

std::string WebRequestRecord::header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (lower(k) == lower(name)) return v;
    }
    return {};
}

int WebRequestRecord::header_count(const std::string& name) const {
    return int(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return lower(h.first) == lower(name); }));
}

WebBench::WebBench() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    addr.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(s, 16);
    int len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listener_ = std::uintptr_t(s);
    thread_ = std::thread([this] { serve(); });
}

WebBench::~WebBench() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    // Closing the listener wakes the blocked accept, and serve() then returns.
    closesocket(SOCKET(listener_));
    // Once this thread has ended no worker can be added, so the list taken below is complete.
    thread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(mutex_);
        // The workers are joined outside the lock because handle() needs the mutex to finish.
        workers.swap(workers_);
    }
    for (std::thread& t : workers) t.join();
    WSACleanup();
}

std::wstring WebBench::base_url() const { return L"http://127.0.0.1:" + std::to_wstring(port_); }

void WebBench::answer(const std::string& host, const std::string& path, WebAnswer answer) {
    std::lock_guard guard(mutex_);
    answers_[{host, path}] = std::move(answer);
}

std::vector<WebRequestRecord> WebBench::requests() const {
    std::lock_guard guard(mutex_);
    return log_;
}

std::string WebBench::generated_body(std::size_t n) {
    std::string body(n, 'a');
    // Each run of 26 letters starts one letter further on: index 0 gives 'a', 1 gives 'h', 26
    // gives 'b'. A shifted or swapped piece therefore tends to show up in a comparison.
    for (std::size_t i = 0; i < n; ++i) body[i] = char('a' + (i * 7 + i / 26) % 26);
    return body;
}

void WebBench::serve() {
    for (;;) {
        SOCKET c = accept(SOCKET(listener_), nullptr, nullptr);
        std::lock_guard guard(mutex_);
        if (c == INVALID_SOCKET || stopping_) {
            if (c != INVALID_SOCKET) closesocket(c);
            return;
        }
        // A worker per connection keeps a delayed answer from holding up other requests.
        workers_.emplace_back([this, c] { handle(std::uintptr_t(c)); });
    }
}

void WebBench::handle(std::uintptr_t connection) {
    const SOCKET c = SOCKET(connection);
    std::string data;
    char buf[8192];
    size_t headerEnd = std::string::npos;
    // The headers may arrive over several reads, so collect until the blank line that ends them.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
            closesocket(c);
            return;
        }
        data.append(buf, size_t(n));
    }
    WebRequestRecord record;
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    record.method = requestLine.substr(0, sp1);
    std::string target = sp1 != std::string::npos && sp2 > sp1 ? requestLine.substr(sp1 + 1, sp2 - sp1 - 1) : "/";
    // "/host/path": the real host is the first segment.
    const size_t second = target.find('/', 1);
    // "/api.example/v1/x?q=1" gives host "api.example" and path "/v1/x?q=1"; "/api.example" alone
    // gives path "/".
    record.host = target.substr(1, second == std::string::npos ? std::string::npos : second - 1);
    record.path = second == std::string::npos ? "/" : target.substr(second);
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            record.headers.emplace_back(line.substr(0, colon), line.substr(v));
        }
        at = end + 2;
    }
    const std::string length = record.header("Content-Length");
    // Without a Content-Length the body is taken to be whatever came along with the headers.
    const size_t want = length.empty() ? 0 : size_t(std::stoull(length));
    record.body = data.substr(headerEnd + 4);
    while (record.body.size() < want) {
        const int n = recv(c, buf, sizeof buf, 0);
        // A client that stops early is still logged, with the shorter body.
        if (n <= 0) break;
        record.body.append(buf, size_t(n));
    }
    WebAnswer answer = Reply(404, "no script");
    {
        std::lock_guard guard(mutex_);
        // Logged before the delay and the reply, so a test that has its answer finds the request
        // in requests().
        log_.push_back(record);
        auto it = answers_.find({record.host, record.path});
        if (it == answers_.end()) it = answers_.find({record.host, "*"});
        // Copied out, so the lock is not held while sleeping or sending.
        if (it != answers_.end()) answer = it->second;
    }
    if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
    if (!answer.noAnswer) {
        std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
        response += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [k, v] : answer.headers) response += k + ": " + v + "\r\n";
        response += "\r\n";
        send_all(c, response);
        send_all(c, answer.body);
    }
    shutdown(c, SD_SEND);
    closesocket(c);
}

}  // namespace vm::test
