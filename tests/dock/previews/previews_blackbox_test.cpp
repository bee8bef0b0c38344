// The real dock under Wine, where windows have no live thumbnails: resting on and clicking an
// app with two windows never opens a previews popup, and the click brings the windows back.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "bar/layout.h"
#include "dock/screen_geometry.h"
#include "support/dock_program.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

using PreviewsDock = test::FolderDock;

// Start, File Explorer (always first), the pinned program, a separator, the tray.
POINT pinned_item_centre() {
    const DockGeometry g = test::screen_dock_geometry({0, 0, 0, 1, 0, 0, 0, 0, 0});
    const ItemRect& item = g.layout.items[2];
    return {g.bar_origin.x + int(item.x + item.width / 2), g.bar_origin.y + int(item.y + item.height / 2)};
}

bool previews_popup_shown() {
    for (const auto& w : test::windows_of_class(L"VelmoranWindowPreviews"))
        if (IsWindowVisible(w.hwnd)) return true;
    return false;
}

TEST(PreviewsBlackBox, HoverAndClickWithoutThumbnailsOpenNoPopup) {
    // A click that wrongly starts another notepad must not outlive the test.
    test::EndProgramsOfClasses launched({L"Notepad"});
    const std::wstring notepad = test::system_program(L"notepad.exe");
    // No minimised-window items: the bar keeps its slots while both notepads are minimised; no genie:
    // a window comes back at once.
    PreviewsDock dock(R"({"islandEnabled": false, "windowPreviews": true, "clickShowsWindows": true,)"
                      R"( "showMinimized": false, "genie": false, "pinned": ["c:\\windows\\system32\\notepad.exe"]})");
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, 60s))
        << dock.process().err();
    test::Child first = test::Child::start(notepad, L"");
    test::Child second = test::Child::start(notepad, L"");
    HWND a = nullptr, b = nullptr;
    ASSERT_TRUE(wait_until([&] {
        a = test::find_window_of_process(first.pid());
        b = test::find_window_of_process(second.pid());
        return a && b;
    }));
    const POINT item = pinned_item_centre();
    // Resting on the item longer than the previews' wait opens nothing.
    test::glide_to(item);
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_FALSE(previews_popup_shown());
        Sleep(50);
    }
    // With both minimised, a click brings them back as without previews.
    ShowWindow(a, SW_MINIMIZE);
    ShowWindow(b, SW_MINIMIZE);
    ASSERT_TRUE(wait_until([&] { return IsIconic(a) && IsIconic(b); }));
    // Windows puts another window in front of a minimised one; Wine without a window manager keeps
    // the minimised window in front, and a click on its item would minimise it again.
    // A tool window: the dock lists no item for it.
    HWND other = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 900, 100, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(other);
    ASSERT_TRUE(wait_until([&] {
        SetForegroundWindow(other);
        return GetForegroundWindow() == other;
    }));
    ASSERT_TRUE(wait_until([&] {
        test::click_after_glide(item);
        const bool back = wait_until([&] {
            HWND fg = GetForegroundWindow();
            return (fg == a || fg == b) && !IsIconic(fg);
        }, 10s);
        EXPECT_FALSE(previews_popup_shown());
        return back;
    }, 120s)) << "the windows stayed minimised; in front " << GetForegroundWindow() << " (" << a << ", " << b
              << "), minimised " << IsIconic(a) << IsIconic(b) << "\n" << dock.process().err();
    EXPECT_TRUE(dock.running()) << dock.process().err();
    DestroyWindow(other);
}

}  // namespace
}  // namespace vm
