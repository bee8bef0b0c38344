// The real dock under Wine and Xvfb: its right-click menus at their anchors, chosen by keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "bar/layout.h"
#include "support/dock_program.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using test::wait_until;

class MenuDock {
public:
    explicit MenuDock(const std::string& config_json) {
        roaming_ = folder_.fs_path() / L"Roaming";
        std::filesystem::create_directories(roaming_ / L"Velmoran");
        std::filesystem::create_directories(folder_.fs_path() / L"Local");
        config_ = roaming_ / L"Velmoran" / L"config.json";
        test::write_file(config_.wstring(), config_json);
        env_ = {{L"APPDATA", roaming_.wstring()}, {L"LOCALAPPDATA", (folder_.fs_path() / L"Local").wstring()}};
        dock_ = test::start_captured(test::velmoran_exe(), {}, env_);
    }
    ~MenuDock() {
        if (!dock_) return;
        auto quit = test::start_captured(test::velmoran_exe(), {L"--quit"}, env_);
        if (quit) quit->wait(std::chrono::seconds(30));
        if (!dock_->wait(std::chrono::seconds(30))) dock_->terminate();
    }
    test::Started& process() { return *dock_; }
    bool started() const { return dock_ != nullptr; }
    std::string config_text() const { return test::read_file(config_.wstring()).value_or(""); }

private:
    test::TempDir folder_;
    std::filesystem::path roaming_, config_;
    std::vector<std::pair<std::wstring, std::wstring>> env_;
    std::unique_ptr<test::Started> dock_;
};

// The default dock on the 1920 x 1080 screen: Start, File Explorer, a separator, five tray items.
DockGeometry default_geometry() {
    const std::vector<std::uint8_t> shapes = {0, 0, 1, 0, 0, 0, 0, 0};
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.k = 77.0f / 48.0f;
    const DockMetrics m = requested_metrics(48, 12, 9, 1);
    in.metrics = fit_dock_metrics(shapes, m, in.k, 1920, 1080, 1);
    return compute_geometry(shapes, in);
}

HWND shown_menu() {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

void right_click(int x, int y) {
    SetCursorPos(x, y);
    Sleep(0);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, in, sizeof(INPUT));
}

void press(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

// A right click on the separator gives the dock menu, its bottom centre over the pointer just above
// the bar; "Turn Hiding &On" writes autoHide and the dock slides away.
TEST(DockMenusBlackBox, DockMenuAtItsAnchorTurnsHidingOn) {
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, std::chrono::seconds(60)));
    const DockGeometry g = default_geometry();
    const ItemRect& sep = g.layout.items[2];
    const int x = g.bar_origin.x + int(sep.x + sep.width / 2), y = g.bar_origin.y + int(g.layout.thickness / 2);
    ASSERT_TRUE(wait_until([&] {
        if (shown_menu()) return true;
        right_click(x, y);
        return wait_until([] { return shown_menu() != nullptr; }, std::chrono::seconds(2));
    }, std::chrono::seconds(30)));
    RECT r{};
    GetWindowRect(shown_menu(), &r);
    const int h = int(round_px(g.gap_px / 2));
    EXPECT_NEAR((r.left + r.right) / 2, x, 2);
    EXPECT_NEAR(r.bottom, g.bar_origin.y - h, 2);
    press('O');
    EXPECT_TRUE(wait_until([&] { return dock.config_text().find("\"autoHide\": true") != std::string::npos; },
                           std::chrono::seconds(20)))
        << dock.config_text();
    EXPECT_FALSE(shown_menu());
}

// An item's menu opens over the item; "Quit &Velmoran" from the dock menu ends the dock with 0.
TEST(DockMenusBlackBox, ItemMenuOverTheItemAndQuit) {
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, std::chrono::seconds(60)));
    const DockGeometry g = default_geometry();
    const ItemRect& explorer = g.layout.items[1];
    const int x = g.bar_origin.x + int(explorer.x + explorer.width / 2);
    const int y = g.bar_origin.y + int(explorer.y + explorer.height / 2);
    ASSERT_TRUE(wait_until([&] {
        if (shown_menu()) return true;
        right_click(x, y);
        return wait_until([] { return shown_menu() != nullptr; }, std::chrono::seconds(2));
    }, std::chrono::seconds(30)));
    RECT r{};
    GetWindowRect(shown_menu(), &r);
    // Magnified under the pointer, the item's centre stays under it.
    EXPECT_NEAR((r.left + r.right) / 2, x, explorer.width / 2);
    EXPECT_LT(r.bottom, g.bar_origin.y + int(explorer.y));
    press(VK_ESCAPE);
    ASSERT_TRUE(wait_until([] { return shown_menu() == nullptr; }, std::chrono::seconds(10)));

    const ItemRect& sep = g.layout.items[2];
    const int sx = g.bar_origin.x + int(sep.x + sep.width / 2);
    ASSERT_TRUE(wait_until([&] {
        if (shown_menu()) return true;
        right_click(sx, y);
        return wait_until([] { return shown_menu() != nullptr; }, std::chrono::seconds(2));
    }, std::chrono::seconds(30)));
    press('V');
    auto code = dock.process().wait(std::chrono::seconds(30));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

// A pinned program's menu: "Un&pin from Dock" takes it out of `pinned` in config.json.
TEST(DockMenusBlackBox, UnpinFromTheItemMenu) {
    MenuDock dock(R"({"islandEnabled": false, "pinned": ["c:\\windows\\system32\\notepad.exe"]})");
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, std::chrono::seconds(60)));
    const std::vector<std::uint8_t> shapes = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.k = 77.0f / 48.0f;
    in.metrics = fit_dock_metrics(shapes, requested_metrics(48, 12, 9, 1), in.k, 1920, 1080, 1);
    const DockGeometry g = compute_geometry(shapes, in);
    const ItemRect& item = g.layout.items[2];
    const int x = g.bar_origin.x + int(item.x + item.width / 2), y = g.bar_origin.y + int(item.y + item.height / 2);
    ASSERT_TRUE(wait_until([&] {
        if (shown_menu()) return true;
        right_click(x, y);
        return wait_until([] { return shown_menu() != nullptr; }, std::chrono::seconds(2));
    }, std::chrono::seconds(30)));
    press('P');
    EXPECT_TRUE(wait_until([&] {
        const std::string text = dock.config_text();
        return !text.empty() && text.find("notepad.exe") == std::string::npos;
    }, std::chrono::seconds(20))) << dock.config_text();
}

}  // namespace
}  // namespace vm
