// The real island under Wine with this process as its dock: relayed notifications through
// WM_COPYDATA, the click answered by "Velmoran.NotificationOpen", and copies to the clipboard,
// all read back through the island's live-state dump.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "island/core/island_test_util.h"
#include "island/modules/app_windows/source_window.h"
#include "web/json.h"
#include "support/notification_payload.h"

using namespace island_test;

namespace {

// Registering the same string gives the same number in every process of the session, so the island
// and this process agree on the message without a shared constant, and repeated calls are
// harmless.
UINT OpenMessage() { return RegisterWindowMessageW(L"Velmoran.NotificationOpen"); }
// Filled by DockProc on the test's own thread, so it needs no lock. It outlives each fixture,
// which is why SetUp clears it.
std::vector<WPARAM> OpenRequests;

// Plays the dock's side: keeps the WPARAM of each open request, which the click test compares with
// the banner's id, and leaves other messages to the default handling.
LRESULT CALLBACK DockProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == OpenMessage()) {
        OpenRequests.push_back(wp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// A message posted to the dock window reaches DockProc when this thread takes it from its queue,
// so waits for a request must call this in their loop. It returns as soon as the queue is empty.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}


// One object of the dump, by its member name.
std::string Section(const std::string& json, const std::string& name) {
    // The pattern takes in the opening brace, so a key of the same name that holds a string or a
    // number doesn't match.
    const size_t at = json.find("\"" + name + "\":{");
    // Quote, name, quote and colon come before the brace, hence the 3: for "system" found at 10
    // the object starts at 10 + 6 + 3 = 19.
    return at == std::string::npos ? std::string() : JsonObjectAt(json, at + name.size() + 3);
}

std::wstring Text(const std::string& section, const std::string& key) {
    std::string raw;
    return JsonFindString(section, key, raw) ? JsonUnescape(raw) : L"<none>";
}

// Each test gets its own island process, settings folder and windows. The tests act through
// messages, input, the clipboard or the registry and then read the result from the dump file,
// whose path the island gets in its environment.
class IslandModulesProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // The child's APPDATA is the temporary folder, so settings written here are the ones for
        // this run and the user's own stay untouched.
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        // The pointer over the pill must not grow it while a click is aimed at the banner.
        WriteBytes(data_ / L"island.ini", "[Settings]\r\nModules.Weather=0\r\nBehavior.ExpandOnHover=0\r\n");
        WNDCLASSW wc{};
        wc.lpfnWndProc = DockProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoranWindow";
        RegisterClassW(&wc);
        dock_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"VelmoranWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                wc.hInstance, nullptr);
        // The title is longer than the 24 characters shown for a source, so the clipboard test can
        // check the cut.
        source_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Clipboard Source With A Long Title", WS_POPUP, 0, 0, 1,
                                  1, nullptr, nullptr, wc.hInstance, nullptr);
        OpenRequests.clear();
        dump_ = temp_.path() / L"live.json";
        // Started after the settings file and both windows exist. The parent id names this
        // process, which is also the one that owns the dock window.
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()},
                                {L"VELMORAN_PARENT_PID", std::to_wstring(GetCurrentProcessId())},
                                {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}});
        ASSERT_TRUE(island_.started());
        // The child starts on its own time; messages sent before its window exists would have no
        // target.
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    }
    // The island goes first, while the windows it may refer to still exist. The dock window must
    // be gone before its class is unregistered, since that call fails while a window of the class
    // remains.
    void TearDown() override {
        StopIsland(island_);
        DestroyWindow(source_);
        DestroyWindow(dock_);
        UnregisterClassW(L"VelmoranWindow", GetModuleHandleW(nullptr));
    }
    // Looked up afresh on each call, so there is no stored handle to go stale; it is null until
    // the island has made its window.
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    // WM_COPYDATA has to be sent, not posted, because the bytes are valid just for the length of
    // the call. The result is the island's answer: 1 for taken, 0 for refused.
    LRESULT Send(std::uintptr_t kind, const std::vector<std::uint8_t>& bytes, WPARAM sender) {
        COPYDATASTRUCT cds{kind, DWORD(bytes.size()), const_cast<std::uint8_t*>(bytes.data())};
        return SendMessageW(Window(), WM_COPYDATA, sender, LPARAM(&cds));
    }
    // The send returns after the island has handled the request, so a reply of 1 means the file
    // can be read at once. With another reply the text is empty, and Section and Active then find
    // nothing.
    std::string Dump() {
        if (SendMessageW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0) != 1) return {};
        return ReadBytes(dump_);
    }
    // Asks the island's window itself what lies at a screen point. A timeout counts as a miss, so
    // a stuck island makes the callers' waits run out rather than block the test for good.
    bool HitsIsland(int x, int y) {
        DWORD_PTR code = 0;
        return SendMessageTimeoutW(Window(), WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &code) &&
               code == HTCLIENT;
    }
    // The part of the island that takes the mouse: found on its middle column, then its edges
    // by halving (every probe waits for the island's thread, so they are few).
    RECT PillRegion() {
        RECT w{};
        GetWindowRect(Window(), &w);
        const int cx = (w.left + w.right) / 2;
        int inside = -1;
        // Steps of 6 pixels keep the probes few; a pill lower than that could slip between two of
        // them. With no hit the result is an empty rectangle, which the caller takes as "not there
        // yet".
        for (int y = w.top + 2; y < w.bottom && inside < 0; y += 6) {
            if (HitsIsland(cx, y)) inside = y;
        }
        if (inside < 0) return RECT{};
        // The last coordinate from `in` towards `out` that still hits.
        auto edge = [](int in, int out, const std::function<bool(int)>& hits) {
            // `in` hits and `out` counts as a miss throughout, until they are neighbours. With 103
            // the last hit, from 100 towards 108: 104 misses, 102 hits, 103 hits, and 103 is
            // returned. The absolute distance lets the same loop search up, down, left and right.
            while (std::abs(out - in) > 1) {
                const int mid = (in + out) / 2;
                (hits(mid) ? in : out) = mid;
            }
            return in;
        };
        // The outer bounds lie one pixel outside the window and are never probed themselves, so a
        // pill that fills the window to its edge is still measured in full.
        const int top = edge(inside, w.top - 1, [&](int y) { return HitsIsland(cx, y); });
        const int bottom = edge(inside, w.bottom, [&](int y) { return HitsIsland(cx, y); });
        // The side edges are searched along the pill's own middle row, so top and bottom must be
        // known first.
        const int cy = (top + bottom) / 2;
        const int left = edge(cx, w.left - 1, [&](int x) { return HitsIsland(x, cy); });
        const int right = edge(cx, w.right, [&](int x) { return HitsIsland(x, cy); });
        // Right and bottom are the last coordinates that hit, not one past them as in a usual
        // RECT.
        return RECT{left, top, right, bottom};
    }
    // The pointer moved to `to` in a few steps, as a hand would.
    void Glide(POINT to) {
        POINT from{};
        GetCursorPos(&from);
        const int sx = GetSystemMetrics(SM_CXSCREEN) - 1, sy = GetSystemMetrics(SM_CYSCREEN) - 1;
        for (int step = 1; step <= 8; ++step) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            // Absolute mouse input runs from 0 to 65535 across the primary screen, so the pixel is
            // scaled by the last column: on a screen 1920 wide, pixel 960 becomes 960 * 65535 /
            // 1919 = 32784. Step 8 of 8 lands on the target itself.
            in.mi.dx = LONG((from.x + (to.x - from.x) * step / 8) * 65535 / sx);
            in.mi.dy = LONG((from.y + (to.y - from.y) * step / 8) * 65535 / sy);
            in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            SendInput(1, &in, sizeof in);
        }
        // Injected moves take effect later, so the position is read back. One pixel of slack
        // absorbs the rounding of the scaling. A timeout isn't reported here; the caller probes
        // the point before it clicks.
        WaitUntil([&] {
            POINT at{};
            GetCursorPos(&at);
            return std::abs(at.x - to.x) <= 1 && std::abs(at.y - to.y) <= 1;
        }, std::chrono::seconds(10));
    }
    bool Active(const std::string& section) { return Section(Dump(), section).find("\"active\":true") != std::string::npos; }
    // A dump taken after what is already queued for the island (a clipboard change): posted, so
    // it is answered in turn.
    std::string DumpInTurn() {
        // The old dump must go first, or the wait below would accept it as the new one.
        std::error_code ec;
        std::filesystem::remove(dump_, ec);
        // A sent message would be handled ahead of those already posted; a posted one waits its
        // turn behind them. Its reply can't be had, so the file's appearance stands for it.
        if (!PostMessageW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0)) return {};
        std::string json;
        WaitUntil([&] { return !(json = ReadBytes(dump_)).empty(); });
        return json;
    }

    TempFolder temp_;
    std::filesystem::path data_, dump_;
    Child island_;
    HWND dock_ = nullptr, source_ = nullptr;
};

}  // namespace

TEST_F(IslandModulesProcess, NotificationsFromTheDockAreShownAndDismissed) {
    // The first two payload values are the id and the seconds, as the dump shows them below. The
    // kind ending in 01 shows a banner, the one ending in 02 clears it.
    EXPECT_EQ(Send(0x564D4E01, vm::test::notification_show_payload(5, 8, L"Mail", L"Hello", L"World"), WPARAM(dock_)), 1);
    std::string n = Section(Dump(), "notification");
    EXPECT_NE(n.find("\"active\":true"), std::string::npos) << n;
    EXPECT_NE(n.find("\"id\":5"), std::string::npos);
    EXPECT_NE(n.find("\"seconds\":8"), std::string::npos);
    EXPECT_EQ(Text(n, "text"), L"Hello \u2014 World");
    EXPECT_EQ(Text(n, "appName"), L"Mail");

    // Refused: another kind, a short payload, a sender window that is not the dock's process.
    EXPECT_EQ(Send(0x12345678, vm::test::notification_show_payload(6, 8, L"", L"x", L""), WPARAM(dock_)), 0);
    EXPECT_EQ(Send(0x564D4E01, std::vector<std::uint8_t>(19), WPARAM(dock_)), 0);
    EXPECT_EQ(Send(0x564D4E01, vm::test::notification_show_payload(6, 8, L"", L"x", L""), WPARAM(Window())), 0);
    EXPECT_EQ(Send(0x564D4E01, vm::test::notification_show_payload(6, 8, L"", L"x", L""), 0), 0);
    // The refused payloads carried id 6, so id 5 here proves that none of them replaced the
    // banner.
    EXPECT_NE(Section(Dump(), "notification").find("\"id\":5"), std::string::npos);

    // Both payloads start as four zero bytes. Id 7 isn't the banner on show, so that request is
    // taken but changes nothing; the one left at zero clears whichever banner is up.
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
        // Opening with this window and then emptying makes it the clipboard's owner, which is how
        // its title can turn up as the source. The ASSERT leaves just this lambda, not the test.
        ASSERT_TRUE(OpenClipboard(source_));
        EmptyClipboard();
        // Two bytes for each UTF-16 unit, with one more unit for the terminator that
        // CF_UNICODETEXT requires.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
        GlobalUnlock(h);
        // On success the memory belongs to the system, so it is unlocked before and not freed
        // after.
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
    // Carriage return and line feed each become a space, hence two between the words.
    EXPECT_EQ(Text(c, "text"), L"first  line");
    // 24 characters of the title are kept, the last one a space here, and three dots follow.
    EXPECT_EQ(Text(c, "sourceName"), L"Clipboard Source With A ...");
    EXPECT_NE(c.find("\"sourceIcon\":{\"width\":64"), std::string::npos) << c;
}

TEST_F(IslandModulesProcess, CopiesFromAnotherProgramShowTextsAndImagesButNotExcludedContent) {
    // The process id makes window classes and texts unique to this run, so what another run left
    // on the clipboard can't satisfy a wait.
    const std::wstring tag = std::to_wstring(GetCurrentProcessId());
    SourceWindow app(temp_.path(), L"Inkwell.exe", L"InkwellMain" + tag, L"Quarterly Figures - Inkwell Notes");
    SourceWindow untitled(temp_.path(), L"Quillory.exe", L"QuilloryMain" + tag, L"");
    ASSERT_NE(app.window(), nullptr);
    ASSERT_NE(untitled.window(), nullptr);
    // A copy reaches the island some time after the call returns, so the dump is polled until the
    // text matches.
    auto shows = [&](const std::wstring& text) {
        return WaitUntil([&] { return Text(Section(Dump(), "clipboard"), "text") == text; });
    };

    ASSERT_TRUE(app.CopyText(L"a\rb\nc " + tag));
    ASSERT_TRUE(shows(L"a b c " + tag));
    std::string c = Section(Dump(), "clipboard");
    EXPECT_NE(c.find("\"kind\":0"), std::string::npos) << c;
    EXPECT_EQ(Text(c, "sourceName"), L"Quarterly Figures - Inkw...");
    EXPECT_NE(c.find("\"sourceIcon\":{\"width\":64"), std::string::npos) << c;

    ASSERT_TRUE(untitled.CopyText(L"untitled " + tag));
    ASSERT_TRUE(shows(L"untitled " + tag));
    c = Section(Dump(), "clipboard");
    EXPECT_EQ(Text(c, "sourceName"), L"");
    EXPECT_NE(c.find("\"sourceIcon\":null"), std::string::npos) << c;

    // Thumbnails are at most 160 wide and keep the proportions: 1920x1080 shrinks by 12 to 160x90.
    // At 300x1 the height would fall to about half a pixel and is held at 1, and 100x50 isn't
    // enlarged.
    struct Image { std::int32_t width, height; const char* thumbnail; };
    for (const Image& i : {Image{1920, 1080, "{\"width\":160,\"height\":90,"}, {300, 1, "{\"width\":160,\"height\":1,"},
                           {100, 50, "{\"width\":100,\"height\":50,"}}) {
        // Every image gives the same text, "Image copied". A different text in between makes sure
        // the next wait sees this round's image and not the last one's.
        ASSERT_TRUE(untitled.CopyText(L"between " + std::to_wstring(i.width)));
        ASSERT_TRUE(shows(L"between " + std::to_wstring(i.width)));
        ASSERT_TRUE(app.CopyBitmap(i.width, i.height));
        ASSERT_TRUE(shows(L"Image copied")) << i.width;
        c = Section(Dump(), "clipboard");
        EXPECT_NE(c.find("\"kind\":1"), std::string::npos) << c;
        EXPECT_NE(c.find(std::string("\"thumbnail\":") + i.thumbnail), std::string::npos) << c;
        EXPECT_EQ(Text(c, "sourceName"), L"Quarterly Figures - Inkw...");
    }

    // Marked content: excluded from monitoring or from the history is never shown; a history
    // mark of 1 is shown as usual.
    struct Mark { const wchar_t* format; std::uint32_t value; bool shown; };
    const Mark marks[] = {
        {L"ExcludeClipboardContentFromMonitorProcessing", 1, false},
        {L"Clipboard Viewer Ignore", 0, false},
        {L"CanIncludeInClipboardHistory", 0, false},
        {L"CanIncludeInClipboardHistory", 1, true},
    };
    int n = 0;
    for (const Mark& m : marks) {
        // The running number sets each text apart from the one before, so a text still on show
        // from an earlier mark can't be taken for this one.
        const std::wstring text = L"marked " + std::to_wstring(++n) + L" " + tag;
        ASSERT_TRUE(app.CopyMarked(m.format, m.value, text));
        const std::string format(m.format, m.format + wcslen(m.format));
        if (m.shown) {
            EXPECT_TRUE(shows(text)) << format;
        } else {
            // Polling can't prove that something stays away. This dump is answered behind the
            // queued clipboard change, so the island has had its chance to show the text.
            EXPECT_NE(Text(Section(DumpInTurn(), "clipboard"), "text"), text) << format;
        }
    }
}

TEST_F(IslandModulesProcess, AClickOnTheBannerAsksTheDockToOpenIt) {
    // Aimed where the island takes the mouse: the pointer glides into the shown pill, and the
    // button goes down once the island has taken that point for a few probes in a row.
    bool opened = false;
    // Up to three tries, each with a fresh id, since timing can spoil one: the banner may run out
    // before the click lands. The first request that arrives ends the loop.
    for (int id = 42; id < 45 && !opened; ++id) {
        ASSERT_EQ(Send(0x564D4E01, vm::test::notification_show_payload(id, 15, L"Mail", L"Open me", L""), WPARAM(dock_)), 1);
        ASSERT_TRUE(Active("notification"));
        RECT pill{};
        if (!WaitUntil([&] {
                pill = PillRegion();
                return pill.right > pill.left;
            }))
            continue;
        // Two fifths of the way across at half height: a pill from 100 to 300 is clicked at x =
        // 180.
        const POINT target{pill.left + (pill.right - pill.left) * 2 / 5, (pill.top + pill.bottom) / 2};
        Glide(target);
        int taken = 0;
        // A single miss sets the count back to 0, so a pill that is still moving or resizing under
        // the pointer doesn't pass.
        if (!WaitUntil([&] { return (taken = HitsIsland(target.x, target.y) ? taken + 1 : 0) >= 3; })) continue;
        // Press and release go in as one batch, so no other input can fall between them. They
        // carry no position and act where Glide left the pointer.
        INPUT in[2] = {};
        for (INPUT& i : in) i.type = INPUT_MOUSE;
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
        // A banner that ran out before the click is shown again; the request follows the clearing.
        WaitUntil([&] {
            Pump();
            return !OpenRequests.empty() || !Active("notification");
        });
        opened = WaitUntil([&] {
            Pump();
            return !OpenRequests.empty();
        }, std::chrono::seconds(5));
        if (opened) {
            EXPECT_EQ(OpenRequests.front(), WPARAM(id));
            EXPECT_FALSE(Active("notification"));
        }
    }
    EXPECT_TRUE(opened);
}

TEST_F(IslandModulesProcess, AnApplicationUsingTheMicrophoneIsNamedUntilItStops) {
    // The process id in the name keeps this registry entry apart from real programs and from other
    // runs.
    const std::wstring exe = L"VelmoranRecorder" + std::to_wstring(GetCurrentProcessId());
    // The store names a desktop program by its path with # in place of each backslash; the island
    // is expected to show the file name without folder and extension.
    const std::wstring app = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\"
                             L"microphone\\NonPackaged\\C:#Tools#" + exe + L".exe";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Both values are 64-bit, hence the size of 8. A stop time of 0 means the use is still going
    // on, and a stop later than the start means it has ended.
    auto times = [&](std::uint64_t start, std::uint64_t stop) {
        RegSetValueExW(key, L"LastUsedTimeStart", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&start), 8);
        RegSetValueExW(key, L"LastUsedTimeStop", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&stop), 8);
    };
    times(133000000000000000ull, 0);
    const bool shown = WaitUntil([&] { return Text(Section(Dump(), "system"), "microphoneUser") == exe; });
    EXPECT_NE(Section(Dump(), "system").find("\"microphoneInUse\":true"), std::string::npos);
    times(133000000000000000ull, 133000000100000000ull);
    // If the name never appeared, its absence proves nothing, so the second wait is skipped and
    // counts as failed.
    const bool gone = shown && WaitUntil([&] { return Text(Section(Dump(), "system"), "microphoneUser").empty(); });
    // The key lies in the user's real registry, so it is deleted before the two results are
    // checked.
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_CURRENT_USER, app.c_str(), KEY_WOW64_64KEY, 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gone);
}
