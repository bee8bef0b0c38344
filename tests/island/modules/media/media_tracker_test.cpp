// The media cycle over a scripted session source and a stepped clock.
#include <gtest/gtest.h>

#include "fake_media_source.h"
#include "media/media_selection.h"
#include "settings/island_settings.h"
#include "module_services.h"
#include "settings/settings_load.h"

using namespace media_test;

namespace {

// Drives the media cycle one call at a time: a test changes the fake sessions, steps the clock,
// runs the cycle and reads what was published in the live state. The tracker carries its memory
// from one cycle to the next, so the order of steps within a test matters. The user's choice lives
// in the process-wide MediaSelection, which the fixture resets before each test. The last test
// leaves the fixture aside and checks the real host against the island's global flags.
constexpr std::int64_t kSecond = 10000000;

class MediaCycle : public ::testing::Test {
protected:
    // Setting an empty preferred source also drops an earlier pick, so no choice leaks in from
    // another test. The time is written last, far before the clock's zero, so that a first track
    // does not look like the result of a manual switch.
    void SetUp() override {
        SetPreferredMediaSource(L"");
        MediaSelection::MediaSelectionTime = -100;
    }
    // Runs a cycle without moving the clock, for tests that must first advance it and then build a
    // report from the new time.
    void Run() { RunMediaCycle(tracker, source, clock, host, {live, lock}); }
    void Step(double seconds = 1.5) {
        clock.Advance(seconds);
        Run();
    }
    const MediaInfo& Shown() const { return live.media; }
    std::vector<std::wstring> ListIds() const {
        std::vector<std::wstring> ids;
        for (const MediaSessionEntry& e : live.mediaSessions) ids.push_back(e.sourceAppId);
        return ids;
    }
    // The selection time is overwritten after the pick, so that its age is measured on the fake
    // clock. The default of 100 s makes the pick old enough not to count as a switch made just
    // now.
    void Pick(const std::wstring& id, double secondsAgo = 100) {
        PickMediaSession(id);
        MediaSelection::MediaSelectionTime = clock.seconds - secondsAgo;
    }

    MediaTracker tracker;
    FakeSource source;
    FakeClock clock;
    FakeHost host;
    IslandLiveState live;
    CountedMutex lock;
};

using Ids = std::vector<std::wstring>;

}  // namespace

TEST_F(MediaCycle, StartsInOneCycleWithTheCurrentSession) {
    host.icons[L"Spotify.exe"] = Picture(32);
    source.Add(L"Spotify.exe", true);
    // Both sessions play, and the current one wins although Spotify was added first.
    source.current = source.Add(L"chrome", true, L"Video");
    source.Add(L"", true);  // no app id: not listed
    Step();
    EXPECT_TRUE(Shown().active);
    EXPECT_TRUE(Shown().playing);
    EXPECT_EQ(Shown().sourceAppId, L"chrome");
    EXPECT_EQ(Shown().sourceName, L"Chrome");
    // The badge comes from the host's window lookup, not from the name, which would give "CH".
    EXPECT_EQ(Shown().sourceBadge, L"PV");  // a browser: the site of its window
    EXPECT_EQ(Shown().title, L"Video");
    EXPECT_EQ(Shown().trackChangedAt, clock.seconds);
    EXPECT_EQ(host.surfaced, 1);
    EXPECT_EQ(host.firstPage, 1);
    ASSERT_EQ(ListIds(), (Ids{L"Spotify.exe", L"chrome"}));
    EXPECT_EQ(live.mediaSessions[0].displayName, L"Spotify");
    EXPECT_EQ(live.mediaSessions[0].badge, L"SP");
    EXPECT_TRUE(live.mediaSessions[0].playing);
    EXPECT_EQ(live.mediaSessions[0].icon, host.icons[L"Spotify.exe"]);
    EXPECT_EQ(live.mediaSessions[1].icon, nullptr);

    Step();  // the same track: no new surface, no second badge lookup
    EXPECT_EQ(host.surfaced, 1);
    EXPECT_EQ(host.badgeLookups, 1);
}

// Follows the order of starts: b plays and is shown, stays while paused, yields when a starts, and
// returns once a is gone.
TEST_F(MediaCycle, PlayingBeatsPausedAndTheLastStartedStays) {
    auto a = source.Add(L"a.exe", false);
    auto b = source.Add(L"b.exe", true);
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    b->playing = false;
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    EXPECT_FALSE(Shown().playing);
    a->playing = true;
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"a.exe");
    a->playing = false;
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"a.exe");
    source.Remove(L"a.exe");
    Step();
    // b is still paused here; it can be shown because it has played before, which the next test
    // shows is not so for a session that never did.
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    EXPECT_EQ(ListIds(), (Ids{L"b.exe"}));
    source.Add(L"c.exe", false);
    Step();
    EXPECT_EQ(ListIds(), (Ids{L"b.exe", L"c.exe"}));  // appended; b keeps its place

    source.sessions.clear();
    Step();
    EXPECT_FALSE(Shown().active);
    EXPECT_TRUE(live.mediaSessions.empty());
}

TEST_F(MediaCycle, NothingEverPlayedShowsTheCurrentOrAPlayingSession) {
    source.Add(L"a.exe", false);
    source.current = source.Add(L"b.exe", false);
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    // Two paused sessions remain, but neither has played and none is current, so nothing is shown
    // rather than the first of the list.
    source.current.reset();
    Step();
    EXPECT_FALSE(Shown().active);
}

TEST_F(MediaCycle, APickHoldsUntilAnotherStartOrItsSessionsEnd) {
    source.Add(L"a.exe", true);
    source.Add(L"b.exe", false);
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"a.exe");
    // The serial counts picks, not cycles: two picks before one cycle raise it by two, and the
    // cycle then acts on the last.
    const std::int32_t before = MediaSelection::MediaSelectionSerial;
    Pick(L"a.exe");
    Pick(L"b.exe");  // two picks: the last one counts
    EXPECT_EQ(MediaSelection::MediaSelectionSerial, before + 2);
    Step();
    // The pick beats a.exe, which is still playing, and the second step shows that it holds beyond
    // the cycle that took it up.
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    // A session that starts after the pick takes over. The tracker sets the pick aside for itself
    // and leaves the shared choice unchanged.
    source.Add(L"c.exe", true);
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"c.exe");
    EXPECT_EQ(MediaSelection::CopyChoice().picked, L"b.exe");  // the shared pick stays

    // The same id is picked as before and must take effect again, so comparing ids alone would not
    // be enough to notice a new pick.
    Pick(L"b.exe");
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    source.Remove(L"b.exe");
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"c.exe");
}

TEST_F(MediaCycle, APreferredSourceWithoutSessionLeavesTheChoiceAutomatic) {
    SetPreferredMediaSource(L"x.exe");
    MediaSelection::MediaSelectionTime = -100;
    source.Add(L"a.exe", true);
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"a.exe");
    // The preferred source wins as soon as it has a session, even a paused one beside a playing
    // a.exe.
    source.Add(L"x.exe", false);
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"x.exe");
    source.Remove(L"x.exe");
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"a.exe");

    Pick(L"a.exe");
    const std::int32_t before = MediaSelection::MediaSelectionSerial;
    // Choosing automatic clears the pick as well as the preference, yet counts as one change of
    // the serial.
    SetPreferredMediaSource(L"");  // "Auto"
    EXPECT_EQ(MediaSelection::MediaSelectionSerial, before + 1);
    EXPECT_TRUE(MediaSelection::CopyChoice().preferred.empty());
    EXPECT_TRUE(MediaSelection::CopyChoice().picked.empty());
}

TEST_F(MediaCycle, ALateReportIsHeldBackAndARealJumpAccepted) {
    auto a = source.Add(L"a.exe", true);
    a->timeline = MediaTimelineValue{100 * kSecond, 200 * kSecond, std::nullopt};
    Step();
    EXPECT_EQ(Shown().position, 100 * kSecond);
    EXPECT_EQ(Shown().endTime, 200 * kSecond);
    EXPECT_EQ(Shown().positionSampledAt, clock.tick);

    // The rows build on each other, 1.5 s apart, starting from 100 s. A report of 90 s is 11.5 s
    // behind the expected 101.5 s and is held back, then again at 103 s. In the third row the
    // report itself has moved from 90 to 91.5 s, just as time did, so it is a real jump. The last
    // is 0.5 s behind the expected 93 s and is taken as it is.
    struct Case {
        std::int64_t reported;
        std::int64_t shown;  // after the cycle 1.5 s later
    } cases[] = {
        {90 * kSecond, std::int64_t(101.5 * kSecond)},  // late: the expected position
        {90 * kSecond, 103 * kSecond},                   // the same stale report: still held
        {std::int64_t(91.5 * kSecond), std::int64_t(91.5 * kSecond)},  // moved on by the time: a jump
        {std::int64_t(92.5 * kSecond), std::int64_t(92.5 * kSecond)},  // within 1.5 s behind: taken
    };
    for (const Case& c : cases) {
        a->timeline->position = c.reported;
        Step();
        EXPECT_EQ(Shown().position, c.shown) << c.reported;
        EXPECT_EQ(Shown().positionSampledAt, clock.tick);
    }

    // The time since the report is added while playing when under 10 s.
    clock.Advance(1.5);
    // The report is dated after the clock has moved, hence Run and not Step. It is 2 s old, so 100
    // s becomes 102 s; the next one is 20 s old and its 104 s are published without any addition.
    a->timeline = MediaTimelineValue{100 * kSecond, 200 * kSecond, clock.system - 2 * kSecond};
    Run();
    EXPECT_EQ(Shown().position, 102 * kSecond);
    clock.Advance(1.5);
    a->timeline = MediaTimelineValue{104 * kSecond, 200 * kSecond, clock.system - 20 * kSecond};
    Run();
    EXPECT_EQ(Shown().position, 104 * kSecond);

    // Paused at the same place: the published stamp stays.
    a->playing = false;
    Step();
    // Taken after the first paused cycle, because the change from playing to paused may itself
    // publish a new stamp.
    const std::uint64_t stamp = Shown().positionSampledAt;
    Step();
    EXPECT_EQ(Shown().positionSampledAt, stamp);
    EXPECT_EQ(Shown().position, 104 * kSecond);
}

TEST_F(MediaCycle, ASessionWithoutTimelineHasNoTimes) {
    source.Add(L"a.exe", true);
    Step();
    EXPECT_TRUE(Shown().active);
    EXPECT_EQ(Shown().position, 0);
    EXPECT_EQ(Shown().endTime, 0);
    EXPECT_EQ(Shown().positionSampledAt, 0u);
}

// The cover's one byte becomes the width of the decoded picture, which tells the covers apart; 0
// stands for art that cannot be decoded. The steps fall at 0, 1.5, 3 and 4.5 s of the track, so
// the fourth is the first one past the time for fetching again.
TEST_F(MediaCycle, CoverArtIsRefetchedEarlyInATrackAndNeverInherited) {
    auto a = source.Add(L"a.exe", true, L"One");
    a->props.hasThumbnail = true;
    Step();
    EXPECT_EQ(Shown().thumbnail, nullptr);
    a->cover = {7};  // the art arrives a little later
    Step();
    ASSERT_NE(Shown().thumbnail, nullptr);
    EXPECT_EQ(Shown().thumbnail->width, 7u);
    const std::uint64_t id = Shown().thumbnailId;
    EXPECT_EQ(id, Shown().thumbnail->id);
    a->cover = {9};  // fetched again inside 3 s, but a track keeps its art
    Step();
    EXPECT_EQ(Shown().thumbnailId, id);
    // The reads are counted because an unchanged id cannot prove that nothing was fetched: the
    // track would keep its art either way.
    const int reads = a->thumbnailReads;
    Step();  // past 3 s: not fetched
    EXPECT_EQ(a->thumbnailReads, reads);
    EXPECT_EQ(Shown().thumbnailId, id);

    a->props.title = L"Two";
    a->cover = {0};  // the new track's art does not decode yet
    Step();
    // The picture of width 7 must disappear with its track, even though nothing can replace it
    // yet.
    EXPECT_EQ(Shown().thumbnail, nullptr);
    EXPECT_EQ(Shown().thumbnailId, 0u);
    a->cover = {5};
    Step();
    ASSERT_NE(Shown().thumbnail, nullptr);
    EXPECT_EQ(Shown().thumbnail->width, 5u);
}

TEST_F(MediaCycle, TheArtChangesWithinATrackOnlyAfterThePositionWentBack) {
    auto a = source.Add(L"a.exe", true);
    a->props.hasThumbnail = true;
    a->cover = {4};
    a->timeline = MediaTimelineValue{10 * kSecond, 100 * kSecond, std::nullopt};
    Step();
    const std::uint64_t id = Shown().thumbnailId;
    ASSERT_NE(id, 0u);
    a->cover = {6};
    // 0 is 11.5 s behind the expected 11.5 s, so the report is held back. The next one has moved
    // on by 1.5 s and is accepted as a jump, and with it the new art.
    a->timeline->position = 0;  // a late report: held back, and the art stays
    Step();
    EXPECT_EQ(Shown().position, std::int64_t(11.5 * kSecond));
    EXPECT_EQ(Shown().thumbnailId, id);
    a->timeline->position = std::int64_t(1.5 * kSecond);  // it was a real jump to the start
    Step();
    EXPECT_EQ(Shown().position, std::int64_t(1.5 * kSecond));
    ASSERT_NE(Shown().thumbnail, nullptr);
    EXPECT_EQ(Shown().thumbnail->width, 6u);
}

TEST_F(MediaCycle, SurfacingFollowsNewPlayingTracksButNotAManualSwitch) {
    auto a = source.Add(L"a.exe", true);
    Step();
    EXPECT_EQ(host.surfaced, 1);
    const double firstChange = Shown().trackChangedAt;
    a->playing = false;
    Step();
    a->playing = true;  // a resume surfaces again
    Step();
    EXPECT_EQ(host.surfaced, 2);
    a->props.title.clear();  // no title: nothing to show
    Step();
    EXPECT_EQ(host.surfaced, 2);
    a->props.title = L"a.exe song";
    Step();
    EXPECT_EQ(host.surfaced, 3);
    EXPECT_GT(Shown().trackChangedAt, firstChange);

    auto b = source.Add(L"b.exe", true);
    Step();
    ASSERT_EQ(Shown().sourceAppId, L"b.exe");
    const int surfaced = host.surfaced;
    const double bChange = Shown().trackChangedAt;
    // The cycle runs 1.5 s later and sees a switch 2.5 s old, which neither surfaces the island
    // nor moves the track's change time. The later pick is 11.5 s old by then and surfaces again.
    Pick(L"a.exe", 1.0);  // the user switched the source a moment ago
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"a.exe");
    EXPECT_EQ(host.surfaced, surfaced);
    EXPECT_EQ(Shown().trackChangedAt, bChange);
    Pick(L"b.exe", 10.0);  // long ago: a source change like any other
    Step();
    EXPECT_EQ(Shown().sourceAppId, L"b.exe");
    EXPECT_EQ(host.surfaced, surfaced + 1);
    (void)b;
}

TEST_F(MediaCycle, IconsOfTheListAreLookedUpEveryNinthCycleWhileMissing) {
    host.icons[L"a.exe"] = Picture(32);
    source.Add(L"a.exe", true);
    source.Add(L"b.exe", false);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(host.iconLookups[L"b.exe"], 2);  // cycles 1 and 10
    // The list finds the icon in its first cycle and stops asking, while b.exe has none and is
    // asked for again in the tenth.
    EXPECT_EQ(host.iconLookups[L"a.exe"], 2);  // the list's once, the shown source's once
    EXPECT_EQ(Shown().appIcon, host.icons[L"a.exe"]);
    EXPECT_EQ(Shown().iconId, host.icons[L"a.exe"]->id);
}

TEST_F(MediaCycle, VlcWithoutMetadataTakesItsWindowTitle) {
    host.vlcTitle = L"Film";
    source.Add(L"C:\\VLC\\vlc.exe", true)->props.title.clear();
    Step();
    EXPECT_EQ(Shown().title, L"Film");
    EXPECT_EQ(Shown().sourceBadge, L"VLC");
}

TEST_F(MediaCycle, AFailingCallPublishesWhatTheCycleHas) {
    // Each row runs one good cycle with a.exe, then adds new.exe and makes one call fail. Whether
    // new.exe is listed shows how far the cycle came: a failure in the properties, timeline or
    // thumbnail comes before the list is published, so the old list stays. A failing status costs
    // that session only its playing state.
    struct Case {
        const char* what;
        bool active;      // the record published
        bool listKept;    // the session list of the previous cycle stays
        std::wstring shown;
    } cases[] = {
        {"no manager", false, true, L""},
        {"sessions", true, true, L"a.exe"},  // the current session, which plays
        {"status of another session", true, false, L"a.exe"},
        {"current", true, false, L"a.exe"},
        {"properties", false, true, L""},
        {"timeline", false, true, L""},
        {"thumbnail", true, true, L"a.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MediaTracker fresh;
        // Tracker, live state and source start afresh for each row; otherwise the memory of an
        // earlier row could choose the session shown.
        tracker = fresh;
        live = IslandLiveState{};
        source = FakeSource{};
        auto a = source.Add(L"a.exe", true);
        a->props.hasThumbnail = true;
        a->cover = {3};
        // With the session list failing, the current session is what the cycle can still fall back
        // on.
        source.current = a;
        Step();
        ASSERT_EQ(ListIds(), (Ids{L"a.exe"}));
        auto added = source.Add(L"new.exe", false);
        const std::string what = c.what;
        if (what == "no manager") source.manager = false;
        if (what == "sessions") source.failSessions = true;
        if (what == "status of another session") added->failing.insert("status");
        if (what == "current") source.failCurrent = true;
        if (what == "properties") a->failing.insert("properties");
        if (what == "timeline") a->failing.insert("timeline");
        if (what == "thumbnail") {
            // The new title makes this a new track, so the empty thumbnail proves that the
            // previous cover is not carried over while the other fields are published.
            a->props.title = L"Next";
            a->failing.insert("thumbnail");
        }
        Step();
        EXPECT_EQ(Shown().active, c.active);
        EXPECT_EQ(Shown().sourceAppId, c.shown);
        EXPECT_EQ(ListIds(), (c.listKept ? Ids{L"a.exe"} : Ids{L"a.exe", L"new.exe"}));
        if (what == "status of another session") {
            EXPECT_FALSE(live.mediaSessions[1].playing);
        }
        if (what == "thumbnail") {
            EXPECT_EQ(Shown().title, L"Next");
            EXPECT_EQ(Shown().thumbnail, nullptr);
        }
    }
}

TEST(MediaCycleHost, ANewTrackRepaintsAndSurfacesOnlyWithAutoExpand) {
    MediaCycleHost& host = IslandMediaCycleHost();
    // The flags are global, so each round first sets them to the opposite of what the calls should
    // produce. Without automatic expansion the repaint still happens, but the island stays hidden.
    for (bool autoExpand : {false, true}) {
        {
            std::lock_guard guard(SettingsMutex);
            PublishedSettings().mediaAutoExpand = autoExpand;
        }
        RepaintFlag = false;
        AutoHiddenFlag = true;  // SurfaceIsland clears it
        ExpandedPageIndex = 2;
        host.ShowFirstPage();
        host.NewTrackSurfaced();
        EXPECT_TRUE(RepaintFlag);
        EXPECT_EQ(ExpandedPageIndex, 0);
        EXPECT_EQ(AutoHiddenFlag.load(), !autoExpand);
    }
    std::lock_guard guard(SettingsMutex);
    PublishedSettings().mediaAutoExpand = false;
}
