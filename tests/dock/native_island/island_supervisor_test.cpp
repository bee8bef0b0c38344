// The dock's island supervisor: the island.ini it writes, when the island runs, reloads,
// restarts (with an injected clock) and stops.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <mutex>
#include <vector>

#include "island/core/island_test_util.h"
#include "native_island/island_ini.h"
#include "native_island/island_supervisor.h"
#include "config/config.h"

using namespace island_test;
using namespace std::chrono_literals;

namespace {

// The order of the lines and their CRLF ends are part of what is checked. A key that is added,
// moved or given another default must be changed here too, and the other tests derive their
// expected text from this one.
const std::string kDefaultIni =
    "[Settings]\r\n"
    "Appearance.Position=top-center\r\n"
    "Appearance.SizeScale=1.00\r\n"
    "Appearance.OffsetY=12\r\n"
    "Modules.Language=en\r\n"
    "Behavior.AutoHideIdleSeconds=2\r\n"
    "Themes.ThemePreset=obsidian\r\n"
    "Velmoran.ReducedMotion=0\r\n"
    "Modules.Media=0\r\n"
    "Modules.Volume=0\r\n"
    "Modules.Battery=0\r\n"
    "Modules.Clipboard=0\r\n"
    "Behavior.ExpandOnHover=1\r\n"
    "Modules.Weather=0\r\n"
    "Animations.ExpandedMediaTransitions=1\r\n"
    "Animations.PillCoverSpin=0\r\n"
    "Velmoran.PillWeather=1\r\n"
    "Modules.HardwareMonitorModule=0\r\n"
    "Modules.GameOverlay=0\r\n"
    "Modules.GameOverlayShowFps=1\r\n"
    "Modules.ShowMetricText=1\r\n"
    "Velmoran.Notifications=1\r\n"
    "Modules.NotificationRespectDnD=1\r\n"
    "Velmoran.NotificationFlash=1\r\n"
    "Modules.MediaPillClock=1\r\n"
    "Modules.Brightness=0\r\n"
    "Modules.CapsLock=0\r\n"
    "Modules.BluetoothIndicator=0\r\n"
    "Modules.Progress=0\r\n"
    "Modules.TimerModule=0\r\n"
    "Modules.Lyrics=0\r\n"
    "Modules.MediaTabLyrics=0\r\n"
    "Modules.QuickLookup=0\r\n"
    "Modules.FileTrayModule=0\r\n"
    "Modules.SongRecognition=0\r\n";

// Only the first match is replaced, and a text without a match comes back unchanged, so a misspelt
// key shows up as a failed comparison in the caller.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(IslandIni, DefaultConfigurationByteForByte) {
    EXPECT_EQ(build_island_ini(IslandIniSource{}), kDefaultIni);
    // The source's own defaults and those of the dock's configuration must give the same file.
    // This second check fails when a default is changed in only one of the two places.
    EXPECT_EQ(build_island_ini(island_ini_source(vm::Config::defaults())), kDefaultIni);
}

TEST(IslandIni, NumbersIgnoreTheUserLocale) {
    // A locale whose decimal separator is a comma must not reach the file.
    ASSERT_NE(setlocale(LC_ALL, "German_Germany.1252"), nullptr);
    IslandIniSource s;
    // The scale is in percent, 125 giving 1.25, and coordinates are in thousandths of a degree,
    // 52520 giving 52.520. Both have a fraction, so a comma from the locale would show.
    s.islandScale = 125;
    s.weatherLatitude = 52520;
    s.weatherLongitude = 13405;
    std::string text = build_island_ini(s);
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    setlocale(LC_ALL, "C");
    EXPECT_EQ(IniValue(text, "Appearance.SizeScale"), "1.25");
    EXPECT_EQ(IniValue(text, "Modules.WeatherCity"), "52.520,13.405");
}

TEST(IslandIni, WeatherCoordinatesScaleAndClock) {
    IslandIniSource s;
    s.statusWeather = true;
    s.weatherLatitude = 40416;
    s.weatherLongitude = -3703;
    std::string want = Replace(kDefaultIni, "Modules.Weather=0", "Modules.Weather=1") + "Modules.WeatherCity=40.416,-3.703\r\n";
    EXPECT_EQ(build_island_ini(s), want);

    // Turning the weather off does not drop the place: the coordinates are still written. A
    // latitude of 0 is a real value, the equator, and not a missing one.
    s.statusWeather = false;
    s.weatherLatitude = 0;
    EXPECT_EQ(build_island_ini(s), kDefaultIni + "Modules.WeatherCity=0.000,-3.703\r\n");

    // With half a place the weather stays off in the file even though it is switched on here, so
    // the text equals the default one, with no city line.
    s.statusWeather = true;
    s.weatherLongitude.reset();  // one coordinate alone is no place
    EXPECT_EQ(build_island_ini(s), kDefaultIni);

    struct Case { std::uint32_t scale; const char* text; };
    for (Case c : {Case{70, "0.70"}, Case{125, "1.25"}, Case{160, "1.60"}, Case{100, "1.00"}}) {
        IslandIniSource t;
        t.islandScale = c.scale;
        EXPECT_EQ(IniValue(build_island_ini(t), "Appearance.SizeScale"), c.text);
    }
    IslandIniSource clock;
    clock.statusClock = true;
    // The clock keeps the island from hiding, so the idle time becomes 0 instead of 2. Reduced
    // motion also turns off the media transitions, which are 1 by default.
    clock.reducedMotion = true;
    std::string text = build_island_ini(clock);
    EXPECT_EQ(IniValue(text, "Behavior.AutoHideIdleSeconds"), "0");
    EXPECT_EQ(IniValue(text, "Animations.ExpandedMediaTransitions"), "0");
    EXPECT_EQ(IniValue(text, "Velmoran.ReducedMotion"), "1");
}

TEST(IslandIni, WantedRule) {
    IslandIniSource none;
    // Notifications are on by default and would alone make the island wanted, so they are switched
    // off to get a source that wants nothing.
    none.islandNotifications = false;
    EXPECT_FALSE(island_wanted(none, false));
    // These two only refine what an island shows; neither is a reason to run one.
    none.islandPerformanceFps = true;
    none.islandPillWeather = true;
    EXPECT_FALSE(island_wanted(none, false));
    // Pointers to members let one loop switch on each key alone. A new key that should make the
    // island run belongs in this list.
    for (bool IslandIniSource::*key : {&IslandIniSource::statusClock, &IslandIniSource::statusClipboard,
                                      &IslandIniSource::statusBattery, &IslandIniSource::statusVolume,
                                      &IslandIniSource::statusMedia, &IslandIniSource::statusWeather,
                                      &IslandIniSource::islandHardware, &IslandIniSource::islandPerformance,
                                      &IslandIniSource::islandNotifications}) {
        IslandIniSource one = none;
        one.*key = true;
        EXPECT_TRUE(island_wanted(one, false));
        EXPECT_FALSE(island_wanted(one, true));  // never in the side dock
        // The main switch wins over any single key.
        one.islandEnabled = false;
        EXPECT_FALSE(island_wanted(one, false));
    }
}

TEST(IslandRestartHistory, FiveAttemptsInAnyTenMinutes) {
    using Clock = RestartHistory::Clock;
    const Clock::time_point t0{};
    RestartHistory h;
    // The attempts lie at 0, 10, 20, 30 and 40 s, and each is asked for before it is recorded, as
    // five must be allowed.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(h.allows(t0 + std::chrono::seconds(i * 10)));
        h.record(t0 + std::chrono::seconds(i * 10));
    }
    EXPECT_FALSE(h.allows(t0 + 599s));
    EXPECT_TRUE(h.allows(t0 + 600s));  // the first attempt is now 600 s old
    // The question at 600 s dropped the expired attempt from the history, which leaves those at
    // 10, 20, 30 and 40 s.
    EXPECT_EQ(h.size(), 4);
    // An instant in the future (the clock went back) keeps counting.
    RestartHistory back;
    // Asked at 10 s, these attempts lie 990 s ahead. A clock that goes back must not open the way
    // to more restarts.
    for (int i = 0; i < 5; ++i) back.record(t0 + 1000s);
    EXPECT_FALSE(back.allows(t0 + 10s));
}

namespace {

class Supervised : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        // A process gets its environment when it is created, so this has to be set before any
        // island starts. It points to the parent of the folder where the tests look for the ini,
        // the state and the peer's log.
        SetEnvironmentVariableW(L"APPDATA", temp_.path().c_str());
    }
    // The supervisor must be destroyed here and not with the other members. The log, its lock and
    // the counters are declared after it and would be destroyed first, while its callbacks still
    // use them.
    void TearDown() override {
        if (supervisor_) supervisor_->stop();
        supervisor_.reset();
    }

    void Make(const std::wstring& exe) {
        IslandSupervisorOptions o;
        o.island_exe = exe;
        o.ini_folder = data_.wstring();
        // This clock moves only when a test changes the seconds, so ten minutes of history pass at
        // once. The watchdog itself still wakes in real time, every 100 ms.
        o.clock = [this] { return RestartHistory::Clock::time_point{} + std::chrono::seconds(clock_seconds_.load()); };
        o.watchdog_period = 100ms;
        o.log = [this](const std::string& line) {
            std::lock_guard g(log_lock_);
            log_.push_back(line);
        };
        o.after_watchdog_pass = [this] { ++passes_; };
        supervisor_ = std::make_unique<IslandSupervisor>(o);
    }
    std::string PeerLog(DWORD pid) { return ReadBytes(data_ / (L"peer-" + std::to_wstring(pid) + L".txt")); }
    bool ProcessRunning(DWORD pid) {
        vm::UniqueHandle h(OpenProcess(SYNCHRONIZE, FALSE, pid));
        // A process handle is signalled once the process has ended, so a wait of zero that times
        // out means it still runs. A process that cannot be opened counts as gone.
        return h && WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT;
    }
    void Kill(DWORD pid) {
        vm::UniqueHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
        ASSERT_TRUE(h);
        TerminateProcess(h.get(), 3);
        // Termination is only requested by the call before, so the wait lets the caller find the
        // process really ended.
        WaitForSingleObject(h.get(), 10000);
    }
    // Waits until the watchdog has looked at least `n` more times.
    bool WatchdogLooked(int n) {
        int start = passes_.load();
        return WaitUntil([&] { return passes_.load() >= start + n; });
    }

    TempFolder temp_;
    std::filesystem::path data_;
    std::unique_ptr<IslandSupervisor> supervisor_;
    std::atomic<long long> clock_seconds_{1000};
    std::atomic<int> passes_{0};
    std::mutex log_lock_;
    std::vector<std::string> log_;
};

const std::wstring& Peer() {
    static const std::wstring path = TestBinDir() + L"\\island_test_peer.exe";
    return path;
}

}  // namespace

TEST_F(Supervised, StartsOnceThenReloadsAndStopsWhenUnwanted) {
    Make(Peer());
    IslandIniSource source;
    source.statusWeather = true;
    source.weatherLatitude = 40416;
    source.weatherLongitude = -3703;
    supervisor_->sync(source, false);
    EXPECT_EQ(ReadBytes(data_ / L"island.ini"), build_island_ini(source));
    EXPECT_FALSE(std::filesystem::exists(data_ / L"island.ini.tmp"));
    const DWORD pid = supervisor_->child_pid();
    ASSERT_NE(pid, 0u);
    // The peer writes its log in its own time, so its first line is awaited before the whole text
    // is compared. The exact comparison then also shows that no reload was sent at the first
    // start.
    ASSERT_TRUE(WaitUntil([&] { return PeerLog(pid).find("parent=") != std::string::npos; }));
    EXPECT_EQ(PeerLog(pid), "parent=" + std::to_string(GetCurrentProcessId()) + "\n");

    // The next change reloads the running island instead of starting another.
    source.islandScale = 125;
    supervisor_->sync(source, false);
    EXPECT_EQ(supervisor_->child_pid(), pid);
    EXPECT_EQ(IniValue(ReadBytes(data_ / L"island.ini"), "Appearance.SizeScale"), "1.25");
    EXPECT_TRUE(WaitUntil([&] { return PeerLog(pid).find("reload\n") != std::string::npos; }));

    // Not wanted: nothing is written and the island goes.
    std::filesystem::remove(data_ / L"island.ini");
    source.islandEnabled = false;
    supervisor_->sync(source, false);
    EXPECT_FALSE(std::filesystem::exists(data_ / L"island.ini"));
    EXPECT_EQ(supervisor_->child_pid(), 0u);
    EXPECT_FALSE(ProcessRunning(pid));
    // The side dock finds nothing to do either.
    source.islandEnabled = true;
    supervisor_->sync(source, true);
    EXPECT_FALSE(std::filesystem::exists(data_ / L"island.ini"));
    EXPECT_TRUE(log_.empty());
}

TEST_F(Supervised, WatchdogRestartsAtMostFiveTimesInTenMinutes) {
    Make(Peer());
    supervisor_->sync(IslandIniSource{}, false);
    DWORD pid = supervisor_->child_pid();
    ASSERT_NE(pid, 0u);
    for (int i = 0; i < 5; ++i) {
        Kill(pid);
        ASSERT_TRUE(WaitUntil([&] { return supervisor_->child_pid() != pid; })) << "restart " << i;
        pid = supervisor_->child_pid();
        ASSERT_TRUE(ProcessRunning(pid));
        // The restarts fall at 1000, 1060, 1120, 1180 and 1240 s on the injected clock, all inside
        // one window of 600 s.
        clock_seconds_ += 60;  // five restarts within 300 s
    }
    // The first start, made by the sync, does not count as a restart: six islands have run, five
    // are in the history.
    EXPECT_EQ(supervisor_->restarts_in_history(), 5);
    Kill(pid);
    // A restart that does not happen can only be seen by giving the watchdog several passes in
    // which it could have happened.
    ASSERT_TRUE(WatchdogLooked(5));
    EXPECT_EQ(supervisor_->child_pid(), pid);  // the ended island stays recorded, not restarted
    EXPECT_FALSE(ProcessRunning(pid));

    // Once the first restart is 600 s old, one more is allowed.
    clock_seconds_ = 1000 + 600;
    ASSERT_TRUE(WaitUntil([&] { return supervisor_->child_pid() != pid; }));
    EXPECT_TRUE(ProcessRunning(supervisor_->child_pid()));

    // After stop the watchdog leaves an ended island alone.
    supervisor_->stop();
    // The passes go on after the stop, so the 0 below means that the watchdog looked and started
    // nothing.
    EXPECT_TRUE(WatchdogLooked(3));
    EXPECT_EQ(supervisor_->child_pid(), 0u);
}

TEST_F(Supervised, MissingIslandProgramIsReported) {
    Make((temp_.path() / L"no-such-island.exe").wstring());
    supervisor_->sync(IslandIniSource{}, false);
    EXPECT_EQ(supervisor_->child_pid(), 0u);
    ASSERT_EQ(log_.size(), 1u);
    // Only the beginning of the message is compared, since what follows the name of the failed
    // call is left open here.
    EXPECT_EQ(log_[0].rfind("Velmoran native island: CreateProcessW", 0), 0u) << log_[0];
    EXPECT_EQ(ReadBytes(data_ / L"island.ini"), kDefaultIni);  // the file is written first
}

TEST_F(Supervised, RealIslandReloadsOnTheNextChange) {
    Make(BinDir() + L"\\velmoran-island.exe");
    supervisor_->sync(IslandIniSource{}, false);
    const DWORD pid = supervisor_->child_pid();
    ASSERT_NE(pid, 0u);
    const auto state = data_ / L"island-state.ini";
    ASSERT_TRUE(WaitUntil([&] { return IniValue(ReadBytes(state), "PinnedExpanded") == "0"; }));
    // A 1 is planted in the island's state file. When the island reloads it writes its own 0 over
    // it, which is the visible sign that the reload arrived, and the unchanged process id rules
    // out a restart.
    WritePrivateProfileStringW(L"State", L"PinnedExpanded", L"1", state.c_str());
    supervisor_->sync(IslandIniSource{}, false);
    EXPECT_TRUE(WaitUntil([&] { return IniValue(ReadBytes(state), "PinnedExpanded") == "0"; }));
    EXPECT_EQ(supervisor_->child_pid(), pid);
    supervisor_->stop();
    EXPECT_FALSE(ProcessRunning(pid));
}

// Same settings again: the file is left as it is (no rewrite, no flush), yet the running
// island is still told to reload; other settings rewrite it.
TEST_F(Supervised, UnchangedSettingsLeaveTheFileAloneAndStillReload) {
    Make(Peer());
    IslandIniSource source;
    supervisor_->sync(source, false);
    const DWORD pid = supervisor_->child_pid();
    ASSERT_NE(pid, 0u);
    // Waits until the peer is up, so that the second sync meets a running island.
    ASSERT_TRUE(WaitUntil([&] { return PeerLog(pid).find("parent=") != std::string::npos; }));
    const std::wstring ini = (data_ / L"island.ini").wstring();
    auto written_at = [&] {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        GetFileAttributesExW(ini.c_str(), GetFileExInfoStandard, &d);
        return (ULONGLONG(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    };
    {
        // The right to write attributes is enough to set a file time. The handle shares reading
        // only, so it has to be closed at the end of this block, before the next sync may want to
        // replace the file.
        vm::UniqueHandle f(CreateFileW(ini.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
        ASSERT_TRUE(f);
        const FILETIME old{0x12345678, 0x01000000};
        ASSERT_TRUE(SetFileTime(f.get(), nullptr, nullptr, &old));
    }
    // The time is read back instead of compared with the constant, because a file system may store
    // it more coarsely.
    const ULONGLONG marked = written_at();
    supervisor_->sync(source, false);
    EXPECT_EQ(written_at(), marked);
    EXPECT_TRUE(WaitUntil([&] { return PeerLog(pid).find("reload\n") != std::string::npos; }));

    source.islandPosition = "bottom-center";
    supervisor_->sync(source, false);
    EXPECT_NE(written_at(), marked);
    EXPECT_EQ(ReadBytes(data_ / L"island.ini"), build_island_ini(source));
}

// The dock's thread hands a sync over and goes on at once, even while an earlier one is stuck;
// of the requests that piled up meanwhile only the newest is carried out.
TEST_F(Supervised, BackgroundSyncNeverHoldsTheCallerAndKeepsTheNewest) {
    // A manual-reset event stays set, so once it is released the report of the last sync passes
    // through without waiting too.
    vm::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> reports{0};
    IslandSupervisorOptions o;
    o.island_exe = (temp_.path() / L"no-such-island.exe").wstring();
    o.ini_folder = data_.wstring();
    // The island program does not exist, so each sync that is carried out reports once, after
    // writing the file. Holding up the report therefore holds up the whole sync at a known point.
    o.log = [&](const std::string&) {
        ++reports;
        WaitForSingleObject(release.get(), 60000);  // the disk, or the island, taking its time
    };
    supervisor_ = std::make_unique<IslandSupervisor>(o);

    IslandIniSource first, second, third;
    second.islandScale = 125;
    third.islandScale = 150;
    supervisor_->sync_in_background(first, false);
    // The first sync must be stuck before the others are handed over. If it were still waiting its
    // turn, a newer request could replace it.
    ASSERT_TRUE(WaitUntil([&] { return reports.load() == 1; }));
    supervisor_->sync_in_background(second, false);
    supervisor_->sync_in_background(third, false);
    // The file still has the first settings, so the two later calls returned without their work
    // having been done.
    EXPECT_EQ(ReadBytes(data_ / L"island.ini"), build_island_ini(first));
    SetEvent(release.get());
    supervisor_->wait_for_background();
    EXPECT_EQ(ReadBytes(data_ / L"island.ini"), build_island_ini(third));
    // Three requests gave two reports: the second was replaced by the third while the first was
    // held up.
    EXPECT_EQ(reports.load(), 2);
    supervisor_->stop_after_background();
    supervisor_.reset();  // before the event and the counter its log uses
}
