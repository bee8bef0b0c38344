// The real island drawing from a test scene: a banner appears from the scene at start and
// changes when the file changes (pixels as X shows them, colours over black).
#include <gtest/gtest.h>

#include "island/core/island_test_util.h"
#include "support/screen.h"

using namespace island_test;

namespace {

class IslandSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        scene_ = temp_.path() / L"scene.txt";
        SetCursorPos(5, 1070);
    }
    void TearDown() override {
        StopIsland(island_);
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    // Whether some pixel of the island's window matches `want`.
    bool Shows(const std::function<bool(vm::test::Rgb)>& want) const {
        RECT w{};
        GetWindowRect(Window(), &w);
        vm::test::Screenshot shot;
        for (int y = std::max<int>(0, w.top); y < std::min<int>(shot.height(), w.bottom); ++y)
            for (int x = std::max<int>(0, w.left); x < std::min<int>(shot.width(), w.right); ++x)
                if (want(shot.at(x, y))) return true;
        return false;
    }
    TempFolder temp_;
    std::filesystem::path data_, scene_;
    Child island_;
};

}  // namespace

TEST_F(IslandSceneTest, BannersComeFromTheSceneAndFollowItsChanges) {
    WriteBytes(data_ / L"island.ini", "[Settings]\r\n");
    WriteBytes(scene_, "lockKeys.active = 1\nlockKeys.capsOn = 1\nlockKeys.endTime = 120\n");
    island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                           {{L"APPDATA", temp_.path().wstring()}, {L"VELMORAN_PARENT_PID", std::nullopt},
                            {L"VELMORAN_TEST_SCENE", scene_.wstring()}});
    ASSERT_TRUE(island_.started());
    ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    // Caps Lock on: the green dot in the tile's corner.
    auto green = [](vm::test::Rgb c) { return c.g > 150 && c.r < 110 && c.b < 150; };
    auto red = [](vm::test::Rgb c) { return c.r > 200 && c.g < 110 && c.b < 110; };
    EXPECT_TRUE(WaitUntil([&] { return Shows(green); }));
    EXPECT_FALSE(Shows(red));
    // The file changes: a device removed, with its red badge.
    WriteBytes(scene_, "lockKeys.active = 0\ndevice.active = 1\ndevice.removed = 1\ndevice.endTime = 120\n");
    EXPECT_TRUE(WaitUntil([&] { return Shows(red) && !Shows(green); }));
}

TEST_F(IslandSceneTest, NamedRecordsKeepTheSceneValuesAgainstThePolls) {
    // The game overlay shows the load values; under Wine the power poll reads mains power.
    WriteBytes(data_ / L"island.ini", "[Settings]\r\nModules.GameOverlay=1\r\n");
    WriteBytes(scene_, "battery.active = 1\nbattery.low = 1\nbattery.onAc = 0\nbattery.percent = 15\n"
                       "battery.endTime = 600\nsystem.cpu = 42\nsystem.memoryLoad = 37\n");
    const std::filesystem::path dump = temp_.path() / L"live.json";
    island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                           {{L"APPDATA", temp_.path().wstring()}, {L"VELMORAN_PARENT_PID", std::nullopt},
                            {L"VELMORAN_TEST_SCENE", scene_.wstring()}, {L"VELMORAN_TEST_LIVE_STATE", dump.wstring()}});
    ASSERT_TRUE(island_.started());
    ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    // The hardware poll has run once the memory size it reads is there (the scene names none);
    // the battery poll runs in the very pass that applies the scene.
    std::string json;
    ASSERT_TRUE(WaitUntil([&] {
        json = DumpLiveState(Window(), dump);
        return JsonNumber(JsonSection(json, "system"), "ramTotal").value_or(0) > 0;
    })) << json;
    const std::string battery = JsonSection(json, "battery"), system = JsonSection(json, "system");
    EXPECT_EQ(JsonNumber(battery, "percent"), 15) << battery;
    EXPECT_EQ(JsonNumber(battery, "onAc"), 0) << battery;
    EXPECT_EQ(JsonNumber(battery, "low"), 1) << battery;
    EXPECT_EQ(JsonNumber(system, "cpu"), 42) << system;
    EXPECT_EQ(JsonNumber(system, "memoryLoad"), 37) << system;
}
