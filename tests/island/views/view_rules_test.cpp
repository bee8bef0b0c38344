// The pure rules of the pill's views: their texts and glyphs, the drawing curves and keys,
// the game overlay's tiles, the suggestion rows and the test scene.
#include <gtest/gtest.h>

#include <cmath>

#include "settings/island_settings.h"
#include "state/lookup_input.h"
#include "render/draw_rules.h"
#include "testing/test_scene.h"
#include "views/view_rules.h"

TEST(ViewRules, StatusTextsAndGlyphs) {
    // 3900 seconds are 65 minutes, shown as 1h 05m with the minutes padded to two digits.
    BatteryActivity low{true, true, false, 15, 3900, 0};
    EXPECT_EQ(BatteryLowerRow(low), L"15% \u2022 1h 05m left");
    EXPECT_EQ(BatteryUpperRow(low), L"Battery Alert");
    BatteryActivity ac = low;
    // On mains power the time left is dropped although `secondsRemaining` still holds 3900, and
    // the upper row changes as well.
    ac.onAc = true;
    EXPECT_EQ(BatteryLowerRow(ac), L"15%");
    EXPECT_EQ(BatteryUpperRow(ac), L"Power Connected");
    BatteryActivity unknown = low;
    // A negative time means that it is not known, so the row ends after the percentage.
    unknown.secondsRemaining = -1;
    EXPECT_EQ(BatteryLowerRow(unknown), L"15%");

    // The glyph follows `displayedLevel`, not `level`: in the last case the level is 90 while 30
    // is shown, and the glyph is the one that 20 gets. Muted wins over any level and shares its
    // glyph with 0.
    struct VolumeCase { int level; bool muted; float shown; wchar_t glyph; };
    for (const VolumeCase& c : {VolumeCase{0, false, 0, 0xE74F}, VolumeCase{60, true, 60, 0xE74F},
                                VolumeCase{20, false, 20, 0xE993}, VolumeCase{50, false, 50, 0xE994},
                                VolumeCase{90, false, 90, 0xE995}, VolumeCase{90, false, 30, 0xE993}}) {
        VolumeActivity v;
        v.level = c.level;
        v.muted = c.muted;
        v.displayedLevel = c.shown;
        EXPECT_EQ(VolumeGlyph(v), c.glyph) << c.level << " " << c.shown;
    }

    ClipboardActivity clip;
    clip.sourceName = L"Notes";
    EXPECT_EQ(ClipboardUpperRow(clip), L"Notes  \u00B7  Clipboard");
    // Without a source name the kind decides the upper row: 1 is an image, 0 falls back to the
    // plain word.
    clip.sourceName.clear();
    clip.kind = 1;
    EXPECT_EQ(ClipboardUpperRow(clip), L"Image copied");
    clip.kind = 0;
    EXPECT_EQ(ClipboardUpperRow(clip), L"Clipboard");
    EXPECT_EQ(ClipboardLowerRow(clip), L"Copied");
    EXPECT_EQ(ClipboardGlyph(true, true), 0xE91B);
    EXPECT_EQ(ClipboardGlyph(true, false), 0xE114);
    EXPECT_EQ(ClipboardGlyph(false, true), 0xF0E3);
    EXPECT_EQ(ClipboardGlyph(false, false), 0xE8C8);

    NotificationEntry n;
    EXPECT_EQ(NotificationLowerRow(n), L"Notification");
    // An entry that sets no seconds of its own spans 4; one that does keeps its value, as the 6
    // below shows.
    EXPECT_FLOAT_EQ(NotificationSpan(n), 4);
    n.seconds = 6;
    EXPECT_FLOAT_EQ(NotificationSpan(n), 6);

    LockKeysActivity caps;
    EXPECT_EQ(LockKeysView(caps).name, L"Caps Lock");
    EXPECT_EQ(LockKeysView(caps).letter, L"A");
    EXPECT_FALSE(LockKeysView(caps).on);
    // `numKey` chooses which key the view describes and `numOn` gives its state, so both are set
    // to see Num Lock on.
    caps.numKey = caps.numOn = true;
    EXPECT_EQ(LockKeysView(caps).name, L"Num Lock");
    EXPECT_EQ(LockKeysView(caps).letter, L"1");
    EXPECT_TRUE(LockKeysView(caps).on);

    DeviceActivity d;
    EXPECT_EQ(DeviceUpperRow(d), L"Device Connected");
    EXPECT_EQ(DeviceLowerRow(d), L"USB Device");
    // The two fields act on different rows: `otherKind` changes the lower one and `removed` the
    // upper one.
    d.otherKind = true;
    d.removed = 1;
    EXPECT_EQ(DeviceUpperRow(d), L"Device Removed");
    EXPECT_EQ(DeviceLowerRow(d), L"Bluetooth");

    // Indexed by kind, 0 to 6. Kinds 5 and 6 share a glyph, so the repeated last entry is
    // intended.
    const wchar_t bt[] = {0xE7F6, 0xE7F5, 0xE962, 0xE92E, 0xE8EA, 0xE702, 0xE702};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(BluetoothGlyph(k), bt[k]) << k;
    BluetoothDeviceInfo b;
    EXPECT_EQ(BluetoothLowerRow(b), L"Bluetooth Device");
    EXPECT_EQ(BluetoothUpperRow(b), L"Bluetooth Connected");
    EXPECT_FALSE(BluetoothBatteryShown(b, true));  // battery -1
    // The battery shows only when the charge is known and the second argument allows it; either
    // one alone is not enough.
    b.battery = 20;
    EXPECT_TRUE(BluetoothBatteryShown(b, true));
    EXPECT_FALSE(BluetoothBatteryShown(b, false));

    EXPECT_EQ(DoNotDisturbGlyph(true), 0xE7ED);
    EXPECT_EQ(DoNotDisturbGlyph(false), 0xEA8F);
    EXPECT_EQ(ProgressText(42), L"Progress 42%");
}

// Walks one timer through running, paused and done. Running counts down to `endTime`, paused reads
// the stored `remaining`, and done overrides both.
TEST(ViewRules, FocusTimer) {
    FocusTimerState t;
    t.active = t.running = true;
    t.totalSeconds = 300;
    // 90.2 s are left at time 100. The text rounds up to 91 s, hence 1:31, while the progress uses
    // the exact value: 1 - 90.2 / 300 is about 0.7.
    t.endTime = 100 + 90.2;
    EXPECT_EQ(TimerText(TimerRemaining(t, 100)), L"1:31");
    EXPECT_NEAR(TimerProgress(t, 100), 1 - 90.2 / 300, 1e-4);
    EXPECT_EQ(TimerUpperRow(t), L"Focus Timer");
    t.running = false;
    // `endTime` still lies 90.2 s ahead, so 0:05 proves that a paused timer ignores it.
    t.remaining = 5;
    EXPECT_EQ(TimerText(TimerRemaining(t, 100)), L"0:05");
    // `remaining` is still 5 here, yet a finished timer reads 0:00 and full progress.
    t.done = true;
    t.isBreak = true;
    EXPECT_EQ(TimerUpperRow(t), L"Break Complete");
    EXPECT_FLOAT_EQ(TimerProgress(t, 100), 1);
    EXPECT_EQ(TimerText(TimerRemaining(t, 100)), L"0:00");
    // With no total to divide by, the progress is taken against one second: 1 - 0.25 / 1 is 0.75.
    FocusTimerState noTotal;
    noTotal.remaining = 0.25;
    EXPECT_NEAR(TimerProgress(noTotal, 0), 0.75, 1e-5);  // against 1 s
}

// One state is changed step by step, so each check also sees what the earlier lines set.
TEST(ViewRules, SongRecognitionTexts) {
    SongRecognitionState s;
    s.listenSeconds = 8;
    s.startedAt = 10;
    // 2.3 of the 8 seconds have passed, so 5.7 are left and the countdown rounds up to 6. The
    // fraction stays exact at 2.3 / 8, about 0.29.
    EXPECT_EQ(SongStatus(s, 12.3), L"Listening\u2026  6s");
    EXPECT_NEAR(SongListenFraction(s, 12.3), 2.3 / 8, 1e-4);
    // Listening should have ended at 18. Past that the countdown is left out rather than shown as
    // zero or less.
    EXPECT_EQ(SongStatus(s, 18.5), L"Listening\u2026");
    EXPECT_EQ(SongCaption(s), L"Song recognition  \u00B7  System audio");
    s.fromMicrophone = true;
    EXPECT_EQ(SongCaption(s), L"Song recognition  \u00B7  Microphone");
    s.state = 1;
    EXPECT_EQ(SongStatus(s, 12), L"Matching\u2026");
    // In state 4 the status is the message itself, and the caption loses its source part although
    // `fromMicrophone` is still set.
    s.state = 4;
    s.message = L"No audio";
    EXPECT_EQ(SongStatus(s, 12), L"No audio");
    EXPECT_EQ(SongCaption(s), L"Song recognition");
    EXPECT_EQ(SongFoundCaption(s), L"Shazam");
    s.shareLink = L"https://example.org";
    EXPECT_EQ(SongFoundCaption(s), L"Shazam  \u00B7  Tap to open");
    // A listening time this short counts as none: 2 s over 0.05 s would give 40, and the result is
    // 0, not a fraction capped at 1.
    s.listenSeconds = 0.05f;
    EXPECT_FLOAT_EQ(SongListenFraction(s, 12), 0);
}

// Tiles are laid out from the left and the row stops at the first that does not fit. Here FPS
// starts at 12, CPU at 12 + 88 + 8 = 108, and each further metric 81 on: RAM at 189, GPU at 270.
TEST(ViewRules, GameOverlayTiles) {
    IslandSettings s;
    HardwareStats st;
    st.frameRate = 144;
    st.cpu = 92;
    st.memoryLoad = 80;
    // A negative load means that it is not known. The tile keeps its place and shows dashes with
    // an empty bar.
    st.gpu = -1;
    st.diskFree = 30;
    // 430 wide: FPS (88 + 8), CPU, RAM, GPU fit; DISK would end past R - 11.5.
    OverlayLayout plan = PlanGameOverlay(s, st, 0, 430);
    // Asserted rather than expected, because the lines below index the tiles and would read past
    // the end of a shorter list.
    ASSERT_EQ(plan.tiles.size(), 4u);
    EXPECT_EQ(plan.tiles[0].kind, OverlayTile::Kind::Fps);
    EXPECT_EQ(plan.tiles[0].value, L"144");
    EXPECT_FLOAT_EQ(plan.tiles[1].x, 108);
    EXPECT_FLOAT_EQ(plan.tiles[2].x, 189);
    EXPECT_EQ(plan.tiles[1].tone, OverlayTile::Tone::Red);
    EXPECT_EQ(plan.tiles[2].tone, OverlayTile::Tone::Amber);
    EXPECT_EQ(plan.tiles[3].value, L"--");
    EXPECT_FALSE(plan.tiles[3].known);
    EXPECT_FLOAT_EQ(plan.tiles[3].fraction, 0);
    // Wider: the DISK tile shows the used share.
    plan = PlanGameOverlay(s, st, 0, 600);
    ASSERT_EQ(plan.tiles.size(), 5u);
    EXPECT_EQ(plan.tiles[4].name, L"DISK");
    // `diskFree` is 30, so the used share is 100 - 30 = 70.
    EXPECT_EQ(plan.tiles[4].value, L"70%");
    st.cpu = 40;
    // With the load at 40 the CPU tile loses its warning colour; 92 was red and a memory load of
    // 80 amber.
    EXPECT_EQ(PlanGameOverlay(s, st, 0, 600).tiles[1].tone, OverlayTile::Tone::Accent);
    // FPS off: metrics start at L + h; a switched-off tile leaves no gap.
    s.gameOverlayShowFps = false;
    s.gameOverlayShowRam = false;
    // The left edge is now 10, so CPU starts at 10 + 12 = 22. With RAM off, GPU takes the next
    // place, 81 further on, where RAM would have been.
    plan = PlanGameOverlay(s, st, 10, 600);
    EXPECT_FLOAT_EQ(plan.tiles[0].x, 22);
    EXPECT_EQ(plan.tiles[1].name, L"GPU");
    EXPECT_FLOAT_EQ(plan.tiles[1].x, 22 + 81);
    // FPS and RAM are still off, so the first tile is CPU. Compact tiles start 10 from the left
    // edge and follow each other every 68 instead of 81.
    s.gameOverlayCompact = true;
    plan = PlanGameOverlay(s, st, 0, 600);
    EXPECT_FLOAT_EQ(plan.tiles[0].x, 10);
    EXPECT_FLOAT_EQ(plan.tiles[1].x, 78);
    EXPECT_FLOAT_EQ(plan.radius, 9);
}

TEST(DrawRules, GradientKeyRoundsPositionsAndColours) {
    GradientStopValue a[2] = {{0.4001f, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
    GradientStopValue b[2] = {{0.4004f, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
    EXPECT_EQ(GradientKey(a, 2), GradientKey(b, 2));
    b[0].r = 1.0f - 1.0f / 1024;  // still 255 at 8 bits
    EXPECT_EQ(GradientKey(a, 2), GradientKey(b, 2));
    b[0].r = 0.9f;
    EXPECT_NE(GradientKey(a, 2), GradientKey(b, 2));
    // Puts the colour back first, so that the position is the only difference left in the next
    // check.
    b[0] = a[0];
    b[0].position = 0.402f;
    EXPECT_NE(GradientKey(a, 2), GradientKey(b, 2));
    // With a count of 0 the null pointer must not be read. The exact value is pinned, so a change
    // in how the key is built shows up here.
    EXPECT_EQ(GradientKey(nullptr, 0), 0x14650fb0739d0383ull);
}

// Checks the drawing curves at their ends, middles and limits, where a changed constant or a lost
// clamp shows first.
TEST(DrawRules, CurvesAndPlacements) {
    struct OpacityCase { float d, n, want; };
    // `n` is the opacity of a neighbouring line, one line away. From there it fades to nothing at
    // 1.45 lines, so 1.225, halfway, gives 0.62 / 2 = 0.31.
    for (const OpacityCase& c : {OpacityCase{0, 0.62f, 1}, OpacityCase{1, 0.62f, 0.62f}, OpacityCase{1.225f, 0.62f, 0.31f},
                                 OpacityCase{1.45f, 0.62f, 0}, OpacityCase{3, 0.62f, 0}, OpacityCase{1, 0.4f, 0.4f}}) {
        EXPECT_NEAR(LyricLineOpacity(c.d, c.n), c.want, 0.005) << c.d << " " << c.n;
    }
    struct RingCase { int percent, segments; float degrees; };
    // The sweep stops at a full turn but the segments do not: 150 percent keeps 360 degrees and
    // gets 72 segments, 48 for each 100 percent. Small values keep at least 2 segments, even at 0
    // where the sweep is empty.
    for (const RingCase& c : {RingCase{1, 2, 3.6f}, RingCase{100, 48, 360}, RingCase{150, 72, 360}, RingCase{0, 2, 0},
                              RingCase{5, 2, 18}, RingCase{7, 3, 25.2f}}) {
        const RingPlan p = ProgressRingPlan(c.percent);
        EXPECT_EQ(p.segments, c.segments) << c.percent;
        // The sweep is in radians, so it is turned into degrees for comparison: 7 percent is 25.2.
        EXPECT_NEAR(p.sweep * 180 / 3.14159265f, c.degrees, 0.01) << c.percent;
    }
    // The flash: two pulses, or one swell with reduced motion; nothing from 1.4 s on.
    EXPECT_NEAR(NotificationFlashLevel(0.35, false), 1, 1e-5);
    // The two pulses take 0.7 s each, so they peak at 0.35 and 1.05 and touch zero between them.
    // With reduced motion the single peak falls on that same 0.7.
    EXPECT_NEAR(NotificationFlashLevel(1.05, false), 1, 1e-5);
    EXPECT_NEAR(NotificationFlashLevel(0.7, false), 0, 1e-5);
    EXPECT_NEAR(NotificationFlashLevel(0.7, true), 1, 1e-5);
    EXPECT_EQ(NotificationFlashLevel(1.4, true), 0);
    EXPECT_EQ(NotificationFlashLevel(-0.1, false), 0);
    // Radii and strip fade.
    EXPECT_FLOAT_EQ(PillCornerRadius(300, 120, 1, false, false), 44);
    EXPECT_FLOAT_EQ(PillCornerRadius(300, 120, 1, true, false), 8);
    EXPECT_FLOAT_EQ(PillCornerRadius(300, 120, 1, true, true), 16);
    // The radius is capped at half the height, so a pill 20 high gets 10 whatever its style asks
    // for.
    EXPECT_FLOAT_EQ(PillCornerRadius(200, 20, 1, false, true), 10);
    // The strip fades in evenly between 10 and 32: at 21 it is (21 - 10) / 22 = 0.5. Without the
    // last flag the height does not matter.
    EXPECT_FLOAT_EQ(StripVisibility(10, 1, true), 0);
    EXPECT_FLOAT_EQ(StripVisibility(21, 1, true), 0.5f);
    EXPECT_FLOAT_EQ(StripVisibility(32, 1, true), 1);
    EXPECT_FLOAT_EQ(StripVisibility(5, 1, false), 1);
    // The wanted 16 is cut to half the shorter side, 20 / 2 = 10, and a negative radius becomes 0.
    EXPECT_FLOAT_EQ(NotchCornerRadius(0, 0, 100, 20, 16), 10);
    EXPECT_FLOAT_EQ(NotchCornerRadius(0, 0, 100, 20, -3), 0);
    // Carousel: half a page away is about 0.38 opaque at scale 0.9825; a page away is not drawn.
    const CarouselPlace half = CarouselPlacement(1, 0.5f);
    EXPECT_NEAR(half.opacity, std::pow(0.5f, 1.4f), 1e-4);
    EXPECT_NEAR(half.scale, 0.9825f, 1e-5);
    EXPECT_FLOAT_EQ(half.dy, 17);
    // By the plain power curve a page 0.92 away would still have 0.08^1.4, about 0.03, so this
    // check holds only if the fade ends before a full page.
    EXPECT_LE(CarouselPlacement(0, 0.92f).opacity, 0.004f);
    EXPECT_FLOAT_EQ(CarouselPlacement(2, 1).opacity, 0);
    // Page dots: the current page's dot vanishes under the active pill.
    EXPECT_FLOAT_EQ(PageDotOpacity(1, 1, 1), 0);
    EXPECT_NEAR(PageDotOpacity(1, 0, 1), 0.22f, 1e-6);
    EXPECT_FLOAT_EQ(PageActivePillHalf(0) * 2, 9.4f);
    // A very large argument must not stretch the pill without end: its half width stops at 8.2, up
    // from 4.7 at rest.
    EXPECT_FLOAT_EQ(PageActivePillHalf(100), 8.2f);
    // A marquee exactly as wide as its box does not scroll; one unit wider scrolls with a 38 gap.
    EXPECT_EQ(MarqueeScroll(100, 100, 5, 34), 0);
    // The offset is time times speed, 5 * 34 = 170, wrapped at text plus gap, 101 + 38 = 139,
    // which leaves 31.
    EXPECT_NEAR(MarqueeScroll(101, 100, 5, 34), std::fmod(170.0, 139.0), 1e-3);
}

TEST(DrawRules, ArtworkFingerprintAndCompleteness) {
    // 4 x 4 pixels of 4 bytes, all alike, so only the size or a changed byte can tell two
    // fingerprints apart.
    std::vector<std::uint8_t> bytes(4 * 4 * 4, 7);
    const std::uint64_t a = ArtworkFingerprint(4, 4, bytes.data(), bytes.size());
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, ArtworkFingerprint(4, 4, bytes.data(), bytes.size()));
    // The same 64 bytes read as 8 x 2 must differ, so the dimensions have to be part of the
    // fingerprint and not just the pixels.
    EXPECT_NE(a, ArtworkFingerprint(8, 2, bytes.data(), bytes.size()));
    bytes[61] = 9;  // a sampled byte
    EXPECT_NE(a, ArtworkFingerprint(4, 4, bytes.data(), bytes.size()));
    EXPECT_TRUE(PixelsComplete(4, 4, 64));
    EXPECT_FALSE(PixelsComplete(4, 4, 63));
    EXPECT_FALSE(PixelsComplete(0, 4, 64));
    // The true need is 2^30 * 2^30 * 4 = 2^62 bytes. Computed in 32 bits it would come out as 0,
    // and any buffer would seem large enough.
    EXPECT_FALSE(PixelsComplete(0x40000000u, 0x40000000u, 64));  // wraps in 32 bits
}

// Covers the two ways the rows are built: from a typed query, and from the clipboard and history
// when nothing is typed.
TEST(LookupRows, SuggestionsFromTheTypedTextAndHistory) {
    std::vector<LookupHistoryEntry> history = {{L"serendipity", L"Serendipity", L"luck", L""},
                                               {L"sere", L"", L"dry", L""},
                                               {L"apple", L"", L"fruit", L""}};
    LookupInputRecord input;
    // Spaces and the tab are trimmed but the case is kept. Matching ignores case, so "Sere" finds
    // serendipity, while apple does not match and drops out.
    input.text = L"  Sere\t";
    EXPECT_EQ(GetLookupQuery(input), L"Sere");
    auto rows = BuildLookupSuggestions(history, input);
    ASSERT_EQ(rows.size(), 2u);  // the query, then serendipity (sere itself equals the query)
    EXPECT_EQ(rows[0].kind, LookupSuggestionKind::Query);
    EXPECT_EQ(rows[1].text, L"Serendipity");
    EXPECT_EQ(rows[1].hint, L"luck");
    // Only blanks count as no query, so no query row appears. The clipboard's "Apple" comes first
    // and, again ignoring case, removes apple from the history below it.
    input.text = L"   ";
    input.clipboardSuggestion = L"Apple";
    rows = BuildLookupSuggestions(history, input);
    ASSERT_EQ(rows.size(), 3u);  // clipboard, then history without the clipboard's word
    EXPECT_EQ(rows[0].kind, LookupSuggestionKind::Clipboard);
    EXPECT_EQ(rows[0].hint, L"Clipboard");
    EXPECT_EQ(rows[2].text, L"sere");  // no word: the query is shown
}

// One text exercises the line format as well: a comment, both kinds of line ending, and `=` with
// and without spaces around it.
TEST(TestScene, FieldsByNameTimesFromNowAndImages) {
    IslandLiveState live;
    SceneContext ctx;
    // Times in a scene are offsets from `now`, so an endTime of 2.5 becomes 102.5.
    ctx.now = 100;
    int loads = 0;
    // Counts its calls and returns no pixels: the test asks only that the loader is called once,
    // with the file name as written.
    ctx.loadImage = [&](const std::wstring& file) -> SharedPixels {
        ++loads;
        EXPECT_EQ(file, L"cover.png");
        return nullptr;
    };
    const SceneResult r = ApplySceneText(
        L"# a comment\nbattery.active = 1\r\nbattery.percent=15\nbattery.endTime = 2.5\n"
        L"songRecognition.coverArt = cover.png\nrecentLookups.1.query = word\nlookupInput.text = hi\n"
        L"lookupInput.caret = 2\ntextEntryActive = 1\nnot.afield = 3\n",
        live, ctx);
    EXPECT_TRUE(live.battery.active);
    EXPECT_EQ(live.battery.percent, 15);
    EXPECT_DOUBLE_EQ(live.battery.endTime, 102.5);
    EXPECT_EQ(loads, 1);
    // Naming index 1 grows the list to two entries, and entry 0 keeps its defaults.
    ASSERT_EQ(live.recentLookups.size(), 2u);
    EXPECT_EQ(live.recentLookups[1].query, L"word");
    EXPECT_TRUE(r.lookupInputSet);
    EXPECT_EQ(r.lookupInput.text, L"hi");
    EXPECT_EQ(r.lookupInput.caret, 2u);
    EXPECT_TRUE(r.textEntrySet && r.textEntry);
    // A field that no record has is reported by name and does not stop the lines around it from
    // being applied.
    ASSERT_EQ(r.unknown.size(), 1u);
    EXPECT_EQ(r.unknown[0], L"not.afield");

    // The media pill's records: lyrics lines, level lists (repeated to fill), sessions.
    const SceneResult m = ApplySceneText(
        L"media.active = 1\nmedia.title = Song\nmedia.position = 12.5\nlyrics.lines = 0:One|4000: Two \n"
        L"audio.levels = 0.5, 0.25\naudio.bands = 0.75\nweather.fetchedAt = -4000\n"
        L"system.cameraUser = Meet\nmediaSessions.1.displayName = Player\nmediaSessions.1.playing = 1\n",
        live, ctx);
    EXPECT_TRUE(m.unknown.empty());
    // The scene gives seconds and the state holds units of 100 ns: 12.5 s is 125,000,000.
    EXPECT_EQ(live.media.position, 125'000'000);
    // The list sits behind a pointer, so it is asserted before the lines below read through it.
    ASSERT_TRUE(live.lyrics.lines);
    ASSERT_EQ(live.lyrics.lines->size(), 2u);
    EXPECT_EQ((*live.lyrics.lines)[1].startMs, 4000);
    // Lines are split at the bar and the time ends at the colon. The blanks around "Two" are
    // trimmed.
    EXPECT_EQ((*live.lyrics.lines)[1].text, L"Two");
    // Two values fill 48 places by turns, so the odd index 47 holds the second one.
    EXPECT_EQ(live.audio.levels[47], 0.25f);
    EXPECT_EQ(live.audio.count, 48u);
    EXPECT_EQ(live.audio.bands[23], 0.75f);
    // Negative offsets work too: 100 - 4000 is -3900.
    EXPECT_DOUBLE_EQ(live.weather.fetchedAt, -3900);
    EXPECT_EQ(live.system.cameraUser, L"Meet");
    ASSERT_EQ(live.mediaSessions.size(), 2u);
    EXPECT_TRUE(live.mediaSessions[1].playing);
}

// `named` tells which polled records a scene has set, so that a later poll does not overwrite
// them. Battery and brightness are claimed as a whole, the load values one by one as bits.
TEST(TestScene, NamedRecordsAreKeptFromTheirPolls) {
    struct Case {
        const wchar_t* text;
        bool battery, brightness;
        unsigned load;
    };
    const Case cases[] = {
        {L"lockKeys.active = 1\n", false, false, 0},
        {L"battery.percent = 15\nbattery.low = 1\n", true, false, 0},
        {L"brightness.level = 40\n", false, true, 0},
        {L"system.cpu = 42\nsystem.ramUsed = 7.5\n", false, false, kSceneCpu | kSceneRamUsed},
        {L"system.frameRate = 144\nsystem.networkReceived = 2\n", false, false, kSceneFrameRate | kSceneNetworkReceived},
        // The microphone and camera values are the scene's anyway: they claim no load values.
        {L"system.microphoneInUse = 1\nsystem.cameraUser = Meet\n", false, false, 0},
        // A misspelt field names nothing.
        {L"battery.percnt = 15\nsystem.cpuu = 1\n", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // A fresh state for each case, so that nothing set by one scene can reach the next.
        IslandLiveState live;
        const SceneResult r = ApplySceneText(c.text, live, SceneContext{});
        EXPECT_EQ(r.named.battery, c.battery);
        EXPECT_EQ(r.named.brightness, c.brightness);
        EXPECT_EQ(r.named.load, c.load);
    }
    // A fresh sample keeps the named values and takes the others.
    IslandLiveState live;
    const SceneResult r = ApplySceneText(L"system.cpu = 42\nsystem.memoryLoad = 37\nsystem.ramTotal = 16\n"
                                         L"system.networkSent = 1.5\n",
                                         live, SceneContext{});
    // Every value differs from the scene's, so each check below shows which side it came from.
    HardwareStats sample;
    sample.cpu = 3;
    sample.memoryLoad = 81;
    sample.ramTotal = 31.5f;
    sample.ramUsed = 9;
    sample.networkSent = 0.25f;
    sample.diskFree = 55;
    // Copies the values whose bits are set from the scene's state into the sample. `ramUsed` and
    // `diskFree` were not named, so they keep the sample's 9 and 55.
    KeepSceneLoad(sample, live.system, r.named.load);
    EXPECT_EQ(sample.cpu, 42);
    EXPECT_EQ(sample.memoryLoad, 37);
    EXPECT_FLOAT_EQ(sample.ramTotal, 16);
    EXPECT_FLOAT_EQ(sample.networkSent, 1.5f);
    EXPECT_FLOAT_EQ(sample.ramUsed, 9);
    EXPECT_EQ(sample.diskFree, 55);
}
