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
#include "bar/placement.h"
#include "support/dock_program.h"
#include "support/files.h"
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

DockGeometry geometry() {
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.edge = DockEdge::Bottom;
    in.k = 77.0f / 48.0f;
    in.metrics = fit_dock_metrics(kShapes, requested_metrics(48, 12, 9, 1), in.k, 1920.0f, 1080.0f, 1);
    return compute_geometry(kShapes, in);
}

POINT item_centre(const DockGeometry& g, int index) {
    const auto& item = g.layout.items[index];
    return POINT{g.bar_origin.x + static_cast<int>(item.x + item.width / 2),
                 g.bar_origin.y + static_cast<int>(g.layout.thickness / 2)};
}

void click(POINT p) {
    SetCursorPos(p.x, p.y);
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof(INPUT));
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
    // The dock is up once its windows are placed.
    ASSERT_TRUE(wait_until([&] {
        HWND w = FindWindowW(L"VelmoranWindow", nullptr);
        return w && IsWindowVisible(w);
    }));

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

}  // namespace
}  // namespace vm
