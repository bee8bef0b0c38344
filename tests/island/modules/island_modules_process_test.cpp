// The real island under Wine with this process as its dock: relayed notifications through
// WM_COPYDATA, the click answered by "Velmoran.NotificationOpen", and copies to the clipboard,
// all read back through the island's live-state dump.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "island/core/island_test_util.h"
#include "web/json.h"

using namespace island_test;

namespace {

UINT OpenMessage() { return RegisterWindowMessageW(L"Velmoran.NotificationOpen"); }
std::vector<WPARAM> OpenRequests;

LRESULT CALLBACK DockProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == OpenMessage()) {
        OpenRequests.push_back(wp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

std::vector<std::uint8_t> ShowPayload(std::int32_t id, std::int32_t seconds, const std::wstring& app,
                                      const std::wstring& title, const std::wstring& body) {
    std::vector<std::uint8_t> p(20);
    const std::uint32_t version = 1, zero = 0;
    std::memcpy(&p[0], &version, 4);
    std::memcpy(&p[4], &id, 4);
    std::memcpy(&p[8], &seconds, 4);
    std::memcpy(&p[12], &zero, 4);
    std::memcpy(&p[16], &zero, 4);
    for (const std::wstring* t : {&app, &title, &body}) {
        for (wchar_t c : *t) p.insert(p.end(), {std::uint8_t(c & 0xFF), std::uint8_t(c >> 8)});
        p.insert(p.end(), {0, 0});
    }
    return p;
}

// One object of the dump, by its member name.
std::string Section(const std::string& json, const std::string& name) {
    const size_t at = json.find("\"" + name + "\":{");
    return at == std::string::npos ? std::string() : JsonObjectAt(json, at + name.size() + 3);
}

std::wstring Text(const std::string& section, const std::string& key) {
    std::string raw;
    return JsonFindString(section, key, raw) ? JsonUnescape(raw) : L"<none>";
}

class IslandModulesProcess : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        WriteBytes(data_ / L"island.ini", "[Settings]\r\nModules.Weather=0\r\n");
        WNDCLASSW wc{};
        wc.lpfnWndProc = DockProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoranWindow";
        RegisterClassW(&wc);
        dock_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"VelmoranWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                wc.hInstance, nullptr);
        source_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Clipboard Source With A Long Title", WS_POPUP, 0, 0, 1,
                                  1, nullptr, nullptr, wc.hInstance, nullptr);
        OpenRequests.clear();
        dump_ = temp_.path() / L"live.json";
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()},
                                {L"VELMORAN_PARENT_PID", std::to_wstring(GetCurrentProcessId())},
                                {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}});
        ASSERT_TRUE(island_.started());
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    }
    void TearDown() override {
        if (HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\Velmoran.Island.Stop")) {
            SetEvent(stop);
            CloseHandle(stop);
        }
        if (island_.running()) island_.wait_exit(std::chrono::seconds(30));
        island_.stop();
        DestroyWindow(source_);
        DestroyWindow(dock_);
        UnregisterClassW(L"VelmoranWindow", GetModuleHandleW(nullptr));
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    LRESULT Send(std::uintptr_t kind, const std::vector<std::uint8_t>& bytes, WPARAM sender) {
        COPYDATASTRUCT cds{kind, DWORD(bytes.size()), const_cast<std::uint8_t*>(bytes.data())};
        return SendMessageW(Window(), WM_COPYDATA, sender, LPARAM(&cds));
    }
    std::string Dump() {
        if (SendMessageW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0) != 1) return {};
        return ReadBytes(dump_);
    }
    bool Active(const std::string& section) { return Section(Dump(), section).find("\"active\":true") != std::string::npos; }

    TempFolder temp_;
    std::filesystem::path data_, dump_;
    Child island_;
    HWND dock_ = nullptr, source_ = nullptr;
};

}  // namespace

TEST_F(IslandModulesProcess, NotificationsFromTheDockAreShownAndDismissed) {
    EXPECT_EQ(Send(0x564D4E01, ShowPayload(5, 8, L"Mail", L"Hello", L"World"), WPARAM(dock_)), 1);
    std::string n = Section(Dump(), "notification");
    EXPECT_NE(n.find("\"active\":true"), std::string::npos) << n;
    EXPECT_NE(n.find("\"id\":5"), std::string::npos);
    EXPECT_NE(n.find("\"seconds\":8"), std::string::npos);
    EXPECT_EQ(Text(n, "text"), L"Hello \u2014 World");
    EXPECT_EQ(Text(n, "appName"), L"Mail");

    // Refused: another kind, a short payload, a sender window that is not the dock's process.
    EXPECT_EQ(Send(0x12345678, ShowPayload(6, 8, L"", L"x", L""), WPARAM(dock_)), 0);
    EXPECT_EQ(Send(0x564D4E01, std::vector<std::uint8_t>(19), WPARAM(dock_)), 0);
    EXPECT_EQ(Send(0x564D4E01, ShowPayload(6, 8, L"", L"x", L""), WPARAM(Window())), 0);
    EXPECT_EQ(Send(0x564D4E01, ShowPayload(6, 8, L"", L"x", L""), 0), 0);
    EXPECT_NE(Section(Dump(), "notification").find("\"id\":5"), std::string::npos);

    std::vector<std::uint8_t> other(4), any(4);
    const std::int32_t seven = 7;
    std::memcpy(other.data(), &seven, 4);
    EXPECT_EQ(Send(0x564D4E02, other, WPARAM(dock_)), 1);
    EXPECT_TRUE(Active("notification"));
    EXPECT_EQ(Send(0x564D4E02, any, WPARAM(dock_)), 1);
    EXPECT_FALSE(Active("notification"));
}

TEST_F(IslandModulesProcess, ACopyShowsTheClipboardActivityWithItsSource) {
    auto copy = [&](const std::wstring& text, UINT extraFormat) {
        ASSERT_TRUE(OpenClipboard(source_));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
        GlobalUnlock(h);
        SetClipboardData(CF_UNICODETEXT, h);
        if (extraFormat) {
            HGLOBAL e = GlobalAlloc(GMEM_MOVEABLE, 4);
            std::memset(GlobalLock(e), 0, 4);
            GlobalUnlock(e);
            SetClipboardData(extraFormat, e);
        }
        CloseClipboard();
    };
    copy(L"first\r\nline", 0);
    ASSERT_TRUE(WaitUntil([&] { return Active("clipboard"); }));
    std::string c = Section(Dump(), "clipboard");
    EXPECT_EQ(Text(c, "text"), L"first  line");
    EXPECT_EQ(Text(c, "sourceName"), L"Clipboard Source With A ...");
    EXPECT_NE(c.find("\"sourceIcon\":{\"width\":64"), std::string::npos) << c;

}

// FIXME: the click reaches the banner only some of the time under Wine (it passed alone, failed
// beside other tests: the notification then ran out unclicked); needs the notification view's
// published pill geometry to aim at.
TEST_F(IslandModulesProcess, DISABLED_AClickOnTheBannerAsksTheDockToOpenIt) {
    EXPECT_EQ(Send(0x564D4E01, ShowPayload(42, 15, L"Mail", L"Open me", L""), WPARAM(dock_)), 1);
    ASSERT_TRUE(Active("notification"));
    RECT w{};
    GetWindowRect(Window(), &w);
    const int x = (w.left + w.right) / 2, y = 48;  // the pill's row
    auto click = [&] {
        INPUT in[3] = {};
        for (INPUT& i : in) i.type = INPUT_MOUSE;
        in[0].mi.dx = LONG(x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
        in[0].mi.dy = LONG(y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
        in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(3, in, sizeof(INPUT));
    };
    // A click can land before the island has published the pill it shows; click again then.
    bool cleared = false;
    for (int attempt = 0; attempt < 10 && !cleared; ++attempt) {
        click();
        cleared = WaitUntil([&] { return !Active("notification"); }, std::chrono::seconds(2));
    }
    ASSERT_TRUE(cleared);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return !OpenRequests.empty();
    }));
    EXPECT_EQ(OpenRequests.front(), WPARAM(42));
    EXPECT_FALSE(Active("notification"));
}

TEST_F(IslandModulesProcess, AnApplicationUsingTheMicrophoneIsNamedUntilItStops) {
    const std::wstring exe = L"VelmoranRecorder" + std::to_wstring(GetCurrentProcessId());
    const std::wstring app = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\"
                             L"microphone\\NonPackaged\\C:#Tools#" + exe + L".exe";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    auto times = [&](std::uint64_t start, std::uint64_t stop) {
        RegSetValueExW(key, L"LastUsedTimeStart", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&start), 8);
        RegSetValueExW(key, L"LastUsedTimeStop", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&stop), 8);
    };
    times(133000000000000000ull, 0);
    const bool shown = WaitUntil([&] { return Text(Section(Dump(), "system"), "microphoneUser") == exe; });
    EXPECT_NE(Section(Dump(), "system").find("\"microphoneInUse\":true"), std::string::npos);
    times(133000000000000000ull, 133000000100000000ull);
    const bool gone = shown && WaitUntil([&] { return Text(Section(Dump(), "system"), "microphoneUser").empty(); });
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_CURRENT_USER, app.c_str(), KEY_WOW64_64KEY, 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gone);
}
