// The real dock under Wine: the tray's overflow button, with a helper window of the quick
// settings' class standing in for the Windows flyout that opens. The close button shows at its corner; a click
// inside keeps both, Escape or a click outside closes both.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "bar/layout.h"
#include "dock/screen_geometry.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

class TrayDock : public test::FolderDock {
public:
    TrayDock() : FolderDock(R"({"islandEnabled": false})") {}
};

// Start, File Explorer, the stand-in flyout's program (a plain window here, so the dock lists it),
// a separator, then the overflow and four tray items.
DockGeometry dock_with_flyout_program() { return test::screen_dock_geometry({0, 0, 0, 1, 0, 0, 0, 0, 0}); }

POINT overflow_item_centre() {
    const DockGeometry g = dock_with_flyout_program();
    const ItemRect& item = g.layout.items[4];
    return {g.bar_origin.x + int(item.x + item.width / 2), g.bar_origin.y + int(item.y + item.height / 2)};
}

// The dock has taken in the flyout's program: its bar has its new width.
bool dock_lists_flyout_program(DWORD pid) {
    const ScreenRect want = dock_with_flyout_program().visual_window_rect;
    const test::DockWindowSet w = test::find_dock_window_set(pid);
    if (!w.visual) return false;
    const RECT r = test::window_rect_of(w.visual);
    return r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
}

// Glides there (the dock takes the hover from the motion), then clicks.
void click_at(POINT p) {
    test::glide_to(p);
    test::send_buttons();
}

void press_escape() { test::send_key(VK_ESCAPE); }

HWND close_button(DWORD pid) {
    for (const auto& w : test::windows_of_class(L"VelmoranPanelClose", pid))
        if (IsWindowVisible(w.hwnd)) return w.hwnd;
    return nullptr;
}

HWND flyout_window() {
    HWND w = FindWindowW(L"ControlCenterWindow", nullptr);
    return w && IsWindowVisible(w) ? w : nullptr;
}

// The button right above the flyout's top-right corner once it has faded in (96 DPI).
bool at_the_corner(DWORD pid) {
    HWND button = close_button(pid), flyout = flyout_window();
    if (!button || !flyout) return false;
    RECT b{}, f{};
    GetWindowRect(button, &b);
    GetWindowRect(flyout, &f);
    return b.right == f.right && b.bottom == f.top - 6 && b.right - b.left == 26 && b.bottom - b.top == 26;
}

std::string describe(DWORD pid) {
    std::string out;
    for (const auto& w : test::windows_of_class(L"VelmoranPanelClose", pid)) {
        RECT r{};
        GetWindowRect(w.hwnd, &r);
        out += " button " + std::to_string(IsWindowVisible(w.hwnd)) + " " + std::to_string(r.left) + "," +
               std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    if (HWND f = FindWindowW(L"ControlCenterWindow", nullptr)) {
        RECT r{};
        GetWindowRect(f, &r);
        out += " flyout " + std::to_string(IsWindowVisible(f)) + " " + std::to_string(r.left) + "," +
               std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    return out;
}

// Opens the stand-in flyout, then clicks the overflow item: the dock looks for a flyout only for a
// few seconds after the click, less than a helper program may take to start on a loaded machine.
test::Child open_flyout(TrayDock& dock) {
    test::Child flyout = test::Child::start(test::helper_path(L"shell_fake_window.exe"),
                                            L"ControlCenterWindow Flyout");
    EXPECT_TRUE(wait_until([] { return flyout_window() != nullptr; }, 60s));
    EXPECT_TRUE(wait_until([&] { return dock_lists_flyout_program(dock.process().pid()); }, 60s));
    click_at(overflow_item_centre());
    EXPECT_TRUE(wait_until([&] { return at_the_corner(dock.process().pid()); }, 30s))
        << dock.process().err() << describe(dock.process().pid());
    return flyout;
}

// One flyout per dock: after a close the dock still watches for a flyout until the wait after the
// show has run out, so a stand-in opened again meanwhile gets the button at once and the overflow
// click that follows is a click outside it.
TEST(CloseButtonBlackBox, OverTheOverflowEscapeClosesBoth) {
    TrayDock dock;
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, 60s))
        << dock.process().err();
    const DWORD pid = dock.process().pid();
    test::Child flyout = open_flyout(dock);
    ASSERT_TRUE(at_the_corner(pid)) << describe(pid);
    press_escape();
    EXPECT_TRUE(wait_until([] { return flyout_window() == nullptr; }, 30s));
    EXPECT_TRUE(wait_until([&] { return close_button(pid) == nullptr; }, 30s));
}

TEST(CloseButtonBlackBox, AClickInsideKeepsBothAndOneOutsideClosesBoth) {
    TrayDock dock;
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, 60s))
        << dock.process().err();
    const DWORD pid = dock.process().pid();
    test::Child flyout = open_flyout(dock);
    ASSERT_TRUE(at_the_corner(pid)) << describe(pid);
    RECT f{};
    GetWindowRect(flyout_window(), &f);
    click_at({(f.left + f.right) / 2, (f.top + f.bottom) / 2});
    Sleep(500);  // room for a wrong close to show
    EXPECT_TRUE(flyout_window() != nullptr) << describe(pid);
    EXPECT_TRUE(close_button(pid) != nullptr) << describe(pid);
    click_at({1700, 300});
    EXPECT_TRUE(wait_until([] { return flyout_window() == nullptr; }, 30s));
    EXPECT_TRUE(wait_until([&] { return close_button(pid) == nullptr; }, 30s));
}

}  // namespace
}  // namespace vm
