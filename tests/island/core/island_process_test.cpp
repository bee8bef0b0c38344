// velmoran-island.exe end to end under Wine: single instance, the stop and reload events, the
// parent watch.
#include <gtest/gtest.h>

#include "island/core/island_test_util.h"

using namespace island_test;

namespace {

class IslandProcess : public ::testing::Test {
protected:
    void SetUp() override {
        appdata_ = temp_.path().wstring();
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
    }
    void TearDown() override {
        // The island always goes, also when a test failed half-way.
        SignalIslandStop();
        for (Child* c : {&island_, &second_}) {
            if (c->running()) c->wait_exit(std::chrono::seconds(30));
            c->stop();
        }
        parent_.stop();
    }

    Child StartIsland(std::optional<std::wstring> parentPid) {
        return Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                            {{L"APPDATA", appdata_}, {L"VELMORAN_PARENT_PID", parentPid}});
    }
    std::string State() { return ReadBytes(data_ / L"island-state.ini"); }
    // The island has loaded its settings once it wrote "PinnedExpanded".
    bool Loaded() { return IniValue(State(), "PinnedExpanded").has_value(); }
    void SetReload() {
        HANDLE reload = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\Velmoran.Island.Reload");
        ASSERT_NE(reload, nullptr);
        SetEvent(reload);
        CloseHandle(reload);
    }
    // Puts PinnedExpanded to 1 and waits for a reload to write 0 again.
    bool ReloadSeen() {
        WritePrivateProfileStringW(L"State", L"PinnedExpanded", L"1", (data_ / L"island-state.ini").c_str());
        EXPECT_EQ(IniValue(State(), "PinnedExpanded"), "1");
        SetReload();
        return WaitUntil([&] { return IniValue(State(), "PinnedExpanded") == "0"; });
    }

    TempFolder temp_;
    std::wstring appdata_;
    std::filesystem::path data_;
    Child island_, second_, parent_;
};

}  // namespace

TEST_F(IslandProcess, SecondIslandEndsAtOnceAndStopEventEndsTheFirst) {
    // A stop request left set by an earlier island must not end the new one.
    HANDLE stale = CreateEventW(nullptr, TRUE, TRUE, L"Local\\Velmoran.Island.Stop");
    ASSERT_NE(stale, nullptr);
    island_ = StartIsland(std::nullopt);
    ASSERT_TRUE(island_.started());
    ASSERT_TRUE(WaitUntil([&] { return Loaded(); }));
    EXPECT_TRUE(island_.running());

    second_ = StartIsland(std::nullopt);
    EXPECT_EQ(second_.wait_exit(), 0u);
    EXPECT_TRUE(island_.running());

    SetEvent(stale);
    CloseHandle(stale);
    EXPECT_EQ(island_.wait_exit(), 0u);
}

TEST_F(IslandProcess, ReloadEventLoadsAgainEachTime) {
    island_ = StartIsland(std::nullopt);
    ASSERT_TRUE(WaitUntil([&] { return Loaded(); }));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReloadSeen()) << "reload " << i;
    EXPECT_TRUE(island_.running());
}

TEST_F(IslandProcess, EndsWithTheParentNamedInTheEnvironment) {
    parent_ = Child::start(TestBinDir() + L"\\island_test_peer.exe", L"wait");
    ASSERT_TRUE(parent_.started());
    island_ = StartIsland(std::to_wstring(parent_.pid()));
    ASSERT_TRUE(WaitUntil([&] { return Loaded(); }));
    parent_.stop();
    EXPECT_EQ(island_.wait_exit(), 0u);
}

TEST_F(IslandProcess, WithoutAParentItOutlivesTheDock) {
    for (std::optional<std::wstring> pid : {std::optional<std::wstring>(), std::optional<std::wstring>(L"0")}) {
        SCOPED_TRACE(pid ? "VELMORAN_PARENT_PID=0" : "no VELMORAN_PARENT_PID");
        parent_ = Child::start(TestBinDir() + L"\\island_test_peer.exe", L"wait");
        island_ = StartIsland(pid);
        ASSERT_TRUE(WaitUntil([&] { return Loaded(); }));
        parent_.stop();
        // Still there and still answering after the would-be parent ended.
        EXPECT_TRUE(ReloadSeen());
        EXPECT_TRUE(island_.running());
        HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\Velmoran.Island.Stop");
        ASSERT_NE(stop, nullptr);
        SetEvent(stop);
        CloseHandle(stop);
        EXPECT_EQ(island_.wait_exit(), 0u);
        std::filesystem::remove(data_ / L"island-state.ini");
    }
}

TEST_F(IslandProcess, ReloadRecordsANewThemePreset) {
    // A name that is no preset leaves the theme index unwritten; a preset seen on reload is
    // recorded as the theme.
    WriteBytes(data_ / L"island.ini", "[Settings]\r\nThemes.ThemePreset=N\xC3\xB6rd\r\n");
    island_ = StartIsland(std::nullopt);
    ASSERT_TRUE(WaitUntil([&] { return Loaded(); }));
    EXPECT_FALSE(IniValue(State(), "ColorThemeV2").has_value());
    WriteBytes(data_ / L"island.ini", "[Settings]\r\nThemes.ThemePreset=Nord\r\n");
    ASSERT_TRUE(ReloadSeen());
    EXPECT_EQ(IniValue(State(), "ColorThemeV2"), "3");
}
