// The real dock following the desktop's windows under Wine and Xvfb: a started program becomes a
// running item and, once closed, a recent one saved to config.json; a full-screen window hides
// the dock while a maximised one does not; a left click on a running item minimises it and a
// second one brings it back, a Shift-click and a middle click start another instance; a pinned
// program gone since the start reports the shell's refusal; the tray's overflow button opens the
// overflow beside it on each edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bar/layout.h"
#include "dock/screen_geometry.h"
#include "base/text.h"
#include "config/config.h"
#include "shell/system_flyouts.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/fake_overflow.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;

// The dock's geometry for these slots on the 1920 x 1080 test screen, default sizes.
DockGeometry expected(const std::vector<std::uint8_t>& shapes, DockEdge edge = DockEdge::Bottom) {
    return test::screen_dock_geometry(shapes, {.edge = edge});
}
// Start, File Explorer, one more app, the separator and the five tray items.
const std::vector<std::uint8_t> kThreeApps = {0, 0, 0, 1, 0, 0, 0, 0, 0};

bool same(const RECT& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A dock with its own user folders and configuration, stopped whatever happens.
class Dock {
public:
    explicit Dock(const std::string& config_json) {
        std::filesystem::create_directories(folder_.fs_path() / L"Roaming" / L"Velmoran");
        std::filesystem::create_directories(folder_.fs_path() / L"Local");
        write_file(config_file(), config_json);
        process_ = start_captured(velmoran_exe(), {},
                                  {{L"APPDATA", folder_.path() + L"\\Roaming"}, {L"LOCALAPPDATA", folder_.path() + L"\\Local"}});
    }
    ~Dock() {
        if (process_) stop_dock(*process_);
    }
    std::wstring config_file() const { return folder_.path() + L"\\Roaming\\Velmoran\\config.json"; }
    const TempDir& folder() const { return folder_; }
    Started& process() { return *process_; }
    DockWindowSet windows() { return find_dock_window_set(process_->pid()); }
    bool placed_at(const ScreenRect& want) {
        RECT last{};
        bool ok = wait_until([&] {
            auto w = windows();
            if (w.visual) last = window_rect_of(w.visual);
            return w.visual && IsWindowVisible(w.visual) && same(last, want);
        });
        if (!ok)
            ADD_FAILURE() << "dock at " << last.left << "," << last.top << "," << last.right << "," << last.bottom
                          << " not " << want.left << "," << want.top << "," << want.right << "," << want.bottom;
        return ok;
    }
    bool shown(bool want) {
        return wait_until([&] {
            auto w = windows();
            return w.visual && (IsWindowVisible(w.visual) != FALSE) == want;
        });
    }

private:
    TempDir folder_{L"vm-windows"};
    std::unique_ptr<Started> process_;
};

HWND window_of(const Child& child) {
    HWND w = nullptr;
    wait_until([&] { return (w = find_window_of_process(child.pid())) != nullptr; });
    return w;
}

// The slot's centre on the screen.
ScreenPoint slot_centre(const DockGeometry& g, std::size_t slot) {
    const ItemRect& r = g.layout.items[slot];
    return bar_to_screen_rounded(g.edge, g.bar_origin, g.layout.thickness, {r.x + r.width / 2, r.y + r.height / 2});
}

// The pointer glides along the bar onto the slot's centre (the dock magnifies under it), then presses.
void click_slot(const DockGeometry& g, std::size_t slot, DWORD down, DWORD up, bool shift = false) {
    const ScreenPoint c = slot_centre(g, slot);
    click_after_glide({c.x, c.y}, down, up, shift, is_vertical(g.edge));
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Shown or not: a minimised notepad may be hidden here.
std::size_t notepads() { return windows_of_class(L"Notepad").size(); }

// The notepads the dock starts are no children of the test: they would outlive it, so they are
// closed whatever happens.
struct NotepadsClosed {
    ~NotepadsClosed() {
        for (const auto& w : windows_of_class(L"Notepad")) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(wait_until([] { return notepads() == 0; }));
    }
};

TEST(DockWindowsE2E, StartedProgramRunsThenBecomesRecent) {
    Dock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.placed_at(expected({0, 0, 1, 0, 0, 0, 0, 0}).visual_window_rect)) << dock.process().err();

    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    ASSERT_TRUE(notepad.started());
    // One more item: the running notepad.
    ASSERT_TRUE(dock.placed_at(expected(kThreeApps).visual_window_rect)) << dock.process().err();

    HWND window = window_of(notepad);
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(notepad.wait_exit(60s));
    EXPECT_TRUE(wait_until([&] {
        auto text = read_file(dock.config_file());
        if (!text) return false;
        auto config = parse_config(*text);
        return config.ok() && config.value().recent.size() == 1 &&
               config.value().recent[0].ends_with("\\notepad.exe");
    })) << read_file(dock.config_file()).value_or("");
}

TEST(DockWindowsE2E, FullScreenWindowHidesTheDockMaximisedOneDoesNot) {
    // A maximised, resizable notepad in front from the start: the dock stays.
    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    HWND editor = window_of(notepad);
    ASSERT_TRUE(editor);
    ShowWindow(editor, SW_MAXIMIZE);
    SetForegroundWindow(editor);
    ASSERT_TRUE(wait_until([&] { return IsZoomed(editor) && GetForegroundWindow() == editor; }));
    Dock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.placed_at(expected(kThreeApps).visual_window_rect)) << dock.process().err();

    // A borderless window over the whole monitor hides the dock until it goes.
    HWND cover = CreateWindowExW(0, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(cover);
    SetForegroundWindow(cover);
    EXPECT_TRUE(dock.shown(false));
    DestroyWindow(cover);
    SetForegroundWindow(editor);
    EXPECT_TRUE(dock.shown(true));
}

TEST(DockWindowsE2E, ClicksMinimiseRestoreAndStartAnother) {
    // No minimised-window items: the bar keeps its slots while notepad is minimised.
    NotepadsClosed closed;
    Dock dock(R"({"islandEnabled": false, "showMinimized": false})");
    const DockGeometry g = expected(kThreeApps);
    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    HWND editor = window_of(notepad);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(dock.placed_at(g.visual_window_rect)) << dock.process().err();
    SetForegroundWindow(editor);
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == editor; }));

    // Start, File Explorer, then the running notepad: the click leaves it in front, so it minimises.
    click_slot(g, 2, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(wait_until([&] { return IsIconic(editor) != FALSE; })) << dock.process().err();
    // A second click brings it back, though the minimised window may still be the foreground one
    // (as when no other window takes its place).
    click_slot(g, 2, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(wait_until([&] { return !IsIconic(editor) && IsWindowVisible(editor); })) << dock.process().err();

    click_slot(g, 2, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, true);
    EXPECT_TRUE(wait_until([&] { return notepads() == 2; })) << dock.process().err();
    click_slot(g, 2, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP);
    EXPECT_TRUE(wait_until([&] { return notepads() == 3; })) << dock.process().err();
}

TEST(DockWindowsE2E, PinnedProgramDeletedAfterStartPrintsTheShellError) {
    TempDir programs(L"vm-gone");
    const std::filesystem::path exe = programs.fs_path() / L"gone.exe";
    std::filesystem::copy_file(system_program(L"notepad.exe"), exe);
    std::string pinned;
    for (char c : wide_to_utf8(exe.wstring())) pinned += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Dock dock(R"({"islandEnabled": false, "pinned": [")" + pinned + R"("]})");
    const DockGeometry g = expected(kThreeApps);
    ASSERT_TRUE(dock.placed_at(g.visual_window_rect)) << dock.process().err();
    std::error_code gone;
    ASSERT_TRUE(wait_until([&] { return std::filesystem::remove(exe, gone); })) << gone.message();

    // Start, File Explorer, then the pin: the click opens nothing and says why.
    // The dock keeps app ids lower-cased.
    const std::string line =
        lower("velmoran: no se pudo abrir `" + wide_to_utf8(exe.wstring()) + "` (código 2 del shell)");
    click_slot(g, 2, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(wait_until([&] { return lower(dock.process().err()).find(line) != std::string::npos; }))
        << dock.process().err();
    EXPECT_EQ(notepads(), 0u);
}

POINT top_left(HWND w) {
    const RECT r = window_rect_of(w);
    return {r.left, r.top};
}

BYTE alpha_of(HWND w) {
    BYTE alpha = 0;
    return GetLayeredWindowAttributes(w, nullptr, &alpha, nullptr) ? alpha : 0;
}

TEST(DockWindowsE2E, OverflowButtonOpensTheOverflowBesideItsItemOnEachEdge) {
    // Start, File Explorer, the separator, then the tray with the overflow button first.
    const std::vector<std::uint8_t> shapes = {0, 0, 1, 0, 0, 0, 0, 0};
    constexpr std::size_t kOverflowSlot = 3;
    struct Case {
        const char* position;
        DockEdge edge;
        POINT outward;  // the direction the overflow slides in from
    } cases[] = {
        {"bottom", DockEdge::Bottom, {0, 1}},
        {"top", DockEdge::Top, {0, -1}},
        {"left", DockEdge::Left, {-1, 0}},
        {"right", DockEdge::Right, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Under Wine a stand-in's keyboard hook hears nothing more once the dock that used it has
        // ended, so each dock gets its own.
        FakeOverflow overflow(kOverflowXamlClass);
        ASSERT_TRUE(overflow.window());
        Dock dock(std::string(R"({"islandEnabled": false, "position": ")") + c.position + "\"}");
        const DockGeometry g = expected(shapes, c.edge);
        ASSERT_TRUE(dock.placed_at(g.visual_window_rect)) << dock.process().err();

        click_slot(g, kOverflowSlot, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
        // Slid in from a few pixels outward and faded in.
        ASSERT_TRUE(wait_until([&] { return IsWindowVisible(overflow.window()) && alpha_of(overflow.window()) == 255; }))
            << dock.process().err();
        const POINT held = top_left(overflow.window());
        const std::vector<POINT> moves = overflow.moves();
        ASSERT_FALSE(moves.empty());
        const long first = (moves.front().x - held.x) * c.outward.x + (moves.front().y - held.y) * c.outward.y;
        EXPECT_GT(first, 0) << moves.front().x << "," << moves.front().y;
        EXPECT_LE(first, 10) << moves.front().x << "," << moves.front().y;

        // Beside the item, 6 px off its edge and centred on it along the bar; on the monitor, 6 px
        // or more inside it. The dock places it beside the item as it stood at the click, which the
        // pointer may still have magnified on a slow machine: up to kGrowth further out.
        const RECT box = window_rect_of(overflow.window());
        const ItemRect& r = g.layout.items[kOverflowSlot];
        const ScreenRect item =
            bar_rect_to_screen(g.edge, g.bar_origin, g.layout.thickness, r.x, r.y, r.x + r.width, r.y + r.height);
        EXPECT_TRUE(box.left >= 6 && box.top >= 6 && box.right <= 1920 - 6 && box.bottom <= 1080 - 6);
        constexpr long kGrowth = 32;
        switch (c.edge) {
            case DockEdge::Bottom: EXPECT_TRUE(box.bottom <= item.top - 5 && box.bottom >= item.top - 7 - kGrowth) << box.bottom; break;
            case DockEdge::Top: EXPECT_TRUE(box.top >= item.bottom + 5 && box.top <= item.bottom + 7 + kGrowth) << box.top; break;
            case DockEdge::Left: EXPECT_TRUE(box.left >= item.right + 5 && box.left <= item.right + 7 + kGrowth) << box.left; break;
            case DockEdge::Right: EXPECT_TRUE(box.right <= item.left - 5 && box.right >= item.left - 7 - kGrowth) << box.right; break;
        }
        if (is_vertical(c.edge))
            EXPECT_NEAR(box.top + box.bottom, item.top + item.bottom, 4);
        else
            EXPECT_NEAR(box.left + box.right, item.left + item.right, 4);

        // Held there: moved away, it comes back.
        SetWindowPos(overflow.window(), nullptr, held.x + 100, held.y + 100, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(wait_until([&] {
            const POINT now = top_left(overflow.window());
            return now.x == held.x && now.y == held.y;
        }));

        // A second click on the button closes it.
        click_slot(g, kOverflowSlot, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
        EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(overflow.window()); })) << dock.process().err();
    }
}

std::string keys_text(const std::vector<DWORD>& keys) {
    std::string out;
    for (DWORD k : keys) out += std::to_string(k) + " ";
    return out.empty() ? "none" : out;
}

// Every click on the overflow button opens the overflow, the first one soon after the dock came
// up and each one after it was closed again by the next click.
TEST(DockWindowsE2E, EveryClickOnTheOverflowButtonOpensIt) {
    const std::vector<std::uint8_t> shapes = {0, 0, 1, 0, 0, 0, 0, 0};
    constexpr std::size_t kOverflowSlot = 3;
    FakeOverflow overflow(kOverflowXamlClass);
    ASSERT_TRUE(overflow.window());
    Dock dock(R"({"islandEnabled": false})");
    const DockGeometry g = expected(shapes, DockEdge::Bottom);
    ASSERT_TRUE(dock.placed_at(g.visual_window_rect)) << dock.process().err();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t heard = overflow.keys().size();
        click_slot(g, kOverflowSlot, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(wait_until([&] { return IsWindowVisible(overflow.window()) && alpha_of(overflow.window()) == 255; }))
            << "keys heard since the click: " << [&] {
                   const std::vector<DWORD> all = overflow.keys();
                   return keys_text(std::vector<DWORD>(all.begin() + std::min(heard, all.size()), all.end()));
               }() << "\n" << dock.process().err();
        click_slot(g, kOverflowSlot, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(overflow.window()); })) << dock.process().err();
    }
}

}  // namespace
}  // namespace vm::test
