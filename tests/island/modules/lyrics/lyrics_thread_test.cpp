// The lyrics thread on a fake clock: its waits advance the clock and run the test's script,
// which plays the media record and the painter; the service is the web bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "loop/island_files.h"
#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "lyrics/lyrics_thread.h"
#include "lyrics_bench.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using vm::test::Reply;

namespace {

// Drives the lyrics thread's loop through whole listening sessions in fake time. Time moves only
// in Wait, which also plays the painter and then runs the test's script, so a script can change
// the track, the service's answers or the stop flag at a known point of the loop. Results are read
// from the shared live state, the bench's log and the cache folder. Those globals outlive a test,
// so the fixture resets them before each run.
class FakeHost final : public LyricsThreadHost {
public:
    double now = 1000.0;
    bool painterDraws = true;  // stamps LyricsShownAt at every wait, as a painter drawing lyrics would
    bool stop = false;
    LyricsThreadSettings settings{true, true, 26214400};
    // Gets the length of the wait that has just passed, which tells a script where the loop is:
    // 1500 is a new track settling, 400 the pause between two tries, 500 the wait after a lookup.
    std::function<void(unsigned)> script;
    std::vector<unsigned> waits;

    double Now() override { return now; }
    std::int64_t UnixNow() override { return 1700000000 + std::int64_t(now); }
    bool Wait(unsigned ms) override {
        waits.push_back(ms);
        // The clock moves before the script runs, so a script sees the time at the end of the wait
        // and must subtract the length to get its start.
        now += ms / 1000.0;
        if (painterDraws) LyricsShownAt = now;
        if (script) script(ms);
        // Ends the run after 4000 fake seconds at most, so a script whose condition is not met
        // fails its checks instead of hanging.
        if (now > 5000.0) stop = true;  // a script that never ends the run
        return stop;
    }
    bool Stopping() override { return stop; }
    LyricsThreadSettings Settings() override { return settings; }
};

void SetTrack(const std::wstring& title, const std::wstring& artist, int seconds = 0, const std::wstring& album = L"") {
    std::lock_guard guard(LiveStateMutex);
    MediaInfo& m = SharedLiveState().media;
    m.active = !title.empty();
    m.title = title;
    m.artist = artist;
    m.album = album;
    // The length is kept in units of 100 ns. The cast comes before the multiplication because 240
    // s is 2400000000 units, more than a 32-bit int holds.
    m.endTime = std::int64_t(seconds) * 10000000;
}

// Returns a copy taken under the lock, so checks can run without holding it.
LyricsState Lyrics() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().lyrics;
}

// Leaves the duration out at zero, as the request itself does.
std::string ExactPath(const std::wstring& title, const std::wstring& artist, int seconds = 0) {
    return "/api/get?track_name=" + Enc(title) + "&artist_name=" + Enc(artist) +
           (seconds > 0 ? "&duration=" + std::to_string(seconds) : "");
}

size_t CountOf(const std::vector<std::string>& paths, const std::string& path) {
    return size_t(std::count(paths.begin(), paths.end(), path));
}

struct LyricsThreadFixture : testing::Test {
    vm::test::TempDir data{L"vm-lyrics-thread"};
    // Declared after the folder it is built on, so it is also destroyed before that folder.
    LyricsCache cache{data.path(), false};
    FakeHost host;
    size_t from = 0;

    void SetUp() override {
        LyricsBench();
        // Requests logged by earlier tests fall before this mark and stay out of Paths().
        from = LyricsBench().requests().size();
        SetTrack(L"", L"");
        {
            std::lock_guard guard(LiveStateMutex);
            SharedLiveState().lyrics = LyricsState{};
        }
        // Zero lies far behind the fake clock's 1000, so lyrics count as not shown until the first
        // wait stamps them.
        LyricsShownAt = 0;
        LyricsCacheClearRequest = false;
    }
    void TearDown() override { SetTrack(L"", L""); }
    void Run() { RunLyricsThread(host, cache); }
    std::vector<std::string> Paths() const { return LyricsPathsSince(from); }
    size_t FileCount() const {
        const fs::path dir = data.fs_path() / "lyrics";
        // Iterating a missing folder would throw, so that case counts as zero files.
        return fs::exists(dir) ? size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())) : 0;
    }
};

TEST_F(LyricsThreadFixture, WithoutLyricsOnScreenItOnlyIdlesPrunesAndClears) {
    struct Case { const char* name; bool painterDraws; bool wanted; };
    for (const Case& c : {Case{"painter not drawing lyrics", false, true}, Case{"lyrics switched off", true, false}}) {
        SCOPED_TRACE(c.name);
        // Both rows run inside one test, so the shared state has to be reset by hand between them.
        SetUp();
        host = FakeHost{};
        host.painterDraws = c.painterDraws;
        host.settings.wanted = c.wanted;
        host.script = [&](unsigned) { host.stop = host.now > 1100.0; };
        SetTrack(L"Unseen", L"Nobody", 200);
        // A recognisable state set beforehand. If it is still there after 100 fake seconds, the
        // thread has neither published nor reset anything.
        LyricsState marker;
        marker.none = true;
        marker.titleKey = L"Before";
        {
            std::lock_guard guard(LiveStateMutex);
            SharedLiveState().lyrics = marker;
        }
        fs::create_directories(data.fs_path() / "lyrics");
        // Gives the clear request a file to delete, so the zero count below proves something.
        std::ofstream(data.fs_path() / "lyrics" / "old.lrc") << "VTLLC 1\n";
        LyricsCacheClearRequest = true;
        Run();
        EXPECT_TRUE(Paths().empty());
        EXPECT_EQ(Lyrics().titleKey, L"Before");
        EXPECT_TRUE(Lyrics().none);
        EXPECT_FALSE(LyricsCacheClearRequest.load());
        EXPECT_EQ(FileCount(), 0u);
        EXPECT_TRUE(cache.Counts().valid);
    }
}

TEST_F(LyricsThreadFixture, ANewTrackSettlesFirstAndTheSecondLookDecides) {
    SetTrack(L"Skipped Past", L"Flipper");
    bool changed = false;
    host.script = [&](unsigned ms) {
        // The track changes during the settling wait, so the look after it must pick up the new
        // title. The flag keeps a later settling wait from changing it again.
        if (ms == 1500 && !changed) {
            changed = true;
            SetTrack(L"Settled Song", L"Flipper");
        }
        if (ms == 500) host.stop = true;
    };
    Run();
    ASSERT_GE(host.waits.size(), 3u);
    EXPECT_EQ(host.waits[0], 4000u);
    EXPECT_EQ(host.waits[1], 1500u);
    EXPECT_EQ(host.waits[2], 500u);  // the lookup went out right after the settle
    const std::vector<std::string> paths = Paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), ExactPath(L"Settled Song", L"Flipper"));
    // The first title must not appear in any request, searches included.
    for (const std::string& p : paths) EXPECT_EQ(p.find("Skipped"), std::string::npos) << p;
    const LyricsState s = Lyrics();
    EXPECT_TRUE(s.none);
    EXPECT_FALSE(s.found || s.fetching);
    EXPECT_EQ(s.titleKey, L"Settled Song");
    EXPECT_FALSE(s.lines);
}

TEST_F(LyricsThreadFixture, ATrackChangeDuringALookupIsCachedButNotPublished) {
    const std::string path = ExactPath(L"Moving Target", L"Runner", 200);
    AnswerLyrics(path, Reply(500, "busy"));
    SetTrack(L"Moving Target", L"Runner", 200);
    int published = 0;
    host.script = [&](unsigned ms) {
        // The second try of the running request now succeeds, but for a track that is no longer
        // playing.
        if (ms == 400) {
            // Between the two tries of the first request: the service recovers, the user skips.
            AnswerLyrics(path, Reply(200, SyncedObject("Moving Target", "Runner", 200)));
            SetTrack(L"Next Up", L"Runner", 100);
        }
        // Counts waits of 500 ms, not real publications. By the second one the new track's result
        // must be in place.
        if (ms == 500 && ++published == 2) host.stop = true;
    };
    Run();
    EXPECT_EQ(CountOf(Paths(), path), 2u);
    EXPECT_EQ(Paths().back(), "/api/search?track_name=Next%20Up");
    const LyricsState s = Lyrics();
    EXPECT_EQ(s.titleKey, L"Next Up");
    EXPECT_TRUE(s.none);
    // The key is built from the old track's texts and length, so the late answer is found again
    // when that track returns.
    const LyricsRequestKey key = MakeLyricsRequestKey(L"Moving Target", L"Runner", L"", 200);
    EXPECT_TRUE(fs::exists(data.fs_path() / "lyrics" / LyricsCacheFileName(key.lkeyHash, key.fkeyHash)));
    ASSERT_FALSE(cache.Memory().empty());
    EXPECT_EQ(cache.Memory().back().fkey, key.fkey);
    // One entry belongs to the old track, so the miss for "Next Up" has added none.
    EXPECT_EQ(cache.Counts().count, 1);
}

TEST_F(LyricsThreadFixture, AnUnreachableServiceIsRetriedOnItsSchedule) {
    const std::string path = ExactPath(L"Far Away", L"Offline", 240);
    AnswerLyrics(path, Reply(503, ""));
    SetTrack(L"Far Away", L"Offline", 240);
    std::vector<double> starts, publishes;
    std::vector<LyricsState> states;
    host.script = [&](unsigned ms) {
        // The pause follows a failed first try, and taking 0.4 s off gives the moment that try was
        // made.
        if (ms == 400) starts.push_back(host.now - 0.4);
        if (ms != 500) return;
        publishes.push_back(host.now - 0.5);
        states.push_back(Lyrics());
        // The service recovers after the sixth failed lookup. The seventh succeeds at its first
        // try and has no 400 ms pause, which is why there are seven states but six starts.
        if (states.size() == 6) AnswerLyrics(path, Reply(200, SyncedObject("Far Away", "Offline", 240)));
        if (states.size() == 7) host.stop = true;
    };
    Run();
    ASSERT_EQ(states.size(), 7u);
    ASSERT_EQ(starts.size(), 6u);
    // The first two failures still show as fetching. From the third on the state says none,
    // although retries go on in the background.
    const bool fetching[] = {true, true, false, false, false, false};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states[i].fetching, fetching[i]);
        EXPECT_EQ(states[i].none, !fetching[i]);
        EXPECT_FALSE(states[i].found);
        EXPECT_EQ(states[i].titleKey, L"Far Away");
    }
    EXPECT_TRUE(states[6].found);
    EXPECT_TRUE(states[6].synced);
    ASSERT_TRUE(states[6].lines);
    EXPECT_EQ(states[6].lines->size(), 2u);
    // Each retry starts once its delay has passed, on the thread's one-second step.
    const double delays[] = {4, 10, 30, 60, 60};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Measured from the published failure to the next first try. A start can be up to one step
        // late, so the 4 s delay passes between 3.99 and 5.01.
        const double gap = starts[i + 1] - publishes[i];
        EXPECT_GE(gap, delays[i] - 0.01);
        EXPECT_LE(gap, delays[i] + 1.01);
    }
    EXPECT_EQ(CountOf(Paths(), path), 13u);  // six lookups of two tries, then the one that found it
}

TEST_F(LyricsThreadFixture, TheSecondAppearanceIsAMemoryHitAndMediaStoppingResets) {
    const std::string path = ExactPath(L"Twice Song", L"Again", 180);
    AnswerLyrics(path, Reply(200, SyncedObject("Twice Song", "Again", 180)));
    host.settings = LyricsThreadSettings{true, false, 0};  // "Modules.LyricsCacheMaxMB" 0
    SetTrack(L"Twice Song", L"Again", 180);
    int phase = 0;
    bool sawReset = false;
    host.script = [&](unsigned ms) {
        // Read once before any change, so one wait moves the script on by at most one phase.
        const LyricsState s = Lyrics();
        if (phase == 0 && ms == 500 && s.found) {
            phase = 1;
            SetTrack(L"Between Song", L"Again", 100);
        } else if (phase == 1 && ms == 500 && s.titleKey == L"Between Song") {
            phase = 2;
            // An empty title marks the media as inactive, and the next one-second wait must then
            // find every field of the state cleared.
            SetTrack(L"", L"");
        } else if (phase == 2 && ms == 1000) {
            sawReset = !s.found && !s.none && !s.fetching && !s.synced && s.titleKey.empty() && !s.lines;
            phase = 3;
            SetTrack(L"Twice Song", L"Again", 180);
        } else if (phase == 3 && s.found && s.titleKey == L"Twice Song") {
            host.stop = true;
        }
    };
    Run();
    EXPECT_EQ(phase, 3);
    EXPECT_TRUE(sawReset);
    // The second appearance sent no request. With the file cache off, the lines can only have come
    // from memory.
    EXPECT_EQ(CountOf(Paths(), path), 1u);
    EXPECT_TRUE(Lyrics().synced);
    EXPECT_EQ(Lyrics().lines->at(1).startMs, 3250);
    EXPECT_EQ(FileCount(), 0u);  // cache off: no file written or touched
}

TEST(LyricsOffsets, EffectiveOffsetsAreClamped) {
    struct Case { int offset, nudge, want; };
    // Offset and nudge are added and the sum is held within 3000 ms either way: 2500 + 1000 gives
    // 3000. The last row's sum does not fit an int, so it must not be formed as a plain int before
    // clamping.
    const Case cases[] = {{2500, 1000, 3000}, {0, 0, 0},         {-2999, -1, -3000}, {-3000, -5000, -3000},
                          {100, -250, -150},  {3000, -6000, -3000}, {2147483647, 1, 3000}};
    for (const Case& c : cases) EXPECT_EQ(EffectiveLyricsOffset(c.offset, c.nudge), c.want);
}

TEST(LyricsOffsets, ResetClearsOnlyTheCurrentOutputsNudge) {
    vm::test::UserFolders folders;
    GetAppDataDir();
    {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings().lyricsOffsetMs = 2500;
        PublishedSettings().lyricsOffsetBluetoothMs = -100;
    }
    struct Case { bool bluetooth; int wantNudge, wantNudgeBt, wantMs, wantBt; };
    // Both effective offsets are worked out anew, whichever nudge is cleared. Without Bluetooth
    // they are 2500 + 0 and -100 + 500. With it, 2500 + 1000 is held at 3000 and the other is -100
    // + 0.
    for (const Case& c : {Case{false, 0, 500, 2500, 400}, Case{true, 1000, 0, 3000, -100}}) {
        SCOPED_TRACE(c.bluetooth);
        WriteStateInt(L"LyricsNudgeMs", 1000);
        WriteStateInt(L"LyricsNudgeBtMs", 500);
        AudioOutputIsBluetooth = c.bluetooth;
        // Lowered first, so finding it raised afterwards shows that the reset asked for a repaint.
        RepaintFlag = false;
        ResetLyricsNudge();
        // The default of -1 tells a stored zero from a missing value.
        EXPECT_EQ(ReadStateInt(L"LyricsNudgeMs", -1), c.wantNudge);
        EXPECT_EQ(ReadStateInt(L"LyricsNudgeBtMs", -1), c.wantNudgeBt);
        EXPECT_EQ(EffectiveLyricsOffsetMs.load(), c.wantMs);
        EXPECT_EQ(EffectiveLyricsOffsetBtMs.load(), c.wantBt);
        EXPECT_TRUE(RepaintFlag.load());
    }
    // The output flag and the settings are shared by the whole test program, so they go back to
    // their defaults for the tests that follow.
    AudioOutputIsBluetooth = false;
    std::lock_guard guard(SettingsMutex);
    PublishedSettings() = IslandSettings{};
}

TEST(LyricsTrackValues, DurationsRoundHalfUpAndEntriesBecomeStates) {
    struct Case { std::int64_t duration; int want; };
    // Lengths are in units of 100 ns: 1804999999 is just under 180.5 s and gives 180, while one
    // unit more gives 181. Zero and negative lengths give 0.
    const Case cases[] = {{0, 0}, {-5, 0}, {4999999, 0}, {5000000, 1}, {1804999999, 180}, {1805000000, 181}};
    for (const Case& c : cases) EXPECT_EQ(LyricsDurationSeconds(c.duration), c.want);
    LyricsCacheEntry e;
    e.synced = false;
    // A start of -1 marks a line without a time, as plain lyrics have.
    e.lines = {{-1, L"a"}};
    const LyricsState s = LyricsStateFromEntry(e, L"T", L"A");
    EXPECT_TRUE(s.found);
    EXPECT_FALSE(s.synced || s.none || s.fetching);
    EXPECT_EQ(s.titleKey, L"T");
    EXPECT_EQ(s.artistKey, L"A");
    ASSERT_TRUE(s.lines);
    EXPECT_EQ(s.lines->at(0).text, L"a");
}

}  // namespace
