// The media commands: chips and the "Media source" menu against the selection state, the
// session a command acts on, the launch of the source, and, with stand-in players under their
// own program names, the window searches, activation and the media keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <list>

#include "fake_media_source.h"
#include "settings/island_settings.h"
#include "media/media_commands.h"
#include "media/media_selection.h"
#include "media/media_names.h"
#include "media/media_windows.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

using namespace media_test;
using namespace vm::test;

namespace {

// Puts the shown session and the session list into the shared live state. Both are replaced whole,
// so nothing from an earlier case remains, and leaving out list empties it. The lock is released
// on return, before the command under test runs.
void ShowMedia(const std::wstring& title, const std::wstring& appId, std::vector<std::wstring> list = {}) {
    std::lock_guard guard(LiveStateMutex);
    IslandLiveState& live = SharedLiveState();
    live.media = MediaInfo{};
    live.media.active = true;
    live.media.title = title;
    live.media.sourceAppId = appId;
    live.mediaSessions.clear();
    for (const std::wstring& id : list) {
        MediaSessionEntry e;
        e.sourceAppId = id;
        live.mediaSessions.push_back(e);
    }
}

// The setting is shared by the whole process and outlives a test, so a test that turns it on has
// to turn it off again.
void SetTransitions(bool on) {
    std::lock_guard guard(SettingsMutex);
    PublishedSettings().expandedMediaTransitions = on;
}

// Records what would be opened, in order, instead of starting anything.
struct LaunchRecorder : MediaLauncher {
    int settings = 0;
    std::vector<std::wstring> launched;
    void OpenSettings() override { ++settings; }
    void Launch(const std::wstring& target) override { launched.push_back(target); }
};

}  // namespace

TEST(MediaChips, AChipPicksOrSlidesTowardsItsSession) {
    // With b shown in the list a, b, c, a click on a slides back (-1) and one on c slides forward
    // (+1). The unlisted zzz also gives +1.
    ShowMedia(L"Song", L"b", {L"a", L"b", L"c"});
    struct Case {
        bool transitions;
        const wchar_t* clicked;
        int picks;      // MediaSelectionSerial steps
        int slides;     // SessionSwitchSerial steps
        int direction;  // of a slide
    } cases[] = {
        {false, L"c", 1, 0, 0},
        {true, L"b", 1, 0, 0},  // the shown chip: picked again, no slide
        {true, L"a", 0, 1, -1},
        {true, L"c", 0, 1, 1},
        {true, L"zzz", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SetTransitions(c.transitions);
        // The serials are process-wide and keep growing, so each case compares the steps since
        // this point rather than absolute values.
        const std::int32_t picks = MediaSelection::MediaSelectionSerial, slides = MediaSelection::SessionSwitchSerial;
        SwitchMediaSession(c.clicked);
        EXPECT_EQ(MediaSelection::MediaSelectionSerial - picks, c.picks) << std::wstring(c.clicked).size();
        EXPECT_EQ(MediaSelection::SessionSwitchSerial - slides, c.slides);
        if (c.picks) {
            EXPECT_EQ(MediaSelection::CopyChoice().picked, c.clicked);
        }
        // The direction is compared only for cases that slide; the 0 in the other rows is a
        // filler.
        if (c.slides) {
            EXPECT_EQ(MediaSelection::SessionSwitchDirection, c.direction);
            EXPECT_EQ(MediaSelection::CopyPendingSessionSwitch(), c.clicked);
        }
    }
    ShowMedia(L"Song", L"gone", {L"a", L"b"});  // the shown session is not listed: +1
    // Transitions are still on from the last case, so this click slides instead of picking.
    SwitchMediaSession(L"a");
    EXPECT_EQ(MediaSelection::SessionSwitchDirection, 1);
    SetTransitions(false);

    SetPreferredMediaSource(L"a");
    EXPECT_EQ(PreferredMediaSource(), L"a");
    // Gives the choice a picked session, so the empty value checked at the end shows that "Auto"
    // cleared it. The serial is read after this pick, so just the step made by "Auto" is counted.
    PickMediaSession(L"b");
    const std::int32_t before = MediaSelection::MediaSelectionSerial;
    SetPreferredMediaSource(L"");  // "Auto"
    EXPECT_EQ(MediaSelection::MediaSelectionSerial, before + 1);
    EXPECT_EQ(PreferredMediaSource(), L"");
    EXPECT_EQ(MediaSelection::CopyChoice().picked, L"");
}

TEST(MediaCommands, ActOnTheShownSessionElseTheCurrentOne) {
    FakeSource source;
    auto a = source.Add(L"a.exe", true);
    auto b = source.Add(L"b.exe", false);
    // The current session differs from the one named first, so a command sent to the wrong session
    // shows up in the two transports lists.
    source.current = b;
    EXPECT_TRUE(SendTransportCommand(source, L"a.exe", 2));
    EXPECT_TRUE(SendTransportCommand(source, L"", 1));  // nothing shown: the current one at once
    EXPECT_TRUE(SendTransportCommand(source, L"gone", 0));
    // Action 3 is refused before it reaches the session: a.exe exists and accepts commands, yet
    // its list below holds only the 2.
    EXPECT_FALSE(SendTransportCommand(source, L"a.exe", 3));
    EXPECT_EQ(a->transports, (std::vector<int>{2}));
    EXPECT_EQ(b->transports, (std::vector<int>{1, 0}));

    auto unnamed = source.Add(L"", false);
    EXPECT_TRUE(SendSeekCommand(source, L"", 5));  // an empty id matches the unnamed session
    EXPECT_EQ(unnamed->seeks, 1);
    // b is still the current session, so its zero count shows that the seek did not fall back to
    // it.
    EXPECT_EQ(b->seeks, 0);

    a->failing.insert("command");
    // b is current and would accept the command, so false also shows that a refusal by the named
    // session is not retried on the current one.
    EXPECT_FALSE(SendTransportCommand(source, L"a.exe", 1));  // the caller presses the key then
    source.sessions.clear();
    source.current.reset();
    EXPECT_FALSE(SendTransportCommand(source, L"a.exe", 1));
    EXPECT_FALSE(SendSeekCommand(source, L"a.exe", 5));
    source.manager = false;
    EXPECT_FALSE(SendTransportCommand(source, L"", 1));
}

TEST(MediaCommands, LaunchingTheSourceWithoutAWindow) {
    TempDir temp(L"velmoran-media");
    // The player exists under "Program Files", while the app id in the third case is quoted and
    // names "Program Files (x86)". The expected launch is the existing path without quotes.
    const std::wstring programs = temp.path() + L"\\Program Files\\P";
    std::filesystem::create_directories(programs);
    write_file(programs + L"\\player.exe", "MZ");
    write_file(temp.path() + L"\\song.mp3", "ID3");
    // An empty title and app id open the settings, and an id with "!" goes through
    // shell:AppsFolder. The song exists but is not a program, and gone.exe does not exist; both
    // launch nothing and leave the settings closed.
    struct Case {
        std::wstring title, appId;
        int settings;
        std::vector<std::wstring> launched;
    } cases[] = {
        {L"", L"", 1, {}},
        {L"", L"Vendor.App_abc!Player", 0, {L"shell:AppsFolder\\Vendor.App_abc!Player"}},
        {L"No such window", L"\"" + temp.path() + L"\\Program Files (x86)\\P\\player.exe\"", 0, {programs + L"\\player.exe"}},
        {L"", temp.path() + L"\\song.mp3", 0, {}},
        {L"", temp.path() + L"\\gone.exe", 0, {}},
    };
    for (const Case& c : cases) {
        ShowMedia(c.title, c.appId);
        // A new recorder for each case keeps its counts from adding up. The searches see the real
        // desktop, so no open window may match these titles or programs.
        LaunchRecorder recorder;
        ActivateMediaSourceApp(recorder);
        EXPECT_EQ(recorder.settings, c.settings) << c.appId.size();
        EXPECT_EQ(recorder.launched, c.launched);
    }
}

namespace {

// Stand-in players: the helper copied under the program name a test needs.
class MediaWindows : public ::testing::Test {
protected:
    struct Player {
        Child child;
        HWND window = nullptr;
        std::wstring path;
    };
    // Runs a copy of the helper as exeName and returns once its window is found or the wait gives
    // up. The checks are EXPECT because ASSERT cannot be used in a function that returns a value;
    // after a failure the caller may get a player whose window is null.
    Player& Start(const std::wstring& exeName, const std::wstring& title, const std::wstring& keyLog = L"") {
        // The entry joins the list before anything starts, so TearDown also stops a player whose
        // window never appeared.
        Player& p = players_.emplace_back();
        p.path = temp_.path() + L"\\" + exeName;
        EXPECT_TRUE(CopyFileW(helper_path(L"media_window_helper.exe").c_str(), p.path.c_str(), FALSE));
        // The quotes keep a title with spaces, such as "Song - VLC media player", as one argument.
        // A title or log path must not contain quotes itself.
        std::wstring args = L"\"" + title + L"\"";
        if (!keyLog.empty()) args += L" \"" + keyLog + L"\"";
        p.child = Child::start(p.path, args);
        EXPECT_TRUE(p.child.started());
        // The condition also stores the window it finds, so p.window is set when the wait
        // succeeds.
        EXPECT_TRUE(wait_until([&] { return (p.window = find_window_of_process(p.child.pid())) != nullptr; }));
        return p;
    }
    void TearDown() override {
        // The players are stopped before temp_ is destroyed, because Windows does not delete the
        // program file of a running process.
        for (Player& p : players_) p.child.stop();
    }
    TempDir temp_{L"velmoran-media-players"};
    // A list, since tests hold references from Start while starting more players; a vector could
    // move its elements and leave those references dangling.
    std::list<Player> players_;
};

// A log that cannot be read counts as empty, so a test can poll before the helper has created it.
std::string ReadLog(const std::wstring& path) { return read_file(path).value_or(std::string()); }

// Counts line ends, so a last line still being written is not counted.
int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST_F(MediaWindows, WindowSearchesFindPlayersByProgramAndTitle) {
    Player& vlc = Start(L"vlc.exe", L"Song - VLC media player");
    Player& chrome = Start(L"chrome.exe", L"Show - Prime Video - Google Chrome");
    Player& player = Start(L"player.exe", L"Some Player");

    EXPECT_EQ(FindVlcTitle(), L"Song");
    SessionAppWindowSearch search{L"org.videolan.vlc"};
    EnumWindows(MatchSessionAppWindow, LPARAM(&search));
    EXPECT_EQ(search.found, vlc.window);
    // Assigning a new search also drops the window found by the first one. The path is lowered
    // before it is compared.
    search = {LowerMediaText(player.path)};
    EnumWindows(MatchSessionAppWindow, LPARAM(&search));
    EXPECT_EQ(search.found, player.window);

    // The badge comes from the window title, which contains "Prime Video", and the browser name
    // matches chrome.exe despite its capital.
    EXPECT_EQ(BrowserTabBadge(L"Chrome"), L"PV");
    EXPECT_EQ(BrowserTabBadge(L"firefox"), L"WEB");  // no window of it
    // No player was started from this folder, so the match has to come from the program name, not
    // the full path.
    const SharedPixels icon = GetSessionAppIcon(L"C:\\Somewhere\\player.exe");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(GetSessionAppIcon(L"nothing-like-it"), nullptr);

    // The window stays and only its title changes, so the empty result comes from the missing song
    // part and not from a missing player.
    SetWindowTextW(vlc.window, L"VLC media player");  // nothing playing
    EXPECT_EQ(FindVlcTitle(), L"");
    (void)chrome;
}

TEST_F(MediaWindows, ActivationPrefersTheTitleOverTheProcess) {
    Player& player = Start(L"player.exe", L"Player main");
    Player& other = Start(L"other.exe", L"My Song - Other");
    SetForegroundWindow(player.window);  // the process match comes first in the order

    LaunchRecorder recorder;
    ShowMedia(L"", player.path);  // no title: by process
    // The other window is put in front first, so player.window can reach the foreground only
    // through the activation.
    SetForegroundWindow(other.window);
    ActivateMediaSourceApp(recorder);
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == player.window; }));

    // The app id names the player, which is in front at this point, but the title occurs in the
    // other window. That window must win, and the different capitals must not matter.
    ShowMedia(L"MY SONG", L"\"" + player.path + L"\"");
    ActivateMediaSourceApp(recorder);
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == other.window; }));
    // A title longer than any window text is found in none: by process again.
    ShowMedia(L"My Song" + std::wstring(50000, L'!'), player.path);
    ActivateMediaSourceApp(recorder);
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == player.window; }));
    // Each activation found a window, so none of them went on to launch the source.
    EXPECT_TRUE(recorder.launched.empty());
    EXPECT_EQ(recorder.settings, 0);
}

TEST_F(MediaWindows, WithoutASessionTheTransportSendsTheMediaKeys) {
    const std::wstring log = temp_.path() + L"\\keys.txt";
    Start(L"keys.exe", L"Key log", log);
    // Keys sent before the helper reports ready could be missed, and the exact comparison at the
    // end would fail.
    ASSERT_TRUE(wait_until([&] { return ReadLog(log).find("ready\n") != std::string::npos; }));
    ShowMedia(L"", L"");

    // Seeking without a session does nothing, and sends no key.
    std::unique_ptr<MediaSessionSource> system = CreateSystemMediaSessionSource();
    // This also confirms that the system has no session to take the command; with one, the
    // transport calls below could go there instead of sending keys.
    EXPECT_FALSE(SendSeekCommand(*system, L"", 10000000));
    // A key sent by this call would appear in the log and break the final comparison.
    SeekMediaAsync(10000000);

    // Indexed by action; each entry is the two log lines that one command adds.
    const char* expected[] = {"B1 1 0\nB1 1 1\n", "B3 1 0\nB3 1 1\n", "B0 1 0\nB0 1 1\n"};
    std::string want = "ready\n";
    for (int action = 0; action < 3; ++action) {
        MediaTransportAsync(action);
        want += expected[action];
        // Waiting for 3, 5 and then 7 lines keeps the commands in order, as each must be logged
        // before the next is sent. Only the number of lines is waited for, so a wrong key is
        // caught by the comparison after the loop.
        EXPECT_TRUE(wait_until([&] { return Lines(ReadLog(log)) >= Lines(want); })) << action;
    }
    EXPECT_EQ(ReadLog(log), want);
}
