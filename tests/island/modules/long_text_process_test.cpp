// The real island under Wine keeps answering while it shows texts from outside far too long to
// read: a lookup answer from the web bench whose title and description are 50,000 characters,
// its recent row while the user types, and a banner whose app name from the dock (this process)
// is 50,000 characters. Each is cut as a title is (500 units and an ellipsis).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>

#include "island/core/island_test_util.h"
#include "support/web_bench.h"
#include "web/json.h"
#include "support/notification_payload.h"

using namespace island_test;

namespace {

std::wstring Text(const std::string& section, const std::string& key) {
    std::string raw;
    return JsonFindString(section, key, raw) ? JsonUnescape(raw) : L"<none>";
}

std::string Endless(const std::string& words) {
    std::string s;
    while (s.size() < 50000) s += words;
    s.resize(50000);
    return s;
}


class LongTextProcess : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        WriteBytes(data_ / L"island.ini",
                   "[Settings]\r\nModules.Weather=0\r\nModules.QuickLookup=1\r\nBehavior.ExpandOnHover=0\r\n");
        dock_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        dump_ = temp_.path() / L"live.json";
    }
    void Start() {
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()},
                                {L"VELMORAN_PARENT_PID", std::to_wstring(GetCurrentProcessId())},
                                {L"VELMORAN_TEST_WEB", bench_.base_url()},
                                {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}});
        ASSERT_TRUE(island_.started());
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    }
    void TearDown() override {
        StopIsland(island_);
        DestroyWindow(dock_);
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    bool Answers() const {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &result) != 0;
    }
    // The record `name` of a dump asked for with the same one-second bound.
    std::string Section(const std::string& name) const {
        DWORD_PTR written = 0;
        if (!SendMessageTimeoutW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0,
                                 SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &written) ||
            written != 1) {
            return {};
        }
        return JsonSection(ReadBytes(dump_), name);
    }
    // Every WM_NULL is answered within a second from now until `shown` has held for `hold`
    // (each pass may also act, as a user typing); fails when it never holds within 40 s.
    void AnswersWhile(const std::function<bool()>& shown, std::chrono::seconds hold,
                      const std::function<void(int)>& act = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        std::chrono::steady_clock::time_point since{};
        for (int pass = 0; std::chrono::steady_clock::now() < deadline; ++pass) {
            ASSERT_TRUE(Answers()) << "after " << pass << " answers";
            if (act) act(pass);
            if (pass % 5 == 0) {
                if (!shown()) since = {};
                else if (since == std::chrono::steady_clock::time_point{}) since = std::chrono::steady_clock::now();
                if (since != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - since > hold) {
                    return;
                }
            }
            Sleep(50);
        }
        FAIL() << "never shown long enough";
    }

    vm::test::WebBench bench_;
    TempFolder temp_;
    std::filesystem::path data_, dump_;
    Child island_;
    HWND dock_ = nullptr;
};

}  // namespace

TEST_F(LongTextProcess, ALookupAnswerTooLongToReadLeavesTheCardAndItsRecentRowAnswering) {
    const std::string title = Endless("Panthera leo persica "), description = Endless("species of big cat ");
    bench_.answer("en.wikipedia.org", "/api/rest_v1/page/summary/big_cat",
                  vm::test::Reply(200, R"({"title":")" + title + R"(","description":")" + description +
                                           R"(","extract":"The lion is a large cat."})"));
    Start();
    PostMessageW(Window(), WM_HOTKEY, 2, 0);
    ASSERT_TRUE(WaitUntil([&] { return Section("lookup").find("\"active\":true") != std::string::npos; }));
    for (wchar_t c : std::wstring(L"big cat")) PostMessageW(Window(), WM_CHAR, c, 0);
    PostMessageW(Window(), WM_KEYDOWN, VK_RETURN, 0);

    // The card: its title and description cut as one line each, drawn for 3 s.
    const std::wstring cut = std::wstring(title.begin(), title.begin() + 500) + L"\u2026";
    std::string lookup;
    AnswersWhile([&] {
        lookup = Section("lookup");
        return lookup.find("\"phase\":2") != std::string::npos;
    }, std::chrono::seconds(3));
    EXPECT_EQ(Text(lookup, "title"), cut);
    EXPECT_EQ(Text(lookup, "subtitle"), std::wstring(description.begin(), description.begin() + 500) + L"\u2026");
    EXPECT_EQ(Text(lookup, "definition"), L"The lion is a large cat.");

    // Typing again shows the answer as a recent row under the field, its caret blinking.
    PostMessageW(Window(), WM_KEYDOWN, VK_BACK, 0);
    for (int i = 0; i < 6; ++i) PostMessageW(Window(), WM_KEYDOWN, VK_BACK, 0);
    PostMessageW(Window(), WM_CHAR, L'b', 0);
    AnswersWhile([&] { return Section("lookup").find("\"phase\":0") != std::string::npos; }, std::chrono::seconds(3),
                 [&](int pass) {
                     // A letter typed and taken back, in turns; "b" and "bi" both match the row.
                     if (pass % 4 == 1) PostMessageW(Window(), WM_CHAR, L'i', 0);
                     if (pass % 4 == 3) PostMessageW(Window(), WM_KEYDOWN, VK_BACK, 0);
                 });
    const std::string dump = ReadBytes(dump_);
    const size_t recent = dump.find("\"recentLookups\"");
    ASSERT_NE(recent, std::string::npos);
    EXPECT_EQ(Text(dump.substr(recent), "title"), cut);
}

TEST_F(LongTextProcess, ABannerWhoseAppNameIsTooLongToReadLeavesTheIslandAnswering) {
    Start();
    const std::wstring app(50000, L'M');
    const std::vector<std::uint8_t> payload = vm::test::notification_show_payload(3, 8, app, L"Hello", L"Hello");
    COPYDATASTRUCT cds{0x564D4E01, DWORD(payload.size()), const_cast<std::uint8_t*>(payload.data())};
    DWORD_PTR taken = 0;
    ASSERT_TRUE(SendMessageTimeoutW(Window(), WM_COPYDATA, WPARAM(dock_), LPARAM(&cds), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                    5000, &taken));
    EXPECT_EQ(taken, 1u);
    std::string n;
    AnswersWhile([&] {
        n = Section("notification");
        return n.find("\"active\":true") != std::string::npos;
    }, std::chrono::seconds(4));
    EXPECT_EQ(Text(n, "appName"), std::wstring(500, L'M') + L"\u2026");
    EXPECT_EQ(Text(n, "text"), L"Hello \u2014 Hello");
}
