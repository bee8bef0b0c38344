// The real island drawing from a test scene: a banner appears from the scene at start and
// changes when the file changes (pixels as X shows them, colours over black); a lyric line far
// too long to read leaves the open lyrics page answering.
#include <gtest/gtest.h>

#include "island/core/island_test_util.h"
#include "support/input.h"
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

TEST_F(IslandSceneTest, ALyricLineTooLongToReadLeavesTheOpenLyricsPageAnswering) {
    std::string line;
    while (line.size() < 50000) line += "on and on the road goes ";
    line.resize(50000);
    const vm::test::Rgb blue{0x30, 0x60, 0xC0};
    const std::filesystem::path dump = temp_.path() / L"live.json";
    // The lyrics page comes first among the pages, and a click opens the island.
    WriteBytes(data_ / L"island-state.ini", "[State]\r\nLyricsPinnedFirst=1\r\n");
    WriteBytes(scene_, "media.active = 1\nmedia.playing = 1\nmedia.title = Song\nmedia.artist = Band\n"
                       "media.position = 20\nmedia.endTime = 200\nlyrics.found = 1\nlyrics.synced = 1\n"
                       "lyrics.titleKey = Song\nlyrics.artistKey = Band\n"
                       "lyrics.lines = 0:First line|10000:" + line + "|120000:Last line\n");
    for (const bool karaoke : {true, false}) {
        SCOPED_TRACE(karaoke ? "karaoke with letter glow" : "no karaoke");
        WriteBytes(data_ / L"island.ini",
                   std::string("[Settings]\r\nModules.Weather=0\r\nModules.Lyrics=1\r\nThemes.ThemePreset=custom\r\n"
                               "Themes.PillBgColor=#3060C0\r\nBehavior.ExpandOnHover=0\r\nModules.KaraokeLyrics=") +
                       (karaoke ? "1" : "0") + "\r\n");
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()}, {L"VELMORAN_PARENT_PID", std::nullopt},
                                {L"VELMORAN_TEST_SCENE", scene_.wstring()}, {L"VELMORAN_TEST_LIVE_STATE", dump.wstring()}});
        ASSERT_TRUE(island_.started());
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
        ASSERT_TRUE(WaitUntil([&] { return ColourRunWidth(Window(), 40, blue) > 0; }));
        RECT w{};
        GetWindowRect(Window(), &w);
        vm::test::glide_to(POINT{(w.left + w.right) / 2, w.top + 40});
        ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
        vm::test::send_buttons();

        // From the click on, every message is answered within a second; the page shows the line,
        // cut as a title is (500 units and an ellipsis), and keeps drawing it for 4 s.
        const auto answers = [&] {
            DWORD_PTR result = 0;
            return SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &result) != 0;
        };
        std::string ui;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        std::chrono::steady_clock::time_point shownSince{};
        int answered = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(answers()) << "after " << answered << " answers; " << ui;
            ++answered;
            if (answered % 10 == 0) {
                DWORD_PTR written = 0;
                if (SendMessageTimeoutW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0,
                                        SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &written) && written == 1) {
                    ui = JsonSection(ReadBytes(dump), "ui");
                }
                const bool drawn = JsonNumber(ui, "lyricsLineUnits") == 501.0 &&
                                   JsonNumber(ui, "lyricsLineAge").value_or(-1) >= 0 &&
                                   JsonNumber(ui, "lyricsLineAge").value_or(-1) < 1;
                if (!drawn) shownSince = {};
                else if (shownSince == std::chrono::steady_clock::time_point{}) shownSince = std::chrono::steady_clock::now();
                if (drawn && std::chrono::steady_clock::now() - shownSince > std::chrono::seconds(4)) break;
            }
            Sleep(50);
        }
        ASSERT_NE(shownSince, std::chrono::steady_clock::time_point{}) << ui;
        EXPECT_NE(ui.find("\"lyricsLine\":\"" + line.substr(0, 64) + "\""), std::string::npos) << ui;
        EXPECT_EQ(JsonNumber(ui, "currentPage"), 0.0);
        // Its start fills the row across the page: the lines area spans 166 either side of the
        // centre, the line's small font sits from about 79 below the page's top (22 below the
        // window's), above the next line and below the heading.
        GetWindowRect(Window(), &w);
        const int centre = (w.left + w.right) / 2;
        vm::test::Screenshot shot;
        int left = -1, right = -1;
        for (int x = centre - 180; x < centre + 180; ++x) {
            for (int y = w.top + 22 + 78; y < w.top + 22 + 96; ++y) {
                const vm::test::Rgb c = shot.at(x, y);
                if (c.r > 110 && c.g > 130) {
                    if (left < 0) left = x;
                    right = x;
                    break;
                }
            }
        }
        EXPECT_GE(left, 0);
        EXPECT_LT(left, centre - 150) << left - centre;
        EXPECT_GT(right, centre + 150) << right - centre;
        StopIsland(island_);
    }
}
