// The loopback test host: the same page, bridge and commands as under WebView2, served to a
// browser on 127.0.0.1 so tests can drive the real page. Only used when
// VELMORAN_SETTINGS_LOOPBACK names a file. Every call carries a random per-launch key (given
// to the page in the address fragment of the URL file, never printed), the Host header must be
// this address, a foreign Origin is refused and no CORS headers are sent, so no other web page
// in a browser can reach the commands.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <memory>
#include <mutex>

#include "asset_protocol.h"
#include "base/detached_thread.h"
#include "base/text.h"
#include "base/win.h"
#include "channel.h"
#include "http_request.h"
#include "web_host.h"

namespace vm {

namespace {

constexpr int kMaxConnections = 64;
constexpr DWORD kEventPollMs = 25000;
// A connection that sends nothing for this long, or has not sent its whole request after
// kRequestDeadline, is closed: idle peers must not hold the slots the page needs.
constexpr auto kReadIdle = std::chrono::seconds(5);
constexpr auto kRequestDeadline = std::chrono::seconds(20);
constexpr auto kDropCheck = std::chrono::milliseconds(100);

using SteadyClock = std::chrono::steady_clock;

// One accepted connection as the accept loop sees it. While `reading`, the connection has not
// yet sent its whole request and may be dropped to make room for a new one.
struct Connection {
    SteadyClock::time_point accepted = SteadyClock::now();
    std::atomic<bool> reading{true};
    std::atomic<bool> drop{false};
};

class Socket {
public:
    explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
    ~Socket() { if (s_ != INVALID_SOCKET) closesocket(s_); }
    Socket(Socket&& o) noexcept : s_(std::exchange(o.s_, INVALID_SOCKET)) {}
    Socket(const Socket&) = delete;
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

bool send_all(SOCKET s, std::string_view data) {
    while (!data.empty()) {
        const int n = send(s, data.data(), int(std::min<std::size_t>(data.size(), 1 << 20)), 0);
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

const char* reason_of(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 421: return "Misdirected Request";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
    }
    return "Error";
}

void respond(SOCKET s, int status, std::string_view type, std::string_view body, std::string_view policy = {},
             bool head_only = false) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n";
    if (!type.empty()) out += "Content-Type: " + std::string(type) + "\r\n";
    if (!policy.empty()) out += "Content-Security-Policy: " + std::string(policy) + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    if (!head_only) out += body;
    send_all(s, out);
}

Result<std::string> random_key() {
    unsigned char bytes[32];
    const NTSTATUS st = BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (st < 0) return Err{"BCryptGenRandom failed", {}, long(st)};
    static const char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(hex[b >> 4]);
        key.push_back(hex[b & 15]);
    }
    SecureZeroMemory(bytes, sizeof bytes);
    return key;
}

class LoopbackHost final : public WebHost {
public:
    explicit LoopbackHost(std::wstring url_file) : url_file_(std::move(url_file)) {}

    ~LoopbackHost() override {
        stopping_ = true;
        events_changed_.notify_all();
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
    }

    Status start(HWND, PageSink& sink) override {
        sink_ = &sink;
        WSADATA wsa;
        if (int e = WSAStartup(MAKEWORD(2, 2), &wsa)) return win_error("WSAStartup", DWORD(e));
        auto key = random_key();
        if (!key.ok()) return key.error();
        key_ = std::move(key.value());

        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET) return win_error("socket", DWORD(WSAGetLastError()));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        BOOL exclusive = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return win_error("bind", DWORD(WSAGetLastError()));
        if (listen(listener_, SOMAXCONN) != 0) return win_error("listen", DWORD(WSAGetLastError()));
        int len = sizeof addr;
        if (getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return win_error("getsockname", DWORD(WSAGetLastError()));
        }
        authority_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

        // Created new (an existing file, planted or stale, is never reused) and, since it holds the
        // key, readable by its owner only where the file system keeps access lists.
        PSECURITY_DESCRIPTOR owner_only = nullptr;
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &owner_only, nullptr);
        SECURITY_ATTRIBUTES sa{sizeof sa, owner_only, FALSE};
        UniqueHandle file(CreateFileW(url_file_.c_str(), GENERIC_WRITE, 0, owner_only ? &sa : nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (owner_only) LocalFree(owner_only);
        if (!file) return last_error("CreateFileW (loopback address file)");
        const std::string url = "http://" + authority_ + "/index.html#k=" + key_;
        DWORD written = 0;
        if (!WriteFile(file.get(), url.data(), DWORD(url.size()), &written, nullptr) || written != url.size()) {
            return last_error("WriteFile (loopback address file)");
        }
        // Never joined: the thread leaves once the listener is closed.
        if (!start_detached_thread([this] { accept_loop(); })) return Err{"could not start the loopback accept thread"};
        return Ok{};
    }

    void finish() override {
        stopping_ = true;
        events_changed_.notify_all();
        // The destroy call's own reply, for one, is still on its way out.
        for (int i = 0; i < 500 && replies_in_flight_ > 0; ++i) Sleep(10);
    }

    void send_event(const std::string& message) override {
        {
            std::lock_guard lock(events_lock_);
            events_.push_back(message);
        }
        events_changed_.notify_all();
    }

private:
    void accept_loop() {
        for (;;) {
            SOCKET c = accept(listener_, nullptr, nullptr);
            if (c == INVALID_SOCKET) {
                if (stopping_) return;
                Sleep(10);
                continue;
            }
            auto conn = std::make_shared<Connection>();
            if (!admit(conn)) {
                closesocket(c);
                continue;
            }
            if (!start_detached_thread([this, c, conn] {
                    serve(Socket(c), *conn);
                    release(conn);
                })) {
                release(conn);
                closesocket(c);
            }
        }
    }

    // Takes a slot for a new connection. When all are taken, the oldest one still waiting for
    // its request is told to go and the new one comes in; busy connections are never dropped.
    bool admit(const std::shared_ptr<Connection>& conn) {
        std::lock_guard guard(connections_lock_);
        if (int(connections_.size()) >= kMaxConnections) {
            int dropping = 0;
            std::shared_ptr<Connection> oldest;
            for (const auto& c : connections_) {
                if (c->drop) ++dropping;
                else if (c->reading && (!oldest || c->accepted < oldest->accepted)) oldest = c;
            }
            // Those told to go leave within a moment; until then they still hold their slot.
            if (int(connections_.size()) - dropping >= kMaxConnections) {
                if (!oldest) return false;
                oldest->drop = true;
            }
        }
        connections_.push_back(conn);
        return true;
    }

    void release(const std::shared_ptr<Connection>& conn) {
        std::lock_guard guard(connections_lock_);
        connections_.remove(conn);
    }

    // Some bytes of the request, waiting no longer than the deadlines allow; false when the
    // peer closed, went quiet, took too long or the connection was dropped for a newer one.
    static int read_some(SOCKET s, Connection& conn, char* buf, int size) {
        const auto quiet_until = SteadyClock::now() + kReadIdle;
        for (;;) {
            if (conn.drop) return 0;
            const auto now = SteadyClock::now();
            const auto until = std::min(quiet_until, conn.accepted + kRequestDeadline);
            if (now >= until) return 0;
            const auto slice = std::min<SteadyClock::duration>(until - now, kDropCheck);
            const long long us = std::chrono::duration_cast<std::chrono::microseconds>(slice).count();
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(s, &readable);
            timeval tv{long(us / 1000000), long(us % 1000000)};
            const int ready = select(0, &readable, nullptr, nullptr, &tv);
            if (ready < 0) return 0;
            if (ready == 0) continue;
            const int n = recv(s, buf, size, 0);
            return n > 0 ? n : 0;
        }
    }

    void serve(Socket sock, Connection& conn) noexcept {
        try {
            serve_request(sock.get(), conn);
        } catch (...) {
            try {
                respond(sock.get(), 500, "", "");
            } catch (...) {
            }
        }
        shutdown(sock.get(), SD_SEND);
    }

    void serve_request(SOCKET s, Connection& conn) {
        std::string data;
        std::size_t head_end = std::string::npos;
        char buf[8192];
        while (head_end == std::string::npos) {
            const int n = read_some(s, conn, buf, sizeof buf);
            if (n <= 0) return;
            data.append(buf, std::size_t(n));
            head_end = data.find("\r\n\r\n");
            if (head_end == std::string::npos && data.size() > kMaxRequestHead) return respond(s, 431, "", "");
        }
        if (head_end > kMaxRequestHead) return respond(s, 431, "", "");
        auto req = parse_http_head(std::string_view(data).substr(0, head_end + 2));
        if (!req) return respond(s, 400, "", "");
        if (req->method != "POST") conn.reading = false;  // nothing more to read

        // Requests for another name than this address (DNS rebinding) are refused.
        const std::string* host = req->header("host");
        if (!host || *host != authority_) return respond(s, 421, "", "");
        const std::string* origin = req->header("origin");
        if (origin && *origin != "http://" + authority_) return respond(s, 403, "", "");

        const bool is_get = req->method == "GET" || req->method == "HEAD";
        if (is_get) {
            PageResponse page = serve_page_asset(req->target);
            return respond(s, page.status, page.content_type, page.body, page.policy, req->method == "HEAD");
        }
        if (req->method != "POST") return respond(s, 405, "", "");
        const std::string path = req->target.substr(0, req->target.find('?'));
        if (path != "/ipc" && path != "/events") return respond(s, 404, "", "");
        const std::string* key = req->header("x-velmoran-key");
        if (!key || !constant_time_equal(*key, key_)) return respond(s, 403, "", "");

        if (req->header("transfer-encoding")) return respond(s, 411, "", "");
        const std::string* length_text = req->header("content-length");
        if (!length_text || length_text->empty() || length_text->size() > 12 ||
            length_text->find_first_not_of("0123456789") != std::string::npos) {
            return respond(s, 411, "", "");
        }
        const unsigned long long length = std::stoull(*length_text);
        if (length > kMaxMessageBytes) return respond(s, 413, "", "");
        std::string body = data.substr(head_end + 4);
        while (body.size() < length) {
            const int n = read_some(s, conn, buf, sizeof buf);
            if (n <= 0) return;
            body.append(buf, std::size_t(n));
        }
        body.resize(std::size_t(length));
        conn.reading = false;

        if (path == "/events") return respond(s, 200, "application/json", wait_for_events());

        auto reply = std::make_shared<std::promise<std::string>>();
        auto answered = std::make_shared<std::atomic<bool>>(false);
        std::future<std::string> done = reply->get_future();
        auto respond_once = [reply, answered](std::string message) {
            if (!answered->exchange(true)) reply->set_value(std::move(message));
        };
        PageSink* sink = sink_;
        // Commands run on the UI thread, exactly as under WebView2.
        auto* app = dynamic_cast<AppHandle*>(sink);
        ++replies_in_flight_;  // before the UI thread can see it, so finish() waits for its answer
        const bool queued = app && app->run_on_ui_thread([sink, body = std::move(body), respond_once]() mutable {
            sink->on_page_message(std::move(body), respond_once);
        });
        if (!queued) {
            --replies_in_flight_;
            return respond(s, 503, "", "");
        }
        respond(s, 200, "application/json", done.get());
        --replies_in_flight_;
    }

    std::string wait_for_events() {
        std::unique_lock lock(events_lock_);
        events_changed_.wait_for(lock, std::chrono::milliseconds(kEventPollMs),
                                 [this] { return stopping_ || !events_.empty(); });
        std::string out = "[";
        while (!events_.empty()) {
            if (out.size() > 1) out += ",";
            out += events_.front();
            events_.pop_front();
        }
        return out + "]";
    }

    std::wstring url_file_;
    std::string key_;
    std::string authority_;
    PageSink* sink_ = nullptr;
    SOCKET listener_ = INVALID_SOCKET;
    std::mutex connections_lock_;
    std::list<std::shared_ptr<Connection>> connections_;
    std::atomic<int> replies_in_flight_{0};
    std::atomic<bool> stopping_{false};
    std::mutex events_lock_;
    std::condition_variable events_changed_;
    std::deque<std::string> events_;
};

}  // namespace

std::unique_ptr<WebHost> make_loopback_host(std::wstring url_file) {
    return std::make_unique<LoopbackHost>(std::move(url_file));
}

}  // namespace vm
