// The real dock under Wine: its four tray buttons open the dock's own panel beside them, a second
// click closes it, another button switches the page, and each page has the size that follows
// from what Wine reports (no Wi-Fi adapter, no battery, no sound device, notifications unavailable).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "bar/layout.h"
#include "dock/screen_geometry.h"
#include "bar/placement.h"
#include "support/dock_program.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using vm::test::Child;
using vm::test::wait_until;

struct Found {
    HWND window = nullptr;
    RECT rect{};
};

struct Search {
    DWORD pid;
    Found found;
};

BOOL CALLBACK find_panel(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (owner == s->pid && std::wstring(cls) == L"VelmoranMacPanel") {
        s->found.window = h;
        GetWindowRect(h, &s->found.rect);
        return FALSE;
    }
    return TRUE;
}

Found panel_of(DWORD pid) {
    Search s{pid, {}};
    EnumWindows(find_panel, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Start, File Explorer, a separator, then overflow, network, volume, notifications, quick settings.
const std::vector<std::uint8_t> kShapes = {0, 0, 1, 0, 0, 0, 0, 0};

DockGeometry geometry() { return test::screen_dock_geometry(kShapes); }

// At `across` of the bar's thickness from its top (0.5: the middle).
POINT item_point(const DockGeometry& g, int index, float across) {
    const auto& item = g.layout.items[index];
    return POINT{g.bar_origin.x + static_cast<int>(item.x + item.width / 2),
                 g.bar_origin.y + static_cast<int>(g.layout.thickness * across)};
}
POINT item_centre(const DockGeometry& g, int index) { return item_point(g, index, 0.5f); }

// Every event carries its point: under Wine, a press sent wherever the pointer happens to be
// can land where the pointer was a few clicks earlier (Wine's cursor catches up with the X
// pointer late, on a loaded machine). The dock then acts on the button it hovers, while the
// panel's watch sees a press outside that button.
void click(POINT p) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    const DWORD buttons[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        in[i].type = INPUT_MOUSE;
        // The middle of the pixel, in the 0-65535 units absolute input counts in.
        in[i].mi.dx = static_cast<LONG>((2 * p.x + 1) * 65536LL / (2 * w));
        in[i].mi.dy = static_cast<LONG>((2 * p.y + 1) * 65536LL / (2 * h));
        in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons[i];
    }
    SendInput(3, in, sizeof(INPUT));
}

// The dock is up once its window is placed and shown.
bool dock_window_shown() {
    return wait_until([] {
        HWND w = FindWindowW(L"VelmoranWindow", nullptr);
        return w && IsWindowVisible(w);
    });
}

struct PageSize {
    int width, height;  // the window: the body and 28 pixels of shadow on every side
};

TEST(PanelBlackBox, TrayButtonsOpenSwitchAndCloseThePanel) {
    vm::test::TempDir folder;
    const auto roaming = folder.fs_path() / L"Roaming";
    const auto local = folder.fs_path() / L"Local";
    std::filesystem::create_directories(roaming / L"Velmoran");
    std::filesystem::create_directories(local);
    vm::test::write_file(roaming / L"Velmoran" / L"config.json", R"({"islandEnabled": false})");
    const std::map<std::wstring, std::optional<std::wstring>> env = {{L"APPDATA", roaming.wstring()},
                                                                     {L"LOCALAPPDATA", local.wstring()}};
    const std::wstring exe = vm::test::velmoran_exe();
    Child dock = Child::start(exe, L"", env);
    ASSERT_TRUE(dock.started());
    struct Stop {
        Child& dock;
        const std::wstring& exe;
        const std::map<std::wstring, std::optional<std::wstring>>& env;
        ~Stop() {
            if (!dock.running()) return;
            Child quit = Child::start(exe, L"--quit", env);
            quit.wait_exit(std::chrono::seconds(30));
            if (!dock.wait_exit(std::chrono::seconds(30))) dock.stop();
        }
    } stop{dock, exe, env};

    const DockGeometry g = geometry();
    ASSERT_TRUE(dock_window_shown());

    // Beside the button: centred on it within the magnified icon's shift, and above the dock.
    const auto shown = [&](PageSize size, POINT anchor) {
        return [&dock, size, anchor] {
            const Found f = panel_of(dock.pid());
            if (!f.window || !IsWindowVisible(f.window)) return false;
            const int cx = (f.rect.left + f.rect.right) / 2;
            return f.rect.right - f.rect.left == size.width && f.rect.bottom - f.rect.top == size.height &&
                   std::abs(cx - anchor.x) <= 40 && f.rect.bottom - 28 < anchor.y;
        };
    };
    const auto hidden = [&] {
        const Found f = panel_of(dock.pid());
        return f.window && !IsWindowVisible(f.window);
    };
    const POINT network = item_centre(g, 4), sound = item_centre(g, 5), notes = item_centre(g, 6),
                quick = item_centre(g, 7);
    // Network: no Wi-Fi adapter and no wire, so "No connection" and airplane mode.
    const PageSize network_size{304 + 56, 190 + 56};
    // Sound: the slider and "No audio output".
    const PageSize sound_size{304 + 56, 220 + 56};
    // Quick settings: Wi-Fi without adapter, network, airplane, Focus and night light.
    const PageSize quick_size{304 + 56, 273 + 56};
    // Notifications: the access message with its link.
    const PageSize notes_size{360 + 56, 199 + 56};

    click(network);
    EXPECT_TRUE(wait_until(shown(network_size, network)));
    click(network);
    EXPECT_TRUE(wait_until(hidden));

    click(sound);
    EXPECT_TRUE(wait_until(shown(sound_size, sound)));
    click(quick);
    // The display status is read by a worker that asks WMI, slow on a loaded machine.
    EXPECT_TRUE(wait_until(shown(quick_size, quick), std::chrono::seconds(150)))
        << "quick settings page: " << [&] {
               const Found f = panel_of(dock.pid());
               return std::to_string(f.rect.left) + "," + std::to_string(f.rect.top) + " " +
                  std::to_string(f.rect.right - f.rect.left) + "x" + std::to_string(f.rect.bottom - f.rect.top) +
                  " for the button at " + std::to_string(quick.x) + "," + std::to_string(quick.y);
           }();
    click(notes);
    EXPECT_TRUE(wait_until(shown(notes_size, notes)));
    click(notes);
    EXPECT_TRUE(wait_until(hidden));
    const Found f = panel_of(dock.pid());
    std::printf("panel last at %ld,%ld %ldx%ld\n", f.rect.left, f.rect.top, f.rect.right - f.rect.left,
                f.rect.bottom - f.rect.top);
}


bool panel_visible(DWORD pid) {
    const Found f = panel_of(pid);
    return f.window && IsWindowVisible(f.window);
}

// Waits until the panel shows and then stays for `after` (the grace of 300 ms long past), as
// a person looks at it before clicking again.
bool wait_shown_then_linger(DWORD pid, std::chrono::milliseconds after) {
    if (!wait_until([&] { return panel_visible(pid); })) return false;
    Sleep(static_cast<DWORD>(after.count()));
    return panel_visible(pid);
}

// Hidden, and still hidden a while later: the panel that closed and opened again 76-255 ms
// after the close would show here.
bool stays_hidden(DWORD pid) {
    if (!wait_until([&] { return !panel_visible(pid); })) return false;
    for (int i = 0; i < 20; ++i) {
        Sleep(50);
        if (panel_visible(pid)) return false;
    }
    return true;
}

TEST(PanelBlackBox, ASecondClickOnItsButtonClosesThePanelForGood) {
    vm::test::FolderDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started() && dock_window_shown());
    const DWORD pid = dock.process().pid();
    const DockGeometry g = geometry();
    struct Case {
        const char* name;
        int item;
        float across;
        std::chrono::milliseconds after;
    };
    // The middle of the bar and its lower rows, where the magnified icon's top (the anchor) is
    // farthest away; 1-2 s after opening, as people click.
    const Case cases[] = {
        {"quick settings, middle, 1.2 s", 7, 0.5f, std::chrono::milliseconds(1200)},
        {"quick settings, low, 1.8 s", 7, 0.85f, std::chrono::milliseconds(1800)},
        {"network, low, 1 s", 4, 0.8f, std::chrono::milliseconds(1000)},
        {"sound, middle, 1.5 s", 5, 0.5f, std::chrono::milliseconds(1500)},
        {"notifications, top, 1.2 s", 6, 0.15f, std::chrono::milliseconds(1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT at = item_point(g, c.item, c.across);
        vm::test::glide_to(at);
        vm::test::send_buttons();
        ASSERT_TRUE(wait_shown_then_linger(pid, c.after));
        vm::test::send_buttons();
        EXPECT_TRUE(stays_hidden(pid));
        SetCursorPos(960, 300);
    }
    EXPECT_TRUE(dock.running()) << dock.err();
}

TEST(PanelBlackBox, EveryOutsideClickAfterTheGraceClosesThePanel) {
    vm::test::FolderDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started() && dock_window_shown());
    const DWORD pid = dock.process().pid();
    const DockGeometry g = geometry();
    // The first seconds after opening, when the page's status workers report back, are where
    // the clicks used to be lost; each page and several moments.
    const int items[] = {7, 4, 5, 6};
    const int after_ms[] = {400, 800, 1500, 2000};
    const POINT outside[] = {{300, 300}, {1600, 200}, {960, 500}};
    int round = 0;
    for (int item : items) {
        for (int ms : after_ms) {
            SCOPED_TRACE("item " + std::to_string(item) + ", " + std::to_string(ms) + " ms");
            vm::test::glide_to(item_centre(g, item));
            vm::test::send_buttons();
            ASSERT_TRUE(wait_shown_then_linger(pid, std::chrono::milliseconds(ms)));
            const POINT p = outside[round++ % 3];
            SetCursorPos(p.x, p.y);
            vm::test::send_buttons();
            EXPECT_TRUE(stays_hidden(pid));
        }
    }
    EXPECT_TRUE(dock.running()) << dock.err();
}

}  // namespace
}  // namespace vm
