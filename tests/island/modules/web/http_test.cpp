// HttpGet against the web bench on 127.0.0.1, and the atomic file replacement.
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/web_bench.h"
#include "web/http.h"

using vm::test::WebAnswer;
using vm::test::WebBench;

namespace {

// Exercises the HTTP client over real local sockets and the file replacement in a real temp
// folder. A test first registers answers by host and path, then sends requests at the bench's port
// and compares both the response and what the bench recorded. This helper passes that port to
// WebTargetFor, which keeps the wanted host inside the request so that one bench can play many
// hosts. Host names are widened byte by byte, so they must be ASCII.
WebTarget At(const WebBench& bench, const std::string& host, const std::wstring& path) {
    return WebTargetFor(std::wstring(host.begin(), host.end()), path, bench.port());
}

}  // namespace

// ok means that a whole answer arrived, not that the server was content: 404 and 500 are ok too,
// even with an empty body. Callers have to look at status as well.
TEST(HttpGet, AnyCompleteAnswerIsOkWithItsStatus) {
    WebBench bench;
    bench.answer("lyrics.example", "/get?q=a%20b", vm::test::Reply(200, "{\"a\":\"x\"}"));
    bench.answer("lyrics.example", "/missing", vm::test::Reply(404, "not here"));
    bench.answer("lyrics.example", "/fail", vm::test::Reply(500, ""));
    struct Case { std::wstring path; int status; std::string body; };
    const Case cases[] = {{L"/get?q=a%20b", 200, "{\"a\":\"x\"}"}, {L"/missing", 404, "not here"}, {L"/fail", 500, ""}};
    for (const Case& c : cases) {
        const HttpResponse r = HttpGetAt(At(bench, "lyrics.example", c.path), L"Velmoran-Test/1");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
    // Only the given user agent goes out: no other header of ours, no body.
    for (const auto& req : bench.requests()) {
        EXPECT_EQ(req.method, "GET");
        EXPECT_EQ(req.host, "lyrics.example");
        EXPECT_EQ(req.header("User-Agent"), "Velmoran-Test/1");
        // A header sent twice would not show in the value alone, hence the count.
        EXPECT_EQ(req.header_count("User-Agent"), 1);
        EXPECT_EQ(req.header("Referer"), "");
        EXPECT_EQ(req.header("Accept"), "");
        EXPECT_TRUE(req.body.empty());
    }
    // The loop above would pass on an empty list. This proves that each of the three calls reached
    // the bench once, with no retry.
    ASSERT_EQ(bench.requests().size(), 3u);
    EXPECT_EQ(bench.requests()[0].path, "/get?q=a%20b");
}

// The limit is inclusive. One byte more fails the whole request with status 0 instead of handing
// back a shortened body.
TEST(HttpGet, TheBodyLimitIsFourMebibytes) {
    WebBench bench;
    const std::string limit = WebBench::generated_body(kHttpBodyLimit);
    bench.answer("big.example", "/at", vm::test::Reply(200, limit));
    bench.answer("big.example", "/over", vm::test::Reply(200, limit + "x"));
    const HttpResponse at = HttpGetAt(At(bench, "big.example", L"/at"), L"ua");
    EXPECT_TRUE(at.ok);
    EXPECT_EQ(at.body.size(), kHttpBodyLimit);
    // EXPECT_EQ would print both huge bodies on a failure.
    EXPECT_TRUE(at.body == limit);
    const HttpResponse over = HttpGetAt(At(bench, "big.example", L"/over"), L"ua");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.status, 0);
}

TEST(HttpGet, NoAnswerOrAClosedPortFails) {
    WebBench bench;
    bench.answer("quiet.example", "/", vm::test::NoAnswer());
    const HttpResponse none = HttpGetAt(At(bench, "quiet.example", L"/"), L"ua");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.status, 0);
    std::uint16_t closed;
    {
        // The inner bench takes a free port and gives it up at the end of the scope, which leaves
        // a port number with no listener behind it.
        WebBench gone;
        closed = gone.port();
    }
    const HttpResponse refused = HttpGetAt(WebTargetFor(L"x.example", L"/", closed), L"ua");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
}

TEST(HttpGet, TheTestSwitchSendsEveryRequestToTheBench) {
    WebBench bench;
    // HttpGet takes no target, so this process-wide variable is what steers it, and it must be set
    // before the call.
    SetEnvironmentVariableW(L"VELMORAN_TEST_WEB", bench.base_url().c_str());
    bench.answer("api.example.org", "/v1/define?w=cat", vm::test::Reply(200, "meow"));
    const HttpResponse r = HttpGet(L"api.example.org", L"/v1/define?w=cat", L"ua");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "meow");
    ASSERT_EQ(bench.requests().size(), 1u);
    EXPECT_EQ(bench.requests()[0].host, "api.example.org");
    SetEnvironmentVariableW(L"VELMORAN_TEST_WEB", nullptr);
}

TEST(AtomicWriteFile, ReplacesWholeOrNotAtAll) {
    vm::test::TempDir dir;
    const std::wstring target = dir / L"items.dat";
    ASSERT_TRUE(AtomicWriteFile(target, "first"));
    // The second write meets an existing file, so it checks replacement and not just creation.
    ASSERT_TRUE(AtomicWriteFile(target, "second"));
    std::ifstream in(dir.fs_path() / "items.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second");
    EXPECT_FALSE(std::filesystem::exists(dir.fs_path() / "items.dat.tmp"));
    const std::wstring nowhere = dir / L"missing\\items.dat";
    // A missing parent folder is a plain failure; the function must not create the folder.
    EXPECT_FALSE(AtomicWriteFile(nowhere, "x"));
    EXPECT_FALSE(std::filesystem::exists(dir.fs_path() / "missing"));
}
