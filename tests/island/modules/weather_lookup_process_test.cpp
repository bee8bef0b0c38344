// The real island under Wine with its web requests sent to the bench: the weather thread's
// request and record, and quick lookup opened and closed by its hotkey, with one lookup typed
// into the field, all read back through the live-state dump.
#include <gtest/gtest.h>
#include <windows.h>

#include "island/core/island_test_util.h"
#include "support/web_bench.h"
#include "web/json.h"

using namespace island_test;

namespace {

std::wstring Text(const std::string& section, const std::string& key) {
    std::string raw;
    return JsonFindString(section, key, raw) ? JsonUnescape(raw) : L"<none>";
}

bool Has(const std::string& section, const std::string& fragment) { return section.find(fragment) != std::string::npos; }

// The area here is "Paris 01" while the settings say "Paris", so the areaName check can tell which
// of the two was published.
const char kWeatherBody[] =
    R"({"current_condition":[{"FeelsLikeC":"19","humidity":"52","temp_C":"21","weatherCode":"113",)"
    R"("weatherDesc":[{"value":"Sunny"}],"winddir16Point":"NNE","windspeedKmph":"11"}],)"
    R"("nearest_area":[{"areaName":[{"value":"Paris 01"}]}]})";

class WeatherLookupProcess : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        // APPDATA points the island at the temp folder, so this file has to lie in the Velmoran
        // folder below it.
        WriteBytes(data_ / L"island.ini",
                   "[Settings]\r\nModules.Weather=1\r\nModules.WeatherCity=Paris\r\nModules.QuickLookup=1\r\n");
        bench_.answer("wttr.in", "/Paris?format=j1", vm::test::Reply(200, kWeatherBody));
        bench_.answer("en.wiktionary.org", "/api/rest_v1/page/definition/cat",
                      vm::test::Reply(200, R"({"en":[{"partOfSpeech":"Noun","definitions":[{"definition":"A small mammal."}]}]})"));
        dump_ = temp_.path() / L"live.json";
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()},
                                {L"VELMORAN_TEST_WEB", bench_.base_url()},
                                {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}});
        ASSERT_TRUE(island_.started());
        // A started process has no window yet, and the tests post their messages to that window.
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    }
    // Also runs when an ASSERT in SetUp has failed, so the child may not have been started here.
    void TearDown() override {
        StopIsland(island_);
    }
    // Searched anew on each call, so it gives null until the window exists.
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    std::string Dump() { return DumpLiveState(Window(), dump_); }
    // The path is compared whole, query string included.
    bool Asked(const std::string& host, const std::string& path) const {
        for (const auto& r : bench_.requests()) {
            if (r.host == host && r.path == path) return true;
        }
        return false;
    }

    vm::test::WebBench bench_;
    TempFolder temp_;
    std::filesystem::path data_, dump_;
    Child island_;
};

}  // namespace

TEST_F(WeatherLookupProcess, TheWeatherThreadAsksForTheCityAndPublishesTheRecord) {
    ASSERT_TRUE(WaitUntil([&] { return Asked("wttr.in", "/Paris?format=j1"); }, std::chrono::seconds(60)));
    for (const auto& r : bench_.requests()) {
        if (r.host == "wttr.in") { EXPECT_EQ(r.header("User-Agent"), "VantaLoop/1.0"); }
    }
    std::string w;
    // The request reaches the bench before the island has handled the reply, so the record needs
    // its own wait. Each poll overwrites w, which leaves the checks below reading the one dump
    // that was valid.
    ASSERT_TRUE(WaitUntil([&] {
        w = JsonSection(Dump(), "weather");
        return Has(w, "\"valid\":true");
    }));
    EXPECT_TRUE(Has(w, "\"weatherCode\":113")) << w;
    EXPECT_EQ(Text(w, "areaName"), L"Paris");  // the configured city, not the service's name
    EXPECT_EQ(Text(w, "condition"), L"Sunny");
    EXPECT_EQ(Text(w, "windDirection"), L"NNE");
    EXPECT_EQ(Text(w, "humidity"), L"52");
}

TEST_F(WeatherLookupProcess, TheLookupHotkeyOpensAndClosesTextEntry) {
    // A window of ours has the focus before, and gets it back after.
    HWND mine = CreateWindowExW(0, L"STATIC", L"Before lookup", WS_POPUP | WS_VISIBLE, 100, 300, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(mine, nullptr);
    SetForegroundWindow(mine);
    // SetForegroundWindow only asks for the focus; the hotkey must wait until it has really moved,
    // or there is nothing to give back later.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == mine; }));
    // WM_HOTKEY carries the hotkey's id in wParam, so 2 has to be the id the island uses for
    // lookup. No key press is involved.
    PostMessageW(Window(), WM_HOTKEY, 2, 0);
    std::string l;
    ASSERT_TRUE(WaitUntil([&] {
        l = JsonSection(Dump(), "lookup");
        return Has(l, "\"active\":true");
    }));
    EXPECT_TRUE(Has(l, "\"phase\":0")) << l;
    // The island took the keyboard focus (Wine grants it more readily than Windows).
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == Window(); }));

    // Typed into the field and looked up: the card comes from the bench.
    for (wchar_t c : std::wstring(L"cat")) PostMessageW(Window(), WM_CHAR, c, 0);
    // Messages posted from one thread to one window keep their order, so Return arrives after the
    // three letters.
    PostMessageW(Window(), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitUntil([&] {
        l = JsonSection(Dump(), "lookup");
        return Has(l, "\"phase\":2");
    })) << l;
    EXPECT_EQ(Text(l, "title"), L"cat");
    EXPECT_EQ(Text(l, "definition"), L"A small mammal.");
    EXPECT_TRUE(Asked("en.wiktionary.org", "/api/rest_v1/page/definition/cat"));

    // The same message closes an open lookup, and the focus must then return to the window that
    // had it.
    PostMessageW(Window(), WM_HOTKEY, 2, 0);
    ASSERT_TRUE(WaitUntil([&] { return Has(JsonSection(Dump(), "lookup"), "\"active\":false"); }));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == mine; }));
    DestroyWindow(mine);
}
