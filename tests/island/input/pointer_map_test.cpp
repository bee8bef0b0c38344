// The window point to pill units, the hit regions of the media and tray pages, and the
// system hit test.
#include <gtest/gtest.h>

#include "input/pointer_map.h"
#include "state/island_shared.h"

namespace {

// Builds a valid point by hand, so the hit tests below need no published geometry. Unless a test
// gives another size, its coordinates are read against a pill 400 wide and 200 high.
IslandPoint At(float x, float y, float w = 400, float h = 200) {
    IslandPoint p;
    p.valid = true;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    return p;
}

TEST(ToIslandPoint, MapsAboutTheCentreAndRejectsOldOrFlatGeometry) {
    // The rectangle is 200 x 50 at scale 2 with its centre at (200, 25). Window x 250 lies 50
    // right of the centre, which is 25 units once the scale is divided out. Added to half the
    // width, that gives 100 + 25 = 125, measured from the pill's left edge. Width and height are
    // reported unscaled.
    PillGeometryValue g{100, 0, 300, 50, 2, 1000};
    IslandPoint p = MapToIslandPoint(&g, 1200, 250, 25);
    ASSERT_TRUE(p.valid);
    EXPECT_FLOAT_EQ(p.x, 125);
    EXPECT_FLOAT_EQ(p.y, 25);
    EXPECT_FLOAT_EQ(p.width, 200);
    EXPECT_FLOAT_EQ(p.height, 50);
    EXPECT_TRUE(MapToIslandPoint(&g, 1500, 250, 25).valid);   // exactly 500 ms old
    EXPECT_FALSE(MapToIslandPoint(&g, 1501, 250, 25).valid);  // older
    EXPECT_FALSE(MapToIslandPoint(nullptr, 1200, 250, 25).valid);
    // The tick is 0 and the clock 100, an age well inside the 500 ms limit, so the rejection comes
    // from the zero tick, which stands for geometry that was never published.
    PillGeometryValue never{100, 0, 300, 50, 1, 0};
    EXPECT_FALSE(MapToIslandPoint(&never, 100, 250, 25).valid);
    // One unit wide is too flat to map. The rejected point also keeps its zero fields, so no
    // half-computed coordinates leak out.
    PillGeometryValue thin{100, 0, 101, 50, 1, 1000};
    const IslandPoint none = MapToIslandPoint(&thin, 1000, 100, 10);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.width, 0);
    // A scale below 0.05 counts as 1.
    PillGeometryValue tiny{0, 0, 100, 100, 0.01f, 1000};
    // The centre is 50, so scale 1 gives 50 + 20 = 70. Dividing by 0.01 would have put x at 2050.
    EXPECT_FLOAT_EQ(MapToIslandPoint(&tiny, 1000, 70, 20).x, 70);
}

TEST(ToIslandPoint, ReadsThePublishedGeometry) {
    // ToIslandPoint reads the shared published value and the real tick count, so the tick stored
    // here must be current. At scale 1 the mapping only subtracts the left and top edges: 60 - 10
    // and 30 - 10.
    PublishPillGeometry({10, 10, 210, 110, 1, GetTickCount64()});
    const IslandPoint p = ToIslandPoint(60, 30);
    ASSERT_TRUE(p.valid);
    EXPECT_FLOAT_EQ(p.x, 50);
    EXPECT_FLOAT_EQ(p.y, 20);
    // Same rectangle but 600 ms old, past the 500 ms limit. Age is the only thing that changed.
    PublishPillGeometry({10, 10, 210, 110, 1, GetTickCount64() - 600});
    EXPECT_FALSE(ToIslandPoint(60, 30).valid);
}

TEST(HitFunctions, InvalidPointMissesEverything) {
    // A default point is not valid. The functions that return an index or a fraction must answer
    // -1 here, because 0 is a real button, row, dot or seek position.
    const IslandPoint none;
    EXPECT_FALSE(HitCoverArt(none, 0));
    EXPECT_EQ(HitTransportButton(none, 0), -1);
    EXPECT_EQ(HitSeekBar(none, 0), -1);
    EXPECT_EQ(SeekFractionAt(none, 0), -1);
    EXPECT_FALSE(HitLyricsToggle(none, 0));
    EXPECT_EQ(ChipAt(none, 0, {L"a", L"b"}, L"a").chip, -1);
    EXPECT_EQ(HitTrayRow(none, 5, 0), -1);
    EXPECT_EQ(HitPageDot(none, 4), -1);
}

TEST(HitFunctions, CollapsedPillHasNoMediaControlsButSeekFractionStillMaps) {
    // The same x and y hit the middle transport button when the pill is 200 high, so the height of
    // 60 alone removes it. SeekFractionAt does not apply that test and still returns a fraction.
    const IslandPoint p = At(200, 148, 400, 60);
    EXPECT_EQ(HitTransportButton(p, 0), -1);
    EXPECT_GE(SeekFractionAt(p, 0), 0);
}

TEST(HitFunctions, SeekBarEndsAreClampedAndNarrowPillsHaveNone) {
    // At width 400 the reach runs from x 66 to x 334, and both ends give exactly 0 and 1. One unit
    // further left, at 65, is a miss rather than a clamped 0.
    EXPECT_FLOAT_EQ(HitSeekBar(At(66, 114), 0), 0);
    EXPECT_FLOAT_EQ(HitSeekBar(At(334, 114), 0), 1);
    EXPECT_FLOAT_EQ(HitSeekBar(At(200, 114), 0), 0.5f);
    EXPECT_EQ(HitSeekBar(At(65, 114), 0), -1);
    EXPECT_EQ(HitSeekBar(At(200, 129), 0), -1);
    // A pill 145 wide has no bar for either function, while 146 is just enough. Without this limit
    // the fraction would be divided by next to nothing.
    EXPECT_EQ(HitSeekBar(At(72, 114, 145), 0), -1);
    EXPECT_EQ(SeekFractionAt(At(72, 114, 145), 0), -1);
    EXPECT_GE(HitSeekBar(At(73, 114, 146), 0), 0);
}

TEST(HitFunctions, TransportButtonsCoverArtAndLyricsToggle) {
    struct Case { float x, y; int button; };
    // The centres are 136, 200 and 264 on y 148. The outer buttons reach 22 units, so 114 hits and
    // 113 misses. The middle one reaches 28, so 228 hits and y 177, 29 below, misses. The corners
    // (228, 170) and (286, 126) hit, which a round region of the same reach would not allow.
    const Case cases[] = {{136, 148, 0}, {114, 148, 0}, {113, 148, -1}, {200, 148, 1}, {228, 170, 1},
                          {264, 148, 2}, {286, 126, 2}, {200, 177, -1}};
    for (const Case& c : cases) EXPECT_EQ(HitTransportButton(At(c.x, c.y), 0), c.button) << c.x << "," << c.y;
    EXPECT_TRUE(HitCoverArt(At(24, 84), 0));
    // The cover's region depends on the second argument: at 0.6 the old spot no longer counts and
    // (40, 20) does.
    EXPECT_FALSE(HitCoverArt(At(24, 84), 0.6f));
    EXPECT_TRUE(HitCoverArt(At(40, 20), 0.6f));
    EXPECT_TRUE(HitLyricsToggle(At(362, 148), 0));
    EXPECT_FALSE(HitLyricsToggle(At(341, 148), 0));
}

TEST(HitFunctions, LyricsZoomIsUndoneAboutTheMediaCentre) {
    // At amount 1 the page is drawn at 0.9 about x 200, so undoing it gives 200 + 10 / 0.9 =
    // 211.11. y 176 does not move.
    const IslandPoint p = UndoMediaZoom(At(210, 176), 1.0f);
    EXPECT_NEAR(p.x, 211.11f, 0.01f);
    EXPECT_FLOAT_EQ(p.y, 176);
    // A tiny amount is treated as no zoom. Dividing by 0.9999 would give about 210.001, which
    // EXPECT_FLOAT_EQ would reject.
    EXPECT_FLOAT_EQ(UndoMediaZoom(At(210, 176), 0.001f).x, 210);
}

TEST(HitFunctions, SessionChips) {
    const std::vector<std::wstring> one = {L"a"};
    // A single session leaves nothing to switch to, so no chips are hit.
    EXPECT_EQ(ChipAt(At(30, 148), 0, one, L"a").chip, -1);
    const std::vector<std::wstring> five = {L"s0", L"s1", L"s2", L"s3", L"s4"};
    // Chip centres at 35, 63, 91.
    SessionChipHit c = ChipAt(At(63, 148), 0, five, L"s3");
    // Five sessions share two chips and a "more" chip. The shown session s3 would fall outside the
    // first two, so it takes the second chip in place of s1. When s0 is shown, s1 keeps that
    // place.
    EXPECT_EQ(c.chip, 1);
    EXPECT_EQ(c.appId, L"s3");
    EXPECT_TRUE(c.isShownSession);
    EXPECT_EQ(ChipAt(At(35, 148), 0, five, L"s3").appId, L"s0");
    EXPECT_TRUE(ChipAt(At(91, 148), 0, five, L"s3").isMore);
    EXPECT_EQ(ChipAt(At(63, 148), 0, five, L"s0").appId, L"s1");
    EXPECT_TRUE(ChipAt(At(35, 148), 0, five, L"s0").isShownSession);
    const std::vector<std::wstring> two = {L"a", L"b"};
    EXPECT_EQ(ChipAt(At(63, 148), 0, two, L"a").appId, L"b");
    EXPECT_EQ(ChipAt(At(79, 148), 0, two, L"a").chip, -1);  // beyond 28 x 2 + 22
    EXPECT_EQ(ChipAt(At(63, 164), 0, two, L"a").chip, -1);
}

TEST(HitFunctions, TrayRowsArrowsAndButtons) {
    // 200 high: visible rows truncate((200 - 56) / 36) = 4.
    EXPECT_EQ(HitTrayPagerArrow(At(305, 20), 3, true), -1);
    EXPECT_EQ(HitTrayPagerArrow(At(305, 20), 4, true), 1);
    EXPECT_EQ(HitTrayPagerArrow(At(250, 20), 4, true), 0);
    EXPECT_EQ(HitTrayPagerArrow(At(305, 20), 4, false), -1);
    // 10 items, scroll 20 clamps to 7: rows 0..2 stand for items 2, 1, 0; row 3 misses.
    EXPECT_EQ(ClampTrayScroll(20, 10), 7);
    EXPECT_EQ(HitTrayRow(At(100, 50), 10, 20), 0);
    EXPECT_EQ(HitTrayRow(At(100, 90), 10, 20), 1);
    EXPECT_EQ(HitTrayRow(At(100, 130), 10, 20), 2);
    EXPECT_EQ(HitTrayRow(At(100, 170), 10, 20), -1);
    EXPECT_EQ(TrayItemForRow(0, 10, 20), 2);
    EXPECT_EQ(TrayItemForRow(2, 10, 20), 0);
    EXPECT_EQ(HitTrayRow(At(100, 79), 10, 0), -1);  // the gap between rows
    EXPECT_EQ(HitTrayRow(At(100, 50), 0, 0), -1);
    EXPECT_TRUE(HitTrayPasteButton(At(330, 20)));
    // The clear button exists only while the tray holds something, hence the item count argument.
    EXPECT_TRUE(HitTrayClearAll(At(360, 20), 1));
    EXPECT_FALSE(HitTrayClearAll(At(360, 20), 0));
    // The remove button belongs to one row. y 97 lies in row 1, so asking about row 0 misses.
    EXPECT_TRUE(HitTrayRemoveButton(At(358, 97), 1));
    EXPECT_FALSE(HitTrayRemoveButton(At(358, 97), 0));
}

TEST(HitFunctions, PageDots) {
    // Four dots about y 100: 86.5, 95.5, 104.5, 113.5.
    EXPECT_EQ(HitPageDot(At(390, 86.5f), 4), 0);
    EXPECT_EQ(HitPageDot(At(390, 113), 4), 3);
    EXPECT_EQ(HitPageDot(At(390, 121), 4), -1);
    EXPECT_EQ(HitPageDot(At(370, 100), 4), -1);
    // The point is level with the centre, but a pill 79 high shows no dots at all.
    EXPECT_EQ(HitPageDot(At(390, 40, 400, 79), 1), -1);
}

TEST(PageIndices, LyricsFirstShiftsMediaAndTray) {
    IslandSettings s;
    s.fileTray = true;
    s.weather = true;
    s.hardwareMonitor = false;
    EXPECT_EQ(MediaPageIndex(s, true), 0);
    EXPECT_EQ(FileTrayPageIndex(s, true), 3);
    // Pinning is not enough on its own: the media page moves to 1 only when the second argument is
    // true as well. The tray then moves by the same one place, from 3 to 4.
    s.lyrics = s.lyricsPinnedFirst = true;
    EXPECT_EQ(MediaPageIndex(s, false), 0);
    EXPECT_EQ(MediaPageIndex(s, true), 1);
    EXPECT_EQ(FileTrayPageIndex(s, true), 4);
}

TEST(IslandHitTest, MarginsBeforeTheFirstFrameAndThePillAfterIt) {
    struct Case { int x, y; bool flush; int code; };
    // Code 1 is HTCLIENT and -1 is HTTRANSPARENT. With no pill rectangle yet, the margins are 28
    // at the sides and 22 above and below, edges included: x 28 to 492 and y 22 to 118 of 520 x
    // 140. A flush island drops the top margin only, so y 0 hits and y 119 still misses.
    const Case cases[] = {{28, 22, false, 1}, {492, 118, false, 1}, {27, 60, false, -1}, {493, 60, false, -1},
                          {100, 21, false, -1}, {100, 119, false, -1}, {100, 0, true, 1}, {100, 119, true, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(IslandHitTest(nullptr, 520, 140, c.x, c.y, c.flush), c.code) << c.x << "," << c.y;
    }
    // 56 is twice the side margin and 44 twice the vertical one. With nothing left between them
    // the whole window takes the pointer.
    EXPECT_EQ(IslandHitTest(nullptr, 56, 140, 0, 0, false), 1);
    EXPECT_EQ(IslandHitTest(nullptr, 100, 44, 0, 0, false), 1);  // no room between the margins
    // A valid rectangle replaces the margins: y 20 hits although the top margin is 22. The left
    // edge is 100.5, so 100 misses and 101 hits, while the right and bottom edges themselves still
    // count.
    PillHitRectValue pill{100.5f, 20, 300, 60, true};
    EXPECT_EQ(IslandHitTest(&pill, 520, 140, 100, 30, false), -1);
    EXPECT_EQ(IslandHitTest(&pill, 520, 140, 101, 20, false), 1);
    EXPECT_EQ(IslandHitTest(&pill, 520, 140, 300, 60, false), 1);
    EXPECT_EQ(IslandHitTest(&pill, 520, 140, 301, 60, false), -1);
    // An invalid rectangle is ignored and the margins apply again, so the point that missed above
    // now hits.
    pill.valid = false;
    EXPECT_EQ(IslandHitTest(&pill, 520, 140, 100, 30, false), 1);
}

}  // namespace
