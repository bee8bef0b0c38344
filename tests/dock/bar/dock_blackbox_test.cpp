// The dock program end to end under Wine and Xvfb: its windows, their rectangles and a few
// pixels of the screen, for the default configuration and the placement settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "support/dock_program.h"
#include "support/files.h"
#include "support/print_rect.h"
#include "support/process.h"
#include "support/screen.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "bar/layout.h"
#include "dock/screen_geometry.h"
#include "bar/placement.h"

namespace vm {
namespace {

using vm::test::Child;
using vm::test::Rgb;
using vm::test::Screenshot;
using vm::test::screen_pixel;
using vm::test::TempDir;
using vm::test::wait_until;
using vm::test::write_file;

struct DockWindows {
    HWND visual = nullptr, input = nullptr, back_bar = nullptr;
};

BOOL CALLBACK collect(HWND hwnd, LPARAM lp) {
    auto* out = reinterpret_cast<std::vector<HWND>*>(lp);
    out->push_back(hwnd);
    return TRUE;
}

std::wstring class_of(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

DockWindows find_dock_windows(DWORD pid) {
    std::vector<HWND> all;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    DockWindows w;
    for (HWND h : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner != pid) continue;
        const std::wstring cls = class_of(h);
        if (cls == L"VelmoranWindow") {
            const bool transparent = GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT;
            (transparent ? w.visual : w.input) = h;
        } else if (cls == L"VelmoranBackBar") {
            // The full bar is made first; with no taskbar strip the other one never shows.
            if (!w.back_bar || IsWindowVisible(h)) w.back_bar = h;
        }
    }
    return w;
}

ScreenRect rect_of(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// What the dock's geometry gives for these slots and settings on a 1920 x 1080 screen.
DockGeometry expected(const std::vector<std::uint8_t>& shapes, DockEdge edge, std::uint32_t gap,
                      bool auto_hide) {
    return test::screen_dock_geometry(shapes, {.edge = edge, .edge_gap = gap, .auto_hide = auto_hide});
}

// Start, File Explorer (always pinned), a separator and the five tray items.
const std::vector<std::uint8_t> kDefaultShapes = {0, 0, 1, 0, 0, 0, 0, 0};

class RunningDock {
public:
    explicit RunningDock(const std::string& config_json) {
        const auto roaming = folder_.fs_path() / L"Roaming";
        const auto local = folder_.fs_path() / L"Local";
        std::filesystem::create_directories(roaming / L"Velmoran");
        std::filesystem::create_directories(local);
        write_file(roaming / L"Velmoran" / L"config.json", config_json);
        env_ = {{L"APPDATA", roaming.wstring()}, {L"LOCALAPPDATA", local.wstring()}};
        exe_ = vm::test::velmoran_exe();
        child_ = Child::start(exe_, L"", env_);
    }
    ~RunningDock() {
        if (child_.running()) {
            Child quit = Child::start(exe_, L"--quit", env_);
            quit.wait_exit(std::chrono::seconds(30));
            if (!child_.wait_exit(std::chrono::seconds(30))) child_.stop();
        }
    }
    bool started() const { return child_.started(); }
    DWORD pid() const { return child_.pid(); }

    // Waits until both dock windows are shown where they belong. The dock moves the visual
    // window first and the input window just after, so a slow machine may show the one
    // before the other: both are waited for.
    DockWindows wait_placed(const ScreenRect& visual_want,
                            const std::optional<ScreenRect>& input_want = std::nullopt) {
        DockWindows w;
        wait_until([&] {
            w = find_dock_windows(child_.pid());
            return w.visual && w.input && IsWindowVisible(w.visual) &&
                   rect_of(w.visual) == visual_want &&
                   (!input_want || rect_of(w.input) == *input_want);
        }, std::chrono::seconds(60));
        return w;
    }

private:
    TempDir folder_;
    std::map<std::wstring, std::optional<std::wstring>> env_;
    std::wstring exe_;
    Child child_;
};

TEST(DockBlackBox, DefaultConfigurationWindowsAndPixels) {
    RunningDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = expected(kDefaultShapes, DockEdge::Bottom, 0, false);
    DockWindows w = dock.wait_placed(g.visual_window_rect, g.input_rect);
    ASSERT_TRUE(w.visual && w.input);
    EXPECT_EQ(rect_of(w.visual), g.visual_window_rect);
    EXPECT_EQ(rect_of(w.input), g.input_rect);
    ASSERT_TRUE(w.back_bar);
    const ScreenRect back_want{0, 1080 - g.appbar_thickness, 1920, 1080};
    // Of the two back bars only the full one shows: found again until it does.
    wait_until([&] {
        w = find_dock_windows(dock.pid());
        return IsWindowVisible(w.back_bar) && rect_of(w.back_bar) == back_want;
    });
    EXPECT_TRUE(IsWindowVisible(w.back_bar));
    EXPECT_EQ(rect_of(w.back_bar), back_want);

    // The bar's colour between two icon squares (dark theme without transparency: #2C2C2E),
    // low enough that the sheen is gone.
    const int x = g.bar_origin.x + static_cast<int>(g.layout.items[0].x + g.layout.items[0].width + 6);
    const int y = g.bar_origin.y + static_cast<int>(g.layout.thickness * 0.75f);
    EXPECT_TRUE(wait_until([&] { return screen_pixel(x, y) == RGB(0x2C, 0x2C, 0x2E); }));
    // Beside the bar: the back bar, in the same colour (opaque here).
    EXPECT_TRUE(wait_until([&] { return screen_pixel(100, 1070) == RGB(0x2C, 0x2C, 0x2E); }));
}

TEST(DockBlackBox, EdgesAndEdgeGap) {
    struct Case { const char* json; DockEdge edge; std::uint32_t gap; };
    const Case cases[] = {
        {R"({"islandEnabled": false, "position": "top"})", DockEdge::Top, 0},
        {R"({"islandEnabled": false, "position": "left", "edgeGap": 10})", DockEdge::Left, 10},
        {R"({"islandEnabled": false, "position": "right"})", DockEdge::Right, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        RunningDock dock(c.json);
        ASSERT_TRUE(dock.started());
        const DockGeometry g = expected(kDefaultShapes, c.edge, c.gap, false);
        DockWindows w = dock.wait_placed(g.visual_window_rect, g.input_rect);
        ASSERT_TRUE(w.visual && w.input);
        EXPECT_EQ(rect_of(w.visual), g.visual_window_rect);
        EXPECT_EQ(rect_of(w.input), g.input_rect);
        ASSERT_TRUE(w.back_bar);
        ScreenRect want{0, 0, 1920, 1080};
        const std::int32_t a = g.appbar_thickness;
        switch (c.edge) {
        case DockEdge::Top: want.bottom = a; break;
        case DockEdge::Left: want.right = a; break;
        case DockEdge::Right: want.left = 1920 - a; break;
        default: break;
        }
        wait_until([&] {
            w = find_dock_windows(dock.pid());
            return rect_of(w.back_bar) == want;
        });
        EXPECT_EQ(rect_of(w.back_bar), want);
    }
}

TEST(DockBlackBox, AutoHideUsesTheRevealStrip) {
    RunningDock dock(R"({"islandEnabled": false, "autoHide": true})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = expected(kDefaultShapes, DockEdge::Bottom, 0, true);
    DockWindows w = dock.wait_placed(g.visual_window_rect);
    ASSERT_TRUE(w.input);
    EXPECT_TRUE(wait_until([&] { return rect_of(w.input) == g.reveal_strip; }));
    EXPECT_TRUE(IsWindowVisible(w.input));
    ASSERT_TRUE(w.back_bar);
    EXPECT_FALSE(IsWindowVisible(w.back_bar));
}

TEST(DockBlackBox, ClickThroughRegionIsTheIcons) {
    RunningDock dock(R"({"islandEnabled": false, "clickThrough": true})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = expected(kDefaultShapes, DockEdge::Bottom, 0, false);
    DockWindows w = dock.wait_placed(g.visual_window_rect);
    ASSERT_TRUE(w.input);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(wait_until([&] { return GetWindowRgn(w.input, rgn) != ERROR; }));
    const ScreenRect in = rect_of(w.input);
    for (std::size_t i = 0; i < g.layout.items.size(); ++i) {
        const ItemRect& r = g.layout.items[i];
        const int cx = g.bar_origin.x + static_cast<int>(r.x + r.width / 2) - in.left;
        const int cy = g.bar_origin.y + static_cast<int>(r.y + r.height / 2) - in.top;
        SCOPED_TRACE(i);
        EXPECT_EQ(PtInRegion(rgn, cx, cy) != FALSE, r.shape == 0);
    }
    // The padding around the icons lets the pointer through.
    EXPECT_FALSE(PtInRegion(rgn, 2, 2));
    DeleteObject(rgn);
}

TEST(DockBlackBox, RunningNotepadAddsOneSlot) {
    Child notepad = Child::start(L"C:\\windows\\system32\\notepad.exe", L"");
    ASSERT_TRUE(notepad.started());
    ASSERT_TRUE(wait_until([&] { return FindWindowW(L"Notepad", nullptr) != nullptr; }));
    RunningDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    const std::vector<std::uint8_t> shapes = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    const DockGeometry g = expected(shapes, DockEdge::Bottom, 0, false);
    DockWindows w = dock.wait_placed(g.visual_window_rect);
    ASSERT_TRUE(w.visual);
    EXPECT_EQ(rect_of(w.visual), g.visual_window_rect);
}

TEST(DockBlackBox, PointerMagnifiesTheIconsUnderIt) {
    RunningDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = expected(kDefaultShapes, DockEdge::Bottom, 0, false);
    DockWindows w = dock.wait_placed(g.visual_window_rect);
    ASSERT_TRUE(w.visual);
    // Just beyond the bar's end at its middle height: empty while the dock rests.
    const int beyond_x = g.bar_origin.x + static_cast<int>(g.layout.length) + 8;
    const int y = g.bar_origin.y + static_cast<int>(g.layout.thickness * 0.75f);
    ASSERT_TRUE(wait_until([&] { return screen_pixel(g.bar_origin.x + 3 + 60, y) == RGB(0x2C, 0x2C, 0x2E); }));
    const COLORREF before = screen_pixel(beyond_x, y);
    EXPECT_NE(before, RGB(0x2C, 0x2C, 0x2E));
    // The pointer along the bar, near its far end: the magnified bar grows past its base end.
    const ItemRect& last = g.layout.items.back();
    const int px = g.bar_origin.x + static_cast<int>(last.x + last.width / 2);
    for (int step = 0; step < 10; ++step) {
        SetCursorPos(px - 100 + step * 10, y);
        Sleep(30);
    }
    EXPECT_TRUE(wait_until([&] {
        SetCursorPos(px, y);
        return screen_pixel(beyond_x, y) == RGB(0x2C, 0x2C, 0x2E);
    }));
    SetCursorPos(10, 10);
}

// A plain white window on a thread of its own (so it paints), stacked under the dock's topmost
// windows: what lies behind the dock.
class BrightWindow {
public:
    explicit BrightWindow(const ScreenRect& r) : thread_([this, r] { run(r); }) {
        wait_until([&] { return shown_.load(); }, std::chrono::seconds(20));
    }
    ~BrightWindow() {
        while (!thread_id_.load()) std::this_thread::yield();
        PostThreadMessageW(thread_id_.load(), WM_QUIT, 0, 0);
        thread_.join();
    }

private:
    void run(const ScreenRect& r) {
        thread_id_ = GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"VelmoranTestBright";
        RegisterClassW(&wc);
        HWND h = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"bright",
                                 WS_POPUP | WS_VISIBLE, r.left, r.top, r.width(), r.height(), nullptr, nullptr,
                                 wc.hInstance, nullptr);
        UpdateWindow(h);
        shown_ = h != nullptr;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        DestroyWindow(h);
    }

    std::atomic<DWORD> thread_id_{0};
    std::atomic<bool> shown_{false};
    std::thread thread_;
};

// Over a bright window, the part of the visual window outside the input window shows what lies
// behind it while the pointer is in the dock, as it does at rest: nothing there is drawn black.
TEST(DockBlackBox, OutsideTheInputWindowTheDesktopShowsWhileMagnified) {
    RunningDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = expected(kDefaultShapes, DockEdge::Bottom, 0, false);
    DockWindows w = dock.wait_placed(g.visual_window_rect);
    ASSERT_TRUE(w.visual && w.input);
    const ScreenRect& v = g.visual_window_rect;
    const ScreenRect& in = g.input_rect_active;
    ASSERT_LT(v.top, in.top - 6);
    ASSERT_LT(v.left, in.left - 6);
    BrightWindow bright({v.left - 20, v.top - 20, v.right + 20, v.bottom});
    const Rgb white{255, 255, 255};
    // Points of the visual window outside even the larger input window, far from the bar and its
    // shadow: the band above and the two margins beside the magnified icons.
    const int top = v.top + 2, side = in.top + 5;
    const std::vector<std::pair<int, int>> points = {
        {v.left + 2, top}, {(v.left + v.right) / 2, top}, {v.right - 3, top},
        {v.left + 3, side}, {v.right - 4, side}, {in.left - 3, top + 10}, {in.right + 2, top + 10}};
    const auto all_bright = [&] {
        Screenshot shot;
        for (auto [x, y] : points)
            if (!near_colour(shot.at(x, y), white)) return false;
        return true;
    };
    ASSERT_TRUE(wait_until(all_bright)) << "the bright window does not show round the dock at rest";

    // The pointer on the first icon: its magnified tile covers a point above the bar that the
    // bar at rest leaves clear.
    const ItemRect& first = g.layout.items.front();
    const int px = g.bar_origin.x + static_cast<int>(first.x + first.width / 2);
    const int py = g.bar_origin.y + static_cast<int>(g.layout.thickness / 2);
    const int grown_y = g.bar_origin.y - 12;
    ASSERT_TRUE(wait_until([&] {
        SetCursorPos(px, py);
        return rect_of(w.input) == in && !near_colour(Screenshot().at(px, grown_y), white);
    })) << "the icon under the pointer never grew";
    Screenshot shot;
    for (auto [x, y] : points) {
        const Rgb c = shot.at(x, y);
        EXPECT_TRUE(near_colour(c, white)) << "at " << x << "," << y << ": " << c.r << "," << c.g << "," << c.b;
    }
    SetCursorPos(10, 10);
}

}  // namespace
}  // namespace vm
