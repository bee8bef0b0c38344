// velmoran-settings.exe itself under Wine, driven through its loopback host the way the page
// drives it, with fake dock windows that record "Velmoran.ConfigChanged".
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "base/win.h"
#include "config/config.h"
#include "config_commands.h"
#include "dock_apps.h"
#include "icon_data.h"
#include "notification_access.h"
#include "shell/user_notification_abi.h"
#include "imaging/png.h"
#include "fake_webview2_runtime.h"
#include "settings_test_util.h"

namespace vm {
namespace {

using test::read_text;
using test::TempDir;
using test::wait_until;
using test::write_file;

// The value commctrl.h gives the message that presses a task dialog's button; wParam is the
// button's id.
constexpr UINT TDM_CLICK_BUTTON_MSG = WM_USER + 102;

// The built programs sit in "bin", a sibling of the folder the tests run from.
std::wstring bin_dir() { return module_dir() + L"\\..\\bin"; }
std::wstring test_bin() { return module_dir(); }

// Status 0 means there was no connection or no readable status line, so a comparison with an
// expected HTTP code fails without a separate check.
struct HttpReply {
    int status = 0;
    std::string head;
    std::string body;
};

// One request over a plain socket, so tests control every header byte.
HttpReply raw_http(int port, const std::string& request) {
    HttpReply r;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(u_short(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Gives the empty reply with status 0 rather than failing the test here, since the caller
    // knows what it expected.
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return r;
    }
    std::string_view out = request;
    // One send may take only part of the bytes, so the rest is sent again. An error ends the loop
    // but not the call: a host that refuses early may already have sent its answer.
    while (!out.empty()) {
        const int n = send(s, out.data(), int(out.size()), 0);
        if (n <= 0) break;
        out.remove_prefix(size_t(n));
    }
    // Closes only the sending side. The host sees the end of the request, and the reply can still
    // be read.
    shutdown(s, SD_SEND);
    std::string in;
    char buf[16384];
    // Reads until the host closes, so this relies on one reply per connection; a host that kept
    // the connection open would block the test here.
    for (int n; (n = recv(s, buf, sizeof buf, 0)) > 0;) in.append(buf, size_t(n));
    closesocket(s);
    const size_t end = in.find("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the code starts after nine characters and is three long, so anything of
    // 12 bytes or fewer keeps status 0.
    if (in.size() > 12) r.status = std::atoi(in.substr(9, 3).c_str());
    if (end != std::string::npos) {
        r.head = in.substr(0, end);
        r.body = in.substr(end + 4);
    }
    return r;
}

// One child process and, after connect(), the way to talk to it. Tests call start(), then
// connect(), then post(), command() or window_call(); port and key are empty before connect().
class Program {
public:
    // Ends a child that still runs, for example after a failed assertion left the test early, so
    // that it does not disturb the tests that follow. A child that has ended is only released.
    ~Program() {
        if (pi_.hProcess) {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 9);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
    }

    // The child gets the test's own environment with the entries of `env` laid over it, and both
    // its output streams go to the file at `stderr_path`.
    bool start(const std::wstring& exe, const std::wstring& args, const std::map<std::wstring, std::wstring>& env,
               const std::wstring& stderr_path) {
        std::map<std::wstring, std::wstring> vars;
        if (wchar_t* block = GetEnvironmentStringsW()) {
            // The block is a row of "name=value" strings, each ending in a null, and an empty
            // string ends the row.
            for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
                std::wstring kv = p;
                // Searches from 1 because Windows keeps entries whose name begins with "=", such
                // as "=C:=C:\dir". Here the name becomes "=C:" and the value "C:\dir".
                const size_t eq = kv.find(L'=', 1);
                if (eq != std::wstring::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
            }
            FreeEnvironmentStringsW(block);
        }
        for (const auto& [k, v] : env) {
            // An empty value removes the variable. Tests use this through env(L"") to start the
            // program without its loopback host.
            if (v.empty()) vars.erase(k);
            else vars[k] = v;
        }
        std::wstring block;
        // The null is added as a character; as part of a string literal it would only end the
        // literal and be lost.
        for (const auto& [k, v] : vars) block += k + L"=" + v + L'\0';
        block += L'\0';
        // The handle must be inheritable, as the child receives it as its output and error stream.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE err = CreateFileW(stderr_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdError = err;
        si.hStdOutput = err;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        // The path is quoted because it may contain spaces. The string is not const, since
        // CreateProcessW may write into the command line it is given.
        std::wstring command = L"\"" + exe + L"\" " + args;
        const BOOL ok = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                       block.data(), nullptr, &si, &pi_);
        // The child has its own copy by now, so the test's handle is no longer needed, whether or
        // not the start succeeded.
        CloseHandle(err);
        return ok;
    }

    // Waits for the URL file and takes the port and key from it.
    bool connect(const std::wstring& url_file) {
        // The key comes last in the address, so its marker is what to wait for; a file that merely
        // exists could still be empty.
        if (!wait_until([&] { return read_text(url_file).find("#k=") != std::string::npos; })) return false;
        const std::string url = read_text(url_file);
        port_ = std::atoi(url.substr(url.find("127.0.0.1:") + 10).c_str());
        key_ = url.substr(url.find("#k=") + 3);
        // Checks that both parts were read: atoi gives 0 when no number follows the colon, and a
        // key of any length but 64 was cut short or has something after it.
        return port_ > 0 && key_.size() == 64;
    }

    // Sends one request with the Host header the program expects. `extra` holds whole header
    // lines, each with its own line end; with `with_key` off a test can leave the key out or put a
    // different one in `extra`.
    HttpReply post(const std::string& path, const std::string& body, const std::string& extra = {},
                   bool with_key = true) const {
        std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
        if (with_key) req += "X-Velmoran-Key: " + key_ + "\r\n";
        req += extra + "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return raw_http(port_, req);
    }

    // One command through the bridge's wire form; the reply message parsed.
    json::Value command(const std::string& name, const std::string& args = "{}", const std::string& page = "page-1") {
        // Each command gets the next number as its id, so a reply meant for another command is
        // noticed below.
        const std::string id = std::to_string(++next_id_);
        HttpReply r = post("/ipc", R"({"id":)" + id + R"(,"page":")" + page + R"(","kind":"command","cmd":")" + name +
                                       R"(","args":)" + args + "}");
        // Records the failure and goes on, because the ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(r.status, 200) << r.head;
        auto v = json::parse(r.body);
        EXPECT_TRUE(v.ok()) << r.status << " " << r.head << r.body;
        if (!v.ok()) {
            // A reply the checks can read without crashing the test.
            json::Value failed = json::Value::object();
            failed.add("id", json::Value::from_string(id));
            failed.add("ok", json::Value::from_bool(false));
            failed.add("error", json::Value::from_string("no reply"));
            failed.add("value", json::Value::null());
            return failed;
        }
        EXPECT_TRUE(v.value().find("id") && v.value().find("id")->text == id);
        return v.value();
    }

    // Sends a "window" message with a fixed id, as these calls go one at a time. A reply that is
    // no JSON is reported here and comes back as an empty value.
    json::Value window_call(const std::string& call) {
        HttpReply r = post("/ipc", R"({"id":1,"page":"p","kind":"window","call":")" + call + R"(","args":{}})");
        auto v = json::parse(r.body);
        if (!v.ok()) ADD_FAILURE() << "window call " << call << ": status " << r.status << " " << r.head << r.body;
        return v.ok() ? v.value() : json::Value();
    }

    // The exit code, or -1 when it did not end in time.
    long wait_exit(int seconds = 60) const {
        // With 0 seconds this only asks whether the process has ended, so wait_exit(0) == -1 means
        // it is still running.
        if (WaitForSingleObject(pi_.hProcess, DWORD(seconds) * 1000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return long(code);
    }

    DWORD pid() const { return pi_.dwProcessId; }
    HANDLE handle() const { return pi_.hProcess; }
    int port() const { return port_; }
    const std::string& key() const { return key_; }

private:
    PROCESS_INFORMATION pi_{};
    int port_ = 0;
    std::string key_;
    int next_id_ = 0;
};

// Finds a top-level window of one process, hidden ones included, which matters because the main
// window stays hidden until the page shows it. A null class or title matches any; no match gives
// null.
HWND top_window_of(DWORD pid, const wchar_t* cls, const wchar_t* title) {
    struct Find { DWORD pid; const wchar_t* cls; const wchar_t* title; HWND found; } f{pid, cls, title, nullptr};
    EnumWindows([](HWND w, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        DWORD p = 0;
        GetWindowThreadProcessId(w, &p);
        wchar_t text[256] = {};
        // TRUE goes on to the next window and FALSE ends the enumeration, so the first match is
        // the one returned.
        if (p != f->pid) return TRUE;
        if (f->cls) {
            GetClassNameW(w, text, 256);
            if (std::wstring(text) != f->cls) return TRUE;
        }
        if (f->title) {
            GetWindowTextW(w, text, 256);
            if (std::wstring(text) != f->title) return TRUE;
        }
        f->found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// Counts only text that ends in a newline. A last line still being written is left out, so polling
// a log never sees half a line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        out.push_back(text.substr(start, nl - start));
    }
    return out;
}

// Gives each test folders of its own for the roaming and local data, so no test touches the user's
// settings or sees what another one saved.
class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        appdata_ = dir_ / L"roaming";
        CreateDirectoryW(appdata_.c_str(), nullptr);
        CreateDirectoryW((dir_ / L"local").c_str(), nullptr);
        // The "Velmoran" folder is not made here, so the program can be seen to work without it.
        // Tests that plant a config.json create it first.
        config_ = appdata_ + L"\\Velmoran\\config.json";
    }

    // An empty `url_file` takes the loopback variable out of the child's environment, by the rule
    // in Program::start, and the program then opens through WebView2.
    std::map<std::wstring, std::wstring> env(const std::wstring& url_file) const {
        return {{L"APPDATA", appdata_}, {L"LOCALAPPDATA", dir_ / L"local"},
                {L"VELMORAN_SETTINGS_LOOPBACK", url_file}, {L"VELMORAN_FAKE_DOCK_LOG", dir_ / L"dock.log"}};
    }

    // The settings program with its loopback host; "--settings-only" keeps it from starting a dock.
    void launch(Program& p, const std::wstring& args = L"--settings-only", const std::wstring& exe = {}) {
        // A new number for each launch keeps the files of several launches in one test apart. The
        // address file needs that most, since the program refuses one that already exists.
        const std::wstring url = dir_ / (L"url-" + std::to_wstring(++launches_) + L".txt");
        ASSERT_TRUE(p.start(exe.empty() ? bin_dir() + L"\\velmoran-settings.exe" : exe, args, env(url),
                            dir_ / (L"stderr-" + std::to_wstring(launches_) + L".txt")));
        ASSERT_TRUE(p.connect(url)) << "no loopback address";
    }

    // Asks the page's way for the window to go and expects exit code 0. The error text read on
    // failure is that of the latest launch, so with several programs running it may belong to
    // another.
    void quit(Program& p) {
        json::Value reply = p.window_call("destroy");
        const json::Value* ok = reply.find("ok");
        EXPECT_TRUE(ok && ok->boolean) << "stderr: " << read_text(dir_ / (L"stderr-" + std::to_wstring(launches_) + L".txt"));
        EXPECT_EQ(p.wait_exit(), 0);
    }

    // The fake dock windows, recording into dock-windows.log.
    void start_fake_dock(Program& dock) {
        ASSERT_TRUE(dock.start(test_bin() + L"\\fake_dock.exe", L"\"" + (dir_ / L"dock-windows.log") + L"\"",
                               {}, dir_ / L"fake-dock-stderr.txt"));
        // Waits for "ready", so the dock windows exist before the program has anything to tell
        // them.
        ASSERT_TRUE(wait_until([&] { return read_text(dir_ / L"dock-windows.log").find("ready") != std::string::npos; }));
    }
    // Each line is "main <ms>" or "side <ms>"; only which window heard it matters here.
    std::vector<std::string> dock_log() {
        std::vector<std::string> out = lines(read_text(dir_ / L"dock-windows.log"));
        // "main 1234" becomes "main". A line without a space, such as "ready", stays whole, as
        // find() then gives npos.
        for (std::string& l : out) l = l.substr(0, l.find(' '));
        return out;
    }
    void stop_fake_dock(Program& dock) {
        // Any window of that class is asked to close; if there is none, the exit check below still
        // waits for the process.
        if (HWND w = FindWindowW(L"VelmoranWindow", nullptr)) PostMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(dock.wait_exit(), 0);
    }

    TempDir dir_;
    std::wstring appdata_, config_;
    int launches_ = 0;
};

TEST_F(SettingsProgram, GetConfigWithoutAFileGivesTheDefaults) {
    Program p;
    launch(p);
    json::Value reply = p.command("get_config");
    ASSERT_TRUE(reply.find("ok")->boolean);
    EXPECT_EQ(json::write(*reply.find("value"), json::Layout::Compact).value(), write_config_json(Config::defaults()));
    // Reading must not create the file: the defaults come from the program and not from disk.
    EXPECT_FALSE(test::file_exists(config_));
    quit(p);
}

// Follows one file through a good save, two refused ones and a last good one, then checks the
// whole notification log at the end, where a notice sent by a refused save would show as extra
// lines.
TEST_F(SettingsProgram, SetConfigMergesSavesAndNotifiesBothDocksInOrder) {
    CreateDirectoryW((appdata_ + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, R"({"pinned":["C:\\a.exe"],"recent":["C:\\r.exe"]})");
    Program dock;
    start_fake_dock(dock);
    Program p;
    launch(p);
    json::Value reply = p.command("set_config", R"({"config":{"pinned":["C:\\x.exe"],"recent":[],"iconSize":500,)"
                                                R"("language":"es","magnification":false}})");
    ASSERT_TRUE(reply.find("ok")->boolean) << json::write(reply).value();
    // Three lines are "ready", "main" and "side": the notices arrive in another process, so they
    // have to be waited for.
    ASSERT_TRUE(wait_until([&] { return dock_log().size() >= 3; }));
    auto saved = load_config(config_);
    ASSERT_TRUE(saved.ok() && saved.value());
    // The pins and the recent list stay as the file has them, although the page sent other ones.
    EXPECT_EQ(saved.value()->pinned, AppIdList{"C:\\a.exe"});
    EXPECT_EQ(saved.value()->recent, AppIdList{"C:\\r.exe"});
    // Values out of range are corrected and not refused: the 500 sent is saved as 128, and the
    // language "es" as English.
    EXPECT_EQ(saved.value()->iconSize, 128u);
    EXPECT_EQ(saved.value()->language, Language::En);
    EXPECT_FALSE(saved.value()->magnification);
    // The saved text is the file's own form, and the lock file stays beside it.
    EXPECT_EQ(read_text(config_), config_to_json(*saved.value()).value());
    EXPECT_TRUE(test::file_exists(appdata_ + L"\\Velmoran\\config.lock"));

    // A failing save notifies nobody and leaves the file byte for byte.
    const std::string broken = "{\"pinned\": [\"C:\\\\a.exe\"],, }";
    write_file(config_, broken);
    reply = p.command("set_config", R"({"config":{}})");
    EXPECT_FALSE(reply.find("ok")->boolean);
    EXPECT_EQ(reply.find("error")->text, "`" + wide_to_utf8(config_) + "` is not a valid configuration");
    // Compares the bytes, so a program that "repaired" the file by writing defaults over it would
    // fail here.
    EXPECT_EQ(read_text(config_), broken);
    reply = p.command("move_app", R"({"id":"C:\\b.exe","side":true})");
    EXPECT_EQ(reply.find("error")->text, "`" + wide_to_utf8(config_) + "` is not a valid configuration");
    // Repaired, the next change notifies once more.
    DeleteFileW(config_.c_str());
    // With the broken file gone the program starts from the defaults, so the same command that
    // just failed now succeeds.
    ASSERT_TRUE(p.command("move_app", R"({"id":"C:\\b.exe","side":true})").find("ok")->boolean);
    ASSERT_TRUE(wait_until([&] { return dock_log().size() >= 5; }));
    // Five lines for two successful changes; the two failures between them add nothing.
    EXPECT_EQ(dock_log(), (std::vector<std::string>{"ready", "main", "side", "main", "side"}));
    quit(p);
    stop_fake_dock(dock);
}

// Only what the page changed since its get_config may reach the file. The size it set to 64 is
// saved, while autoHide, unchanged in its stale copy, must not undo the true written in between.
TEST_F(SettingsProgram, ChangesTheDockMadeMeanwhileSurviveAPageSave) {
    Program p;
    launch(p);
    json::Value page = *p.command("get_config", "{}", "page-A").find("value");
    // The folder has to be made here, because get_config alone writes nothing.
    CreateDirectoryW((appdata_ + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, R"({"autoHide":true})");  // the dock's menu turned auto-hide on
    page.find("iconSize")->text = "64";           // the page, on its stale copy, changed the size
    ASSERT_TRUE(p.command("set_config", R"({"config":)" + json::write(page, json::Layout::Compact).value() + "}", "page-A")
                    .find("ok")->boolean);
    auto saved = load_config(config_);
    ASSERT_TRUE(saved.ok() && saved.value());
    EXPECT_TRUE(saved.value()->autoHide);
    EXPECT_EQ(saved.value()->iconSize, 64u);
    quit(p);
}

// The program must read config.json only after it holds the lock. Had it read before, it would
// save the one pin it saw and lose b.exe, which the lock's holder added meanwhile.
TEST_F(SettingsProgram, SetConfigWaitsForTheLockAndKeepsWhatTheLockHolderSaved) {
    CreateDirectoryW((appdata_ + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, R"({"pinned":["C:\\a.exe"]})");
    Program p;
    launch(p);
    std::atomic<bool> replied{false};
    json::Value reply;
    {
        auto lock = lock_config_at(config_);  // as the dock holds it while it saves its pins
        ASSERT_TRUE(lock.ok());
        // The command blocks until its reply comes, and the reply waits for the lock held here, so
        // it needs a thread of its own.
        std::thread page([&] {
            reply = p.command("set_config", R"({"config":{"iconSize":40}})");
            replied = true;
        });
        Sleep(1500);  // room for the request to reach the lock; the checks hold however long it takes
        write_file(config_, R"({"pinned":["C:\\a.exe","C:\\b.exe"]})");
        // EXPECT and not ASSERT: leaving the test here would destroy a thread that was not joined,
        // which ends the whole test process.
        EXPECT_FALSE(replied) << "set_config answered while the lock was held";
        // Released before the join. The other way round, the join would wait for a reply that
        // waits for this lock.
        lock.value().release();
        page.join();
    }
    ASSERT_TRUE(reply.find("ok")->boolean) << json::write(reply).value();
    auto saved = load_config(config_);
    ASSERT_TRUE(saved.ok() && saved.value());
    // Both pins come from the file as the lock's holder left it, and the 40 from the page's
    // request.
    EXPECT_EQ(saved.value()->pinned, (AppIdList{"C:\\a.exe", "C:\\b.exe"}));
    EXPECT_EQ(saved.value()->iconSize, 40u);
    quit(p);
}

TEST_F(SettingsProgram, MoveAppRefusesStartExplorerAndTheEmptyId) {
    Program p;
    launch(p);
    // The usual folder is the fallback if the variable is not set. The program's name is given as
    // "Explorer.EXE" below, to show that case makes no difference.
    wchar_t windir[MAX_PATH] = L"C:\\windows";
    GetEnvironmentVariableW(L"WINDIR", windir, MAX_PATH);
    // The JSON writer adds the quotes and escapes the backslashes, so the path can go straight
    // into the command text.
    json::Writer w(json::Layout::Compact);
    w.string(wide_to_utf8(windir) + "\\Explorer.EXE");
    const std::string explorer = w.finish().value();
    for (const std::string& id : {std::string("\"velmoran:start\""), std::string("\"\""), explorer}) {
        json::Value reply = p.command("move_app", R"({"id":)" + id + R"(,"side":true})");
        EXPECT_FALSE(reply.find("ok")->boolean) << id;
        EXPECT_EQ(reply.find("error")->text, "This app always stays in the main dock.") << id;
    }
    // A refused move must not even create config.json.
    EXPECT_FALSE(test::file_exists(config_));
    // Command names are compared with their case: "Get_Config" is unknown although "get_config"
    // exists.
    json::Value unknown = p.command("Get_Config");
    EXPECT_EQ(unknown.find("error")->text, "command Get_Config not found");
    quit(p);
}

// Goes through the checks a request must pass: Host, key, Origin, then the size and form of its
// body. A refused command leaves no config.json, as the check near the end shows.
TEST_F(SettingsProgram, RequestsWithoutTheKeyOrFromAnotherSiteAreRefused) {
    Program p;
    launch(p);
    const std::string body = R"({"id":1,"page":"p","kind":"command","cmd":"get_config","args":{}})";
    const std::string host = "127.0.0.1:" + std::to_string(p.port());
    EXPECT_EQ(p.post("/ipc", body, "", false).status, 403);
    EXPECT_EQ(p.post("/ipc", body, "X-Velmoran-Key: " + std::string(64, '0') + "\r\n", false).status, 403);
    // The right key without its last character: a matching beginning is not enough.
    EXPECT_EQ(p.post("/ipc", body, "X-Velmoran-Key: " + p.key().substr(0, 63) + "\r\n", false).status, 403);
    // These requests carry the right key. A foreign Origin is still refused, the host's own is
    // accepted, and one without any Origin passes, as the other tests' requests do.
    EXPECT_EQ(p.post("/ipc", body, "Origin: http://evil.example\r\n").status, 403);
    EXPECT_EQ(p.post("/ipc", body, "Origin: http://" + host + "\r\n").status, 200);
    EXPECT_EQ(p.post("/events", "{}", "", false).status, 403);
    // A foreign Host (a rebound name) gets nothing, not even the page.
    for (const std::string& foreign : {std::string("evil.example"), std::string("localhost:") + std::to_string(p.port()),
                                       std::string("127.0.0.1")}) {
        const std::string req = "GET / HTTP/1.1\r\nHost: " + foreign + "\r\n\r\n";
        EXPECT_EQ(raw_http(p.port(), req).status, 421) << foreign;
        const std::string ipc = "POST /ipc HTTP/1.1\r\nHost: " + foreign + "\r\nX-Velmoran-Key: " + p.key() +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // The right key does not help when the Host is foreign.
        EXPECT_EQ(raw_http(p.port(), ipc).status, 421) << foreign;
    }
    // The page itself is served with its policy and without any CORS header.
    HttpReply page = raw_http(p.port(), "GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
    EXPECT_EQ(page.head.find("Access-Control"), std::string::npos);
    // Oversized and chunked bodies are refused before they are read.
    const std::string big = "POST /ipc HTTP/1.1\r\nHost: " + host + "\r\nX-Velmoran-Key: " + p.key() +
                            "\r\nContent-Length: 33554433\r\n\r\n{}";
    // The declared length is 32 MB plus one byte (32 * 1024 * 1024 = 33554432), but only two bytes
    // follow. A 413 therefore shows that the program judged by the header.
    EXPECT_EQ(raw_http(p.port(), big).status, 413);
    const std::string chunked = "POST /ipc HTTP/1.1\r\nHost: " + host + "\r\nX-Velmoran-Key: " + p.key() +
                                "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n";
    EXPECT_EQ(raw_http(p.port(), chunked).status, 411);
    // Too deep arguments are an argument error answered by id.
    std::string deep;
    // Seventy nested arrays are well-formed JSON but too deep for the parser. The id must still be
    // found, so the page can match the error to its call.
    for (int i = 0; i < 70; ++i) deep += "[";
    for (int i = 0; i < 70; ++i) deep += "]";
    HttpReply r = p.post("/ipc", R"({"id":42,"page":"p","kind":"command","cmd":"set_config","args":{"config":)" + deep + "}}");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find(R"("id":42,"ok":false)"), std::string::npos) << r.body;
    EXPECT_FALSE(test::file_exists(config_));
    // The key never reaches the program's output.
    quit(p);
    // Read after quit(), so the output is complete. This test launches once, hence number 1.
    EXPECT_EQ(read_text(dir_ / L"stderr-1.txt").find(p.key()), std::string::npos);
}

// A connected socket to the host, or INVALID_SOCKET.
SOCKET open_connection(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(u_short(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Peers that connect and send nothing never keep the page from being answered.
TEST_F(SettingsProgram, IdleConnectionsNeverStarveThePage) {
    Program p;
    launch(p);
    const std::string get = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p.port()) + "\r\n\r\n";
    std::vector<SOCKET> idle;
    // Each connection stays open in the list, so the host has 80 silent peers at once when the
    // real request comes.
    for (int i = 0; i < 80; ++i) {
        SOCKET s = open_connection(p.port());
        ASSERT_NE(s, INVALID_SOCKET);
        idle.push_back(s);
    }
    // With every slot held by a silent peer, a new request still gets the page at once.
    EXPECT_EQ(raw_http(p.port(), get).status, 200);
    // Alone, a silent peer is let go after a few seconds: the host closes its side.
    for (SOCKET s : idle) closesocket(s);
    SOCKET first = open_connection(p.port());
    ASSERT_NE(first, INVALID_SOCKET);
    const DWORD slice_ms = 500;
    // Lets recv return every half second, so the wait below can check its time limit. Without it a
    // host that never closed would block the test for good.
    setsockopt(first, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&slice_ms), sizeof slice_ms);
    EXPECT_TRUE(wait_until([&] {
        char byte;
        const int n = recv(first, &byte, 1, 0);
        // Zero means the host closed its side, and an error other than the timeout, such as a
        // reset, counts as let go too. A timeout means the connection is still held.
        return n == 0 || (n < 0 && WSAGetLastError() != WSAETIMEDOUT);
    }, std::chrono::seconds(30)));
    closesocket(first);
    EXPECT_EQ(p.command("get_config").find("ok")->boolean, true);
    quit(p);
}

// Malformed and broken requests, some at the same time, never end the program: it still
// answers the page and a command afterwards and ends only when told to.
TEST_F(SettingsProgram, MalformedRequestsNeverEndTheProgram) {
    Program p;
    launch(p);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(p.port()) + "\r\n";
    const std::string key = "X-Velmoran-Key: " + p.key() + "\r\n";
    const std::string body = R"({"id":7,"page":"p","kind":"command","cmd":"get_config","args":{}})";
    // Builds one request of the given kind, 0 to 11. Each client passes its own generator with a
    // fixed seed, so its requests are the same in each run and no state is shared between the
    // threads.
    auto request = [&](std::mt19937& rng, int kind) -> std::string {
        std::string garbage(std::uniform_int_distribution<int>(1, 3000)(rng), '\0');
        for (char& c : garbage) c = char(rng());
        switch (kind) {
            case 0: return "GET /index.ht";  // cut short
            case 1: return "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(40000, 'a') + "\r\n\r\n";
            // Announces far more than it sends, so the host is left waiting for a body that never
            // comes.
            case 2: return "POST /ipc HTTP/1.1\r\n" + host + key + "Content-Length: 999999\r\n\r\n" + body;
            // Announces less than it sends: the host gets only the first three bytes as the body,
            // which are no complete JSON.
            case 3: return "POST /ipc HTTP/1.1\r\n" + host + key + "Content-Length: 3\r\n\r\n" + body;
            case 4: return "POST /ipc HTTP/1.1\r\n" + host + key + "Content-Length: -1\r\n\r\n" + body;
            case 5: return garbage;
            // The length and the key are right here, so the random bytes get past the header
            // checks and reach the JSON parser.
            case 6: return "POST /ipc HTTP/1.1\r\n" + host + key + "Content-Length: " + std::to_string(garbage.size()) +
                           "\r\n\r\n" + garbage;
            // The random bytes may contain spaces and line ends, so they can break the request
            // line anywhere.
            case 7: return "GET " + garbage + " HTTP/1.1\r\n" + host + "\r\n";
            case 8: return "\r\n\r\n";
            case 9: return "GET / HTTP/1.1\r\n" + host + ":\r\n \r\n\r\n";
            case 10: return "GET /index.html HTTP/1.1\r\n" + host + "\r\n";  // the whole page, then gone
            default: return "POST /events HTTP/1.1\r\n" + host + key + "Content-Length: 2\r\n\r\n{";
        }
    };
    auto client = [&](unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 120; ++i) {
            const std::string req = request(rng, int(rng() % 12));
            SOCKET s = open_connection(p.port());
            // A connection that fails is skipped, as the test is about the program surviving and
            // not about each client getting in.
            if (s == INVALID_SOCKET) continue;
            // Sent whole or in pieces, and the connection closed, half-closed or reset.
            std::string_view out = req;
            // One request in three is cut to a random beginning, from nothing at all up to the
            // whole text.
            if (rng() % 3 == 0) out = out.substr(0, rng() % (out.size() + 1));
            while (!out.empty()) {
                const int piece = int(std::min<size_t>(out.size(), 1 + rng() % 700));
                // The host may have refused and closed already, so a failed send is expected here
                // and only ends the sending.
                if (send(s, out.data(), piece, 0) <= 0) break;
                out.remove_prefix(size_t(piece));
            }
            switch (rng() % 3) {
                case 0: {
                    // Lingering for zero seconds makes closesocket reset the connection instead of
                    // closing it in the normal way.
                    linger reset{1, 0};
                    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
                    break;
                }
                case 1: {
                    // Half-closed: the host sees the end of the request, and its reply is read and
                    // thrown away until it closes.
                    shutdown(s, SD_SEND);
                    char buf[4096];
                    while (recv(s, buf, sizeof buf, 0) > 0) {
                    }
                    break;
                }
                // Closed below without reading, so the host may be writing its reply to a peer
                // that is gone.
                default: break;
            }
            closesocket(s);
        }
    };
    std::vector<std::thread> clients;
    for (unsigned seed = 1; seed <= 4; ++seed) clients.emplace_back(client, seed);
    for (auto& c : clients) c.join();

    // Still running after all clients are done; if it ended, its error output is shown.
    EXPECT_EQ(p.wait_exit(0), -1) << read_text(dir_ / L"stderr-1.txt");
    HttpReply page = raw_http(p.port(), "GET /index.html HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_EQ(page.status, 200);
    json::Value reply = p.command("get_config");
    EXPECT_TRUE(reply.find("ok") && reply.find("ok")->boolean);
    quit(p);
}

TEST_F(SettingsProgram, TheCloseRequestGoesToThePageThatListens) {
    Program p;
    launch(p);
    // From here on a close request is an event for the page to decide on and no longer ends the
    // program.
    ASSERT_TRUE(p.post("/ipc", R"({"id":1,"page":"p","kind":"listen","event":"close-requested"})").status == 200);
    HWND main = nullptr;
    // The window may appear later than the address file that launch() waits for, so it is polled
    // for.
    ASSERT_TRUE(wait_until([&] { return (main = top_window_of(p.pid(), L"app.velmoran.settings.main", nullptr)) != nullptr; }));
    EXPECT_FALSE(IsWindowVisible(main));  // the page shows it
    PostMessageW(main, WM_CLOSE, 0, 0);
    // Each long poll may end empty on a slow machine; poll until the event comes.
    std::string events;
    EXPECT_TRUE(wait_until([&] {
        const std::string body = p.post("/events", "{}").body;
        // "[]" is a poll that ended without an event. Anything else is kept, and the check below
        // wants exactly one event in it.
        if (body != "[]") events = body;
        return !events.empty();
    }));
    EXPECT_EQ(events, R"([{"event":"close-requested"}])");
    EXPECT_EQ(p.wait_exit(0), -1);  // held back: still running
    // The page's own "destroy" still ends the program although a plain close is held back.
    quit(p);
}

// The counterpart of the test above: no page listens here, so the WM_CLOSE at the end closes the
// window and ends the program with 0.
TEST_F(SettingsProgram, WindowCallsAndTheSystemCloseWithoutAListener) {
    Program p;
    launch(p);
    HWND main = nullptr;
    ASSERT_TRUE(wait_until([&] { return (main = top_window_of(p.pid(), L"app.velmoran.settings.main", nullptr)) != nullptr; }));
    wchar_t title[64] = {};
    GetWindowTextW(main, title, 64);
    EXPECT_STREQ(title, L"Velmoran");
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_TRUE(p.window_call("show").find("ok")->boolean);
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_TRUE(p.window_call("toggle_maximize").find("ok")->boolean);
    EXPECT_TRUE(wait_until([&] { return IsZoomed(main) != FALSE; }));
    EXPECT_EQ(p.window_call("app_version").find("value")->text, "1.1.0");
    // These calls are refused by name, although the window exists and could carry some of them
    // out.
    for (const char* refused : {"set_size", "set_position", "hide", "create_window"}) {
        json::Value r = p.window_call(refused);
        EXPECT_FALSE(r.find("ok")->boolean) << refused;
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.wait_exit(), 0);
}

// Any program on the desktop can post to our windows: what it posts is no pointer and no order.
TEST_F(SettingsProgram, MessagesPostedByOtherProgramsRunNothing) {
    Program p;
    launch(p);
    HWND main = nullptr;
    ASSERT_TRUE(wait_until([&] { return (main = top_window_of(p.pid(), L"app.velmoran.settings.main", nullptr)) != nullptr; }));
    // This is a message-only window, which EnumWindows does not list, so top_window_of cannot find
    // it and the search goes under HWND_MESSAGE.
    HWND instance = FindWindowExW(HWND_MESSAGE, nullptr, L"app.velmoran.settings.instance", nullptr);
    ASSERT_NE(instance, nullptr);
    for (UINT msg = WM_APP; msg <= WM_APP + 4; ++msg) {
        // The LPARAM is a made-up number. Code that took it for a pointer to work or data would
        // most likely crash, and the checks below would find the program gone.
        PostMessageW(instance, msg, 1, LPARAM(0x5a5a5a50));
        PostMessageW(main, msg == WM_APP + 2 ? WM_APP + 3 : msg, 1, LPARAM(0x5a5a5a50));
    }
    // The command's own work is queued behind those messages on the same thread.
    json::Value reply = p.command("get_config");
    EXPECT_TRUE(reply.find("ok")->boolean);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(p.wait_exit(0), -1);
    quit(p);
}

// The second start finds the first one running, has it show its window and ends with 0. That it
// wrote no address file shows it never opened a host of its own.
TEST_F(SettingsProgram, ASecondStartHandsOverAndEnds) {
    Program first;
    launch(first);
    HWND main = nullptr;
    ASSERT_TRUE(wait_until([&] { return (main = top_window_of(first.pid(), L"app.velmoran.settings.main", nullptr)) != nullptr; }));
    EXPECT_FALSE(IsWindowVisible(main));
    Program second;
    const std::wstring url = dir_ / L"url-second.txt";
    ASSERT_TRUE(second.start(bin_dir() + L"\\velmoran-settings.exe", L"--settings-only --whatever", env(url),
                             dir_ / L"stderr-second.txt"));
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_FALSE(test::file_exists(url));
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(main) != FALSE; }));
    quit(first);
}

TEST_F(SettingsProgram, StartsTheDockBesideItOnlyWithoutSettingsOnly) {
    // The program looks for the dock beside its own file, so a copy in a separate folder lets the
    // test decide whether a dock is there and which one.
    const std::wstring app = dir_ / L"app";
    CreateDirectoryW(app.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((bin_dir() + L"\\velmoran-settings.exe").c_str(), (app + L"\\velmoran-settings.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((test_bin() + L"\\settings_fake_velmoran.exe").c_str(), (app + L"\\velmoran.exe").c_str(), FALSE));
    // The same path as VELMORAN_FAKE_DOCK_LOG in env(); the fake dock writes "started" there when
    // it is run.
    const std::wstring log = dir_ / L"dock.log";
    // The switch counts wherever it stands among the arguments.
    for (const std::wstring& args : {std::wstring(L"--settings-only"), std::wstring(L"-x --settings-only")}) {
        Program p;
        launch(p, args, app + L"\\velmoran-settings.exe");
        quit(p);
    }
    EXPECT_FALSE(test::file_exists(log));
    // Only the exact spelling counts: another case, a value after "=" or a single dash leave the
    // dock start on.
    for (const std::wstring& args : {std::wstring(L""), std::wstring(L"--Settings-Only --settings-only=1 -settings-only")}) {
        SCOPED_TRACE(wide_to_utf8(args));
        DeleteFileW(log.c_str());
        Program p;
        launch(p, args, app + L"\\velmoran-settings.exe");
        ASSERT_TRUE(wait_until([&] { return read_text(log) == "started\n"; }));
        quit(p);
        // Read again after the program ended, since a second start would have added another line
        // by then.
        EXPECT_EQ(read_text(log), "started\n");
    }
    // A running dock window means nothing is started.
    Program dock;
    start_fake_dock(dock);
    // Removes the line left by the loop above, so that a file at the end could only come from a
    // new start.
    DeleteFileW(log.c_str());
    {
        Program p;
        launch(p, L"", app + L"\\velmoran-settings.exe");
        quit(p);
    }
    EXPECT_FALSE(test::file_exists(log));
    stop_fake_dock(dock);
    // Without a dock beside it, the failure is reported and the window still opens.
    DeleteFileW((app + L"\\velmoran.exe").c_str());
    // launch() and quit() both have to succeed here, which shows that a dock that cannot be
    // started does not stop the settings program.
    Program p;
    launch(p, L"", app + L"\\velmoran-settings.exe");
    quit(p);
    EXPECT_NE(read_text(dir_ / (L"stderr-" + std::to_wstring(launches_) + L".txt"))
                  .find("velmoran-settings: no se pudo abrir el dock: "), std::string::npos);
}

// The program must create the address file itself. If the file is already there it ends with 101
// and does not write its port and key into it.
TEST_F(SettingsProgram, AnAddressFileThatExistsIsNeverReused) {
    const std::wstring url = dir_ / L"planted.txt";
    write_file(url, "http://127.0.0.1:1/index.html#k=planted");
    Program p;
    ASSERT_TRUE(p.start(bin_dir() + L"\\velmoran-settings.exe", L"--settings-only", env(url), dir_ / L"stderr-planted.txt"));
    EXPECT_EQ(p.wait_exit(), 101);
    EXPECT_EQ(read_text(url), "http://127.0.0.1:1/index.html#k=planted");
}

TEST(SettingsProgramFile, CarriesItsIconsVersionAndManifest) {
    const std::wstring exe = bin_dir() + L"\\velmoran-settings.exe";
    // Loaded as data only, so nothing in the program runs and just its resources can be read.
    HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(m);
    HRSRC group = FindResourceW(m, MAKEINTRESOURCEW(32512), RT_GROUP_ICON);
    ASSERT_TRUE(group);
    const auto* dir = static_cast<const WORD*>(LockResource(LoadResource(m, group)));
    ASSERT_TRUE(dir);
    // An icon group begins with three words: a reserved one, the type and the number of images.
    // The third is checked here.
    EXPECT_EQ(dir[2], 10);  // sixteen to 256 pixels
    // Windows looks for a program's manifest under number 1.
    EXPECT_TRUE(FindResourceW(m, MAKEINTRESOURCEW(1), RT_MANIFEST));
    FreeLibrary(m);
    DWORD ignored = 0;
    // Asks for the size first; 0 means the file has no version information, and the check below
    // catches the empty buffer.
    std::vector<char> info(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, DWORD(info.size()), info.data()));
    for (const wchar_t* key : {L"ProductVersion", L"FileVersion"}) {
        // VerQueryValueW returns a pointer into `info`, so the buffer must live as long as the
        // text is used.
        wchar_t* value = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), (std::wstring(L"\\StringFileInfo\\040904B0\\") + key).c_str(),
                                   reinterpret_cast<void**>(&value), &len));
        EXPECT_STREQ(value, L"1.1.0");
    }
}

TEST_F(SettingsProgram, WithoutWebView2TheDialogShowsAndTheProgramEnds101) {
    Program p;
    // Leaves out the loopback variable, so the program looks for the WebView2 Runtime. No test
    // runtime is installed here, so it finds none.
    auto vars = env(L"");
    const std::wstring err = dir_ / L"stderr-webview.txt";
    ASSERT_TRUE(p.start(bin_dir() + L"\\velmoran-settings.exe", L"--settings-only", vars, err));
    HWND dialog = nullptr;
    ASSERT_TRUE(wait_until([&] {
        // Searched by title alone, as the class depends on which kind of dialog was shown.
        dialog = top_window_of(p.pid(), nullptr, L"Error");
        return dialog && IsWindowVisible(dialog);
    }));
    // The dialog waits for the user: still shown, and the program still running, a while later.
    EXPECT_EQ(p.wait_exit(4), -1);
    EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog));
    // Press OK: the task dialog's own message, else the button's command.
    SendMessageW(dialog, TDM_CLICK_BUTTON_MSG, IDOK, 0);
    // A plain message box does not know the task dialog's message, so if the program still runs
    // five seconds later, its OK button is pressed by command.
    if (p.wait_exit(5) == -1 && IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(p.wait_exit(), 101);
    EXPECT_NE(read_text(err).find("Failed to setup app: Could not find the WebView2 Runtime."), std::string::npos)
        << read_text(err);
}


// The lines in `want` appear in `log` in this order.
bool in_order(const std::string& log, const std::vector<std::string>& want) {
    size_t at = 0;
    for (const std::string& line : want) {
        at = log.find(line + "\n", at);
        if (at == std::string::npos) {
            ADD_FAILURE() << "missing or out of order: " << line;
            return false;
        }
        // Steps over the line's text but not its newline, so the next line may follow directly.
        // Other lines may stand between two wanted ones, but none may come earlier than the one
        // before it.
        at += line.size();
    }
    return true;
}

// Runs the program with no loopback host, so its window has to open through the fake runtime,
// which logs to `log_`.
class SettingsWithRuntime : public SettingsProgram {
protected:
    std::map<std::wstring, std::wstring> runtime_env() const {
        auto vars = env(L"");
        vars[L"VELMORAN_FAKE_WEBVIEW2_LOG"] = log_;
        return vars;
    }
    // Starts the program and waits for its window "main" to be shown by the page.
    HWND start_until_shown(Program& p, const std::wstring& exe) {
        // Gives null both when the program does not start and when its window is not shown in
        // time.
        if (!p.start(exe, L"--settings-only", runtime_env(), err_)) return nullptr;
        HWND main = nullptr;
        wait_until([&] {
            main = top_window_of(p.pid(), L"app.velmoran.settings.main", nullptr);
            return main && IsWindowVisible(main);
        });
        // Asked once more, because the wait may have run out with the window missing or still
        // hidden.
        return main && IsWindowVisible(main) ? main : nullptr;
    }
    // Both paths can be made from dir_ here, since the base class's members are constructed before
    // this class's own.
    const std::wstring log_ = dir_ / L"runtime.log";
    const std::wstring err_ = dir_ / L"stderr-runtime.txt";
};

TEST_F(SettingsWithRuntime, AnInstalledRuntimeIsFoundAndTheWindowOpensThroughIt) {
    // Installed per machine and removed from the registry when the test ends, so the tests that
    // need no runtime do not find this one.
    test::FakeWebView2Install install(test::FakeWebView2Install::Scope::Machine, dir_ / L"EdgeWebView\\Application",
                                      L"121.0.2277.83");
    ASSERT_TRUE(install.ok());
    Program p;
    HWND main = start_until_shown(p, bin_dir() + L"\\velmoran-settings.exe");
    ASSERT_TRUE(main) << read_text(err_) << read_text(log_);
    // The fake logs "loaded" before it asks for the window to be shown, so with the window visible
    // all the lines wanted below are written already. The reply may come later and is waited for
    // separately.
    const std::string log = read_text(log_);
    // The order matters as much as the lines: settings, script and filter must be in place before
    // the page is asked for, or the first load would go without them.
    EXPECT_TRUE(in_order(log, {
        "client " + wide_to_utf8(install.client()),
        "create check=1 type=0 data=" + wide_to_utf8(dir_ / L"local") + "\\Velmoran\\WebView2 options=null handler=given",
        "controller parent=window",
        "setting scripts=1",
        "setting messages=1",
        "setting host-objects=0",
        "setting zoom=0",
        "init-script given",
        "filter https://velmoran.settings/*",
        "controller visible=1",
        "navigate https://velmoran.settings/index.html",
        "loaded https://velmoran.settings/index.html status=200",
    })) << log;
    // The page's call was answered through the web view.
    ASSERT_TRUE(wait_until([&] { return read_text(log_).find("reply {\"id\":1,\"ok\":true") != std::string::npos; }))
        << read_text(log_);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.wait_exit(), 0);
}

// A runtime is installed as well, so the loader beside the program wins by choice and not for lack
// of another way.
TEST_F(SettingsWithRuntime, ALoaderBesideTheProgramComesFirst) {
    test::FakeWebView2Install install(test::FakeWebView2Install::Scope::User, dir_ / L"EdgeWebView\\Application",
                                      L"121.0.2277.83");
    ASSERT_TRUE(install.ok());
    const std::wstring app = dir_ / L"app";
    CreateDirectoryW(app.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((bin_dir() + L"\\velmoran-settings.exe").c_str(), (app + L"\\velmoran-settings.exe").c_str(), FALSE));
    // The same test library under the loader's name; it exports the loader's functions too.
    ASSERT_TRUE(CopyFileW(test::fake_webview2_library().c_str(), (app + L"\\WebView2Loader.dll").c_str(), FALSE));
    Program p;
    HWND main = start_until_shown(p, app + L"\\velmoran-settings.exe");
    ASSERT_TRUE(main) << read_text(err_) << read_text(log_);
    const std::string log = read_text(log_);
    EXPECT_TRUE(in_order(log, {
        "loader " + wide_to_utf8(app) + "\\WebView2Loader.dll",
        "loader create browser=(null) data=" + wide_to_utf8(dir_ / L"local") +
            "\\Velmoran\\WebView2 options=null handler=given",
        "loaded https://velmoran.settings/index.html status=200",
    })) << log;
    // Only the client's entry point logs "create check=", so its absence shows that the program
    // did not also go the direct way.
    EXPECT_EQ(log.find("create check="), std::string::npos) << log;
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.wait_exit(), 0);
}


// ---- the app lists, the user's icons and notification access ----

std::string png_base64(uint32_t w, uint32_t h) {
    // Every byte is 0xC0, so the picture is one even, partly transparent colour at 4 bytes a
    // pixel. A failed encoding gives an empty string.
    BgraBitmap picture{std::vector<uint8_t>(size_t(w) * h * 4, 0xC0), w, h};
    auto png = encode_png_bgra(picture);
    return png.ok() ? base64_encode(png.value()) : std::string();
}

// Names of the files directly in the folder, without its subfolders. A folder that does not exist
// gives an empty list, just like an empty one.
std::vector<std::wstring> files_in(const std::wstring& folder) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

// The icon path config.json records for an id. A broken or absent file and an id without an entry
// all give an empty string.
std::string override_of(const std::wstring& config, const std::string& id) {
    auto c = load_config(config);
    if (!c.ok() || !c.value()) return {};
    auto it = c.value()->iconOverrides.find(id);
    return it == c.value()->iconOverrides.end() ? std::string() : it->second;
}

// Follows the icon folder and config.json together: each icon set writes a new file, then names it
// in config.json, and the file it replaces goes only if it lies in the icons folder.
TEST_F(SettingsProgram, SetAndResetAppIconKeepOneFileAndTellBothDocks) {
    const std::wstring icons = appdata_ + L"\\Velmoran\\icons";
    const std::string id = "C:\\Windows\\System32\\cmd.exe";
    Program dock;
    start_fake_dock(dock);
    Program p;
    launch(p);
    const std::string args = R"({"id":"C:\\Windows\\System32\\cmd.exe","data":")" + png_base64(48, 48) + "\"}";

    json::Value reply = p.command("set_app_icon", args);
    ASSERT_TRUE(reply.find("ok")->boolean) << json::write(reply).value();
    const json::Value& entry = *reply.find("value");
    EXPECT_EQ(entry.find("id")->text, id);
    EXPECT_TRUE(entry.find("custom")->boolean);
    EXPECT_EQ(entry.find("icon")->text.rfind("data:image/png;base64,", 0), 0u);
    const std::vector<std::wstring> first = files_in(icons);
    ASSERT_EQ(first.size(), 1u);
    // Only the first 17 characters can be compared, as the rest of the name depends on the time,
    // given as 0 here.
    EXPECT_EQ(wide_to_utf8(first[0]).substr(0, 17), icon_file_name(id, 0, IconKind::Png).substr(0, 17));
    EXPECT_EQ(override_of(config_, id), wide_to_utf8(icons + L"\\" + first[0]));
    ASSERT_TRUE(wait_until([&] { return dock_log().size() >= 3; }));
    EXPECT_EQ(dock_log(), (std::vector<std::string>{"ready", "main", "side"}));

    // A second icon replaces the first, whose file goes.
    Sleep(2);  // a later millisecond, so the two names differ
    ASSERT_TRUE(p.command("set_app_icon", args).find("ok")->boolean);
    const std::vector<std::wstring> second = files_in(icons);
    // Still one file: the second icon was added and the first one's file removed.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(override_of(config_, id), wide_to_utf8(icons + L"\\" + second[0]));

    // An entry naming a file outside the folder is replaced and removed, the file never deleted.
    const std::wstring outside = dir_ / L"mine.png";
    write_file(outside, "kept");
    auto c = load_config(config_);
    ASSERT_TRUE(c.ok() && c.value());
    // A copy from before the next command. It is saved again further down, which puts the outside
    // path back and drops the entry the command made.
    Config edited = *c.value();
    edited.iconOverrides["c:\\other.exe"] = wide_to_utf8(outside);
    ASSERT_TRUE(save_config(config_, edited).ok());
    ASSERT_TRUE(p.command("set_app_icon", R"({"id":"c:\\other.exe","data":")" + png_base64(16, 16) + "\"}").find("ok")->boolean);
    EXPECT_TRUE(test::file_exists(outside));
    edited.iconOverrides = {{id, override_of(config_, id)}, {"c:\\other.exe", wide_to_utf8(outside)}};
    ASSERT_TRUE(save_config(config_, edited).ok());
    ASSERT_TRUE(p.command("reset_app_icon", R"({"id":"c:\\other.exe"})").find("ok")->boolean);
    EXPECT_TRUE(test::file_exists(outside));

    // Reset rewrites config.json, deletes the copy and replies the entry without its icon.
    reply = p.command("reset_app_icon", R"({"id":"C:\\Windows\\System32\\cmd.exe"})");
    // The reply describes the app as it is after the reset, which spares the page a second
    // request.
    ASSERT_TRUE(reply.find("ok")->boolean);
    EXPECT_FALSE(reply.find("value")->find("custom")->boolean);
    EXPECT_EQ(override_of(config_, id), "");
    EXPECT_EQ(files_in(icons).size(), 1u);  // the one written for c:\other.exe, whose entry was replaced by hand
    // Also without an entry: the file is written again and both docks hear of it.
    DeleteFileW(config_.c_str());
    // Counts from what is already in the log, so the check below sees only the notices of this one
    // command.
    const size_t told = dock_log().size();
    reply = p.command("reset_app_icon", R"({"id":"c:\\nothing.exe"})");
    ASSERT_TRUE(reply.find("ok")->boolean);
    EXPECT_FALSE(reply.find("value")->find("custom")->boolean);
    EXPECT_TRUE(test::file_exists(config_));
    EXPECT_TRUE(wait_until([&] { return dock_log().size() >= told + 2; }));
    quit(p);
    stop_fake_dock(dock);
}

// Each bad picture must be refused with its own text before anything is written: after the loop
// there is no config.json and no icon file.
TEST_F(SettingsProgram, SetAppIconFailuresAndWhatTheyLeave) {
    const std::wstring icons = appdata_ + L"\\Velmoran\\icons";
    Program p;
    launch(p);
    const std::string jpeg = base64_encode(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1});
    // An ICNS header alone: the four letters and a length of 8, which is just the header itself,
    // so it holds no images.
    const std::string icns_empty = base64_encode(std::vector<uint8_t>{'i', 'c', 'n', 's', 0, 0, 0, 8});
    // 16 MB is 16777216 bytes. Exactly that many pass the size check and fail on the format; one
    // more fails on the size.
    std::string at_limit = base64_encode(std::vector<uint8_t>(16777216, 'x'));
    std::string over_limit = base64_encode(std::vector<uint8_t>(16777217, 'x'));
    struct Case { std::string data; std::string want; };
    const Case cases[] = {
        {"data:image/png;base64," + png_base64(8, 8), "The file could not be read."},
        {"QUJDR", "The file could not be read."},
        {"", "unsupported image format (use PNG or ICNS)"},
        {jpeg, "unsupported image format (use PNG or ICNS)"},
        {at_limit, "unsupported image format (use PNG or ICNS)"},  // passes the size check
        {over_limit, "the file is too large (the limit is 16 MB)"},
        {png_base64(4096, 16), "the image is larger than 2048 pixels"},
        {icns_empty, "the ICNS file is damaged or has no usable images"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        json::Value reply = p.command("set_app_icon", R"({"id":"c:\\a.exe","data":")" + c.data + "\"}");
        EXPECT_FALSE(reply.find("ok")->boolean);
        EXPECT_EQ(reply.find("error")->text, c.want);
    }
    EXPECT_FALSE(test::file_exists(config_));
    EXPECT_TRUE(files_in(icons).empty());

    // A broken config.json: its error, and the new file stays unnamed in the folder.
    CreateDirectoryW((appdata_ + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, "{ broken");
    const std::string good = R"({"id":"c:\\a.exe","data":")" + png_base64(8, 8) + "\"}";
    json::Value reply = p.command("set_app_icon", good);
    // The icon file is written before config.json is read, so the failure leaves the new file
    // behind, named by no entry.
    EXPECT_EQ(reply.find("error")->text, "`" + wide_to_utf8(config_) + "` is not a valid configuration");
    EXPECT_EQ(files_in(icons).size(), 1u);
    EXPECT_EQ(read_text(config_), "{ broken");
    reply = p.command("reset_app_icon", R"({"id":"c:\\a.exe"})");
    EXPECT_EQ(reply.find("error")->text, "`" + wide_to_utf8(config_) + "` is not a valid configuration");

    // The folder cannot be made: a file stands in its place.
    DeleteFileW(config_.c_str());
    // The folder must be empty before RemoveDirectoryW can take it away.
    for (const std::wstring& f : files_in(icons)) DeleteFileW((icons + L"\\" + f).c_str());
    RemoveDirectoryW(icons.c_str());
    write_file(icons, "in the way");
    reply = p.command("set_app_icon", good);
    EXPECT_EQ(reply.find("error")->text.rfind("could not read or write the icon file: ", 0), 0u) << reply.find("error")->text;
    // A Win32 error turned into an HRESULT begins with 0x8007, so only that beginning is checked
    // and the exact error is left open.
    EXPECT_NE(reply.find("error")->text.find("(0x800700"), std::string::npos) << reply.find("error")->text;
    EXPECT_FALSE(test::file_exists(config_));
    quit(p);
}

// The ids in the order of the list, which is what the tests below check.
std::vector<std::string> ids_of(const json::Value& list) {
    std::vector<std::string> out;
    for (const json::Value& e : list.items) out.push_back(e.find("id")->text);
    return out;
}

TEST_F(SettingsProgram, AppListsWithAndWithoutAConfigAndARunningNotepad) {
    Program p;
    launch(p);
    json::Value pins = p.command("list_dock_pins");
    EXPECT_EQ(json::write(*pins.find("value"), json::Layout::Compact).value(), R"({"main":[],"side":[]})");
    json::Value apps = p.command("list_dock_apps");
    ASSERT_TRUE(apps.find("ok")->boolean);
    const json::Value& list = *apps.find("value");
    // Without pins the list still begins with Start and Explorer, which are always in the main
    // dock.
    ASSERT_GE(list.items.size(), 2u);
    EXPECT_EQ(json::write(list.items[0], json::Layout::Compact).value(),
              R"({"id":"velmoran:start","name":"Start","icon":"","custom":false})");
    EXPECT_EQ(list.items[1].find("id")->text, explorer_path());
    EXPECT_NE(list.items[1].find("icon")->text, "");

    // A started Notepad is among the running apps, once.
    Program notepad;
    wchar_t windir[MAX_PATH];
    GetWindowsDirectoryW(windir, MAX_PATH);
    const std::wstring notepad_exe = std::wstring(windir) + L"\\system32\\notepad.exe";
    ASSERT_TRUE(notepad.start(notepad_exe, L"", {}, dir_ / L"notepad.txt"));
    // Running apps are listed under their path in small letters, so the expected id is made the
    // same way.
    const std::string notepad_id = wide_to_utf8(ascii_lower(notepad_exe));
    ASSERT_TRUE(wait_until([&] {
        auto ids = ids_of(*p.command("list_dock_apps").find("value"));
        // Exactly once: an app with several windows or processes must not fill the list with
        // copies.
        return std::count(ids.begin(), ids.end(), notepad_id) == 1;
    }));

    // With a config.json: pins without Explorer, the side's pins, overrides listed last.
    CreateDirectoryW((appdata_ + L"\\Velmoran").c_str(), nullptr);
    Config c;
    // Explorer is pinned in capitals here and still has to be recognised and left out of the main
    // pins.
    c.pinned = {"C:\\WINDOWS\\EXPLORER.EXE", "velmoran:start", "C:\\Windows\\System32\\cmd.exe"};
    c.secondDock.pinned = {"c:\\side.exe"};
    c.iconOverrides = {{"c:\\gone.exe", wide_to_utf8(dir_ / L"deleted.png")}};
    ASSERT_TRUE(save_config(config_, c).ok());
    // From here on `pins` is the value itself and no longer the whole reply.
    pins = *p.command("list_dock_pins").find("value");
    EXPECT_EQ(ids_of(*pins.find("main")), (std::vector<std::string>{"velmoran:start", "C:\\Windows\\System32\\cmd.exe"}));
    EXPECT_EQ(ids_of(*pins.find("side")), std::vector<std::string>{"c:\\side.exe"});
    // Copied, because the reply it is part of is a temporary that ends with this statement.
    const json::Value listed = *p.command("list_dock_apps").find("value");
    const std::vector<std::string> ids = ids_of(listed);
    EXPECT_EQ(ids[0], "velmoran:start");
    EXPECT_EQ(ids[2], "C:\\Windows\\System32\\cmd.exe");
    // This app is neither pinned nor running and is listed only for its icon entry. It counts as
    // custom although the picture it names does not exist.
    EXPECT_EQ(ids.back(), "c:\\gone.exe");
    EXPECT_TRUE(listed.items.back().find("custom")->boolean);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), notepad_id), 1);
    // Notepad has no quit call, so it is ended directly.
    TerminateProcess(notepad.handle(), 0);
    quit(p);
}

// Wine has no notification listener, so creating it fails with 0x80040154, "class not registered",
// and the reply has to carry that code.
TEST_F(SettingsProgram, NotificationAccessIsNotAvailableUnderWine) {
    Program dock;
    start_fake_dock(dock);
    Program p;
    launch(p);
    json::Value reply = p.command("notification_access");
    EXPECT_FALSE(reply.find("ok")->boolean);
    const std::string& text = reply.find("error")->text;
    EXPECT_EQ(text.rfind("Windows notification access is not available on this PC: ", 0), 0u) << text;
    // The code once: after Windows' own text in parentheses where it has one, else alone.
    const auto code = text.find("0x80040154");
    ASSERT_NE(code, std::string::npos) << text;
    EXPECT_EQ(text.find("0x80040154", code + 1), std::string::npos) << text;
    quit(p);
    // Checked after the program has ended, so a notice sent in spite of the failure would be in
    // the log by now.
    EXPECT_EQ(dock_log(), std::vector<std::string>{"ready"});
    stop_fake_dock(dock);
}


// The access request against a fake listener: the granted, denied and failing paths, and the
// fake dock windows recording who was told.
namespace fake_access {

// Each request for an interface gets the object itself, and the count never changes, so the code
// under test may release as it likes without deleting anything.
template <class I>
struct Inspectable : I {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) noexcept override {
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 1; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }  // the fakes live in the test
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) noexcept override { return E_NOTIMPL; }
};

struct Info final : Inspectable<winrt::IAsyncInfo> {
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) noexcept override { *id = 1; return S_OK; }
    // Status 1 is "completed", so a caller that asks finds the operation finished at once and
    // needs no completion callback.
    HRESULT STDMETHODCALLTYPE get_Status(int* status) noexcept override { *status = 1; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) noexcept override { *code = S_OK; return S_OK; }
    HRESULT STDMETHODCALLTYPE Cancel() noexcept override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() noexcept override { return S_OK; }
};

struct Operation final : Inspectable<winrt::IAsyncOperation> {
    Info info;
    int result = 0;
    HRESULT results_hr = S_OK;
    // IAsyncInfo is a separate member object with its own table of functions; handing out `this`
    // for it would make calls land in the wrong ones.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        *out = iid == winrt::IID_IAsyncInfo ? static_cast<void*>(&info) : static_cast<void*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Completed(IUnknown*) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Completed(IUnknown**) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetResults(void* out) noexcept override {
        // Fails at the very last step, after the request itself went well, which is the path the
        // E_ACCESSDENIED case takes.
        if (FAILED(results_hr)) return results_hr;
        *static_cast<int*>(out) = result;
        return S_OK;
    }
};

struct Listener final : Inspectable<winrt::IUserNotificationListener> {
    Operation operation;
    // The same operation for each request; the test sets its result before each case.
    HRESULT STDMETHODCALLTYPE RequestAccessAsync(winrt::IAsyncOperation** op) noexcept override {
        *op = &operation;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAccessStatus(winrt::UserNotificationListenerAccessStatus*) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NotificationChanged(winrt::INotificationChangedHandler*, winrt::EventToken*) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NotificationChanged(winrt::EventToken) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNotificationsAsync(unsigned, winrt::IAsyncOperation**) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNotification(UINT32, IInspectable**) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearNotifications() noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveNotification(UINT32) noexcept override { return E_NOTIMPL; }
};

struct Statics final : Inspectable<winrt::IUserNotificationListenerStatics> {
    Listener listener;
    HRESULT STDMETHODCALLTYPE get_Current(winrt::IUserNotificationListener** out) noexcept override {
        *out = &listener;
        return S_OK;
    }
};

// The settings window's UI thread: runs the work on a thread of its own, drops it, or refuses.
struct UiThread final : AppHandle {
    enum class Mode { Run, Drop, Refuse } mode = Mode::Run;
    std::vector<std::thread> threads;
    ~UiThread() override {
        // Waits for the work to finish, so nothing still uses the test's fakes or its notices
        // after this object is gone.
        for (auto& t : threads) t.join();
    }
    bool run_on_ui_thread(std::function<void()> work) override {
        // Says at once that the loop has ended, and the work is never taken.
        if (mode == Mode::Refuse) return false;
        // In Drop mode the work is accepted but destroyed without running, so the caller has to
        // notice that no answer will ever come.
        if (mode == Mode::Run) threads.emplace_back(std::move(work));
        return true;
    }
};

}  // namespace fake_access

TEST_F(SettingsProgram, NotificationAccessAnswersAndTellsTheDocksOnlyWhenAllowed) {
    Program dock;
    start_fake_dock(dock);
    fake_access::Statics statics;
    // Captured by reference in the factory below, so each case can change what the factory
    // returns.
    HRESULT factory_hr = S_OK;
    auto factory = [&](std::wstring_view name, const GUID& iid, void** out) -> HRESULT {
        EXPECT_EQ(name, winrt::kUserNotificationListenerClass);
        EXPECT_TRUE(iid == winrt::IID_IUserNotificationListenerStatics);
        if (FAILED(factory_hr)) return factory_hr;
        *out = static_cast<winrt::IUserNotificationListenerStatics*>(&statics);
        return S_OK;
    };
    using Mode = fake_access::UiThread::Mode;
    struct Case { Mode mode; HRESULT factory_hr; HRESULT results_hr; int status; bool ok; std::string want; };
    const std::string not_available = std::string(kAccessUnavailablePrefix);
    // The granted case has to be last: it alone writes to the dock log, and the others check that
    // the log still holds only "ready". Not granted, with status 0 or 2, is an answer and no
    // error.
    const Case cases[] = {
        {Mode::Run, S_OK, S_OK, 2, true, '"' + std::string(kAccessNotGrantedText) + '"'},
        {Mode::Run, S_OK, S_OK, 0, true, '"' + std::string(kAccessNotGrantedText) + '"'},
        {Mode::Run, REGDB_E_CLASSNOTREG, S_OK, 1, false, not_available},
        {Mode::Run, S_OK, E_ACCESSDENIED, 1, false, windows_error_text(E_ACCESSDENIED)},
        {Mode::Drop, S_OK, S_OK, 1, false, std::string(kClosedChannelText)},
        {Mode::Refuse, S_OK, S_OK, 1, false, std::string(kLoopEndedText)},
        {Mode::Run, S_OK, S_OK, 1, true, '"' + std::string(kAccessGrantedText) + '"'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        factory_hr = c.factory_hr;
        statics.listener.operation.result = c.status;
        statics.listener.operation.results_hr = c.results_hr;
        test::Replies replies;
        {
            // Ends with this block, which joins its threads, so the checks that follow see
            // everything the case did.
            fake_access::UiThread ui;
            ui.mode = c.mode;
            Invocation inv = test::invocation("notification_access", "{}");
            inv.app = &ui;
            inv.reply = replies.sink(1);
            notification_access_future(std::move(inv), factory);
            ASSERT_TRUE(replies.wait(1));
        }
        const Reply r = replies.of(1).at(0);
        EXPECT_EQ(r.ok, c.ok);
        if (c.want == not_available) {
            // The code once: after Windows' text where it has one (in parentheses), else alone.
            EXPECT_EQ(r.text.rfind(not_available, 0), 0u) << r.text;
            // The minimum keeps substr from throwing when the text is shorter than the prefix; the
            // check above has then failed already.
            const std::string rest = r.text.substr(std::min(r.text.size(), not_available.size()));
            if (rest.find(" (") == std::string::npos) EXPECT_EQ(rest, "0x80040154");
            else EXPECT_TRUE(rest.ends_with(" (0x80040154)")) << r.text;
            const auto first = r.text.find("0x80040154");
            EXPECT_EQ(r.text.find("0x80040154", first + 1), std::string::npos) << r.text;
            EXPECT_EQ(r.text.find("error 0x"), std::string::npos) << r.text;
        } else {
            EXPECT_EQ(r.text, c.want);
        }
        // Skips only the granted case, whose notices are waited for after the loop.
        if (!c.ok || c.status != 1) { EXPECT_EQ(dock_log(), std::vector<std::string>{"ready"}); }
    }
    ASSERT_TRUE(wait_until([&] { return dock_log().size() >= 3; }));
    EXPECT_EQ(dock_log(), (std::vector<std::string>{"ready", "main", "side"}));
    stop_fake_dock(dock);
}


// Whether a file may be deleted depends on its resolved path and not on how it is written, since
// the path comes from config.json, which anyone can edit.
TEST(SettingsIconFiles, OnlyFilesInsideTheFolderAreDeleted) {
    TempDir dir;
    const std::wstring icons = dir / L"icons";
    CreateDirectoryW(icons.c_str(), nullptr);
    CreateDirectoryW((icons + L"\\sub").c_str(), nullptr);
    struct Case { std::wstring path; bool deleted; };
    const Case cases[] = {
        {icons + L"\\a.png", true},
        {icons + L"\\sub\\b.png", true},
        {dir / L"outside.png", false},
        {icons + L"\\..\\sneaky.png", false},  // outside once resolved
        {dir / L"icons2.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.path));
        ASSERT_TRUE(write_file(c.path, "x"));
        remove_replaced_icon(icons, c.path);
        EXPECT_EQ(!test::file_exists(c.path), c.deleted);
    }
    remove_replaced_icon(icons, icons + L"\\gone.png");  // already gone: nothing happens
    remove_replaced_icon(dir / L"no-folder", icons + L"\\sub\\b.png");
    // The folder itself stays, whatever was deleted in it.
    EXPECT_TRUE(test::file_exists(icons));
}

TEST(SettingsIconFiles, AnOverrideThatIsNoRegularFileOrTooLargeGivesNoPicture) {
    TempDir dir;
    const std::wstring big = dir / L"big.png";
    // One byte over the 16 MB limit, with a PNG's first eight bytes, so the size is the reason to
    // refuse it and not the format.
    std::string bytes(16777217, '\0');
    std::memcpy(bytes.data(), "\x89PNG\r\n\x1a\n", 8);
    ASSERT_TRUE(write_file(big, bytes));
    // A file that is too large, a device and a folder. Each gives an entry without a picture,
    // where opening it blindly could fail or read without end.
    for (const std::wstring& path : {big, std::wstring(L"\\\\.\\NUL"), dir.path()}) {
        SCOPED_TRACE(wide_to_utf8(path));
        const DockAppEntry e = icon_preview_data_url("velmoran:start", {{"velmoran:start", wide_to_utf8(path)}}, dir / L"cache");
        // Still custom: the entry exists, only its picture cannot be used, so the page can offer
        // to reset it.
        EXPECT_TRUE(e.custom);
        EXPECT_EQ(e.icon, "");
        EXPECT_EQ(e.name, "Start");
    }
    // A usable file gives the picture, also for Start, which has no program picture.
    const std::wstring good = dir / L"good.png";
    // A failed decoding gives an empty list and so an empty file, which the last check would
    // notice.
    const std::vector<uint8_t> png = base64_decode(png_base64(32, 32)).value_or(std::vector<uint8_t>());
    ASSERT_TRUE(write_file(good, std::string(png.begin(), png.end())));
    const DockAppEntry e = icon_preview_data_url("velmoran:start", {{"velmoran:start", wide_to_utf8(good)}}, dir / L"cache");
    EXPECT_EQ(e.icon.rfind("data:image/png;base64,", 0), 0u);
}

}  // namespace
}  // namespace vm
