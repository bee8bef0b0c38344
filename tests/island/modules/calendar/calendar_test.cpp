// The clock patterns, the month grid, the locale cache and the calendar page drawn offscreen.
#include <gtest/gtest.h>

#include <windows.h>

#include "calendar/calendar_page.h"
#include "calendar/calendar_rules.h"
#include "island/modules/page_canvas.h"
#include "views/page_frame.h"
#include "views/pill_frame.h"

namespace {

// The weekday is filled in through WeekdayOf, with 0 for Sunday. Fields that are not given stay
// zero, so At(2026, 3, 18) is midnight.
SYSTEMTIME At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME t{};
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDay = WORD(d);
    t.wDayOfWeek = WORD(WeekdayOf(y, mo, d));
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(s);
    return t;
}

// A locale that counts its calls and fails those it is told to.
struct CountingLocale {
    int calls = 0;
    bool fail = false;
    CalendarLocale Make() {
        CalendarLocale l;
        l.formatDate = [this](int, int, int, const wchar_t* picture) -> std::optional<std::wstring> {
            ++calls;
            if (fail) return std::nullopt;
            // The picture tells the two date names apart: MMMM asks for the month, anything else
            // gets the weekday.
            return std::wstring(picture) == L"MMMM" ? L"Month" : L"Weekday";
        };
        l.firstDayOfWeek = [this]() -> std::optional<int> {
            ++calls;
            if (fail) return std::nullopt;
            return 0;  // Monday
        };
        l.shortestDayName = [this](int i) -> std::optional<std::wstring> {
            ++calls;
            if (fail) return std::nullopt;
            return std::wstring(L"D") + wchar_t(L'0' + i);
        };
        return l;
    }
};

}  // namespace

TEST(ClockText, PatternPerSetting) {
    const SYSTEMTIME t = At(2026, 3, 18, 13, 5, 9);
    EXPECT_EQ(FormatClockTime(t, false, true, false), L"13:05");
    EXPECT_EQ(FormatClockTime(t, false, true, true), L"13:05:09");
    EXPECT_EQ(FormatClockTime(t, false, false, false), L"1:05 PM");
    EXPECT_EQ(FormatClockTime(t, false, false, true), L"1:05:09 PM");
    // The system's pattern (en-US here) leaves the seconds out unless asked.
    const std::wstring system = FormatClockTime(t, true, false, false);
    EXPECT_NE(system, L"--:--");
    EXPECT_EQ(system.find(L":09"), std::wstring::npos);
    EXPECT_NE(FormatClockTime(t, true, false, true).find(L"09"), std::wstring::npos);
    // A time the system cannot format.
    SYSTEMTIME bad = t;
    bad.wHour = 30;
    EXPECT_EQ(FormatClockTime(bad, false, true, false), L"--:--");
}

TEST(CalendarGrid, WeekdaysOffsetsAndRows) {
    struct Case { int y, m, first; int weekday1, offset, days, rows; };
    // The offset is (weekday1 - first + 7) % 7, and the rows are (offset + days) / 7 rounded up.
    // March 2026 with Monday first gives (0 - 1 + 7) % 7 = 6, and 6 + 31 = 37 cells need six rows.
    for (const Case& c : {Case{2026, 3, 1, 0, 6, 31, 6},   // a Sunday 1st with Monday first
                          Case{2026, 2, 0, 0, 0, 28, 4},   // non-leap February on the first day
                          Case{2024, 2, 0, 4, 4, 29, 5},   // leap year
                          Case{2000, 2, 1, 2, 1, 29, 5},   // divisible by 400
                          Case{1900, 2, 0, 4, 4, 28, 5},   // divisible by 100 only
                          Case{2026, 4, 0, 3, 3, 30, 5},
                          Case{2025, 11, 6, 6, 0, 30, 5},
                          Case{2026, 1, 1, 4, 3, 31, 5}}) {
        EXPECT_EQ(WeekdayOf(c.y, c.m, 1), c.weekday1) << c.y << "-" << c.m;
        const CalendarGrid g = PlanCalendarGrid(c.y, c.m, c.first);
        EXPECT_EQ(g.offset, c.offset) << c.y << "-" << c.m;
        EXPECT_EQ(g.days, c.days) << c.y << "-" << c.m;
        EXPECT_EQ(g.rows, c.rows) << c.y << "-" << c.m;
    }
    // A cell 40 high is cut to 28, so the radius is 28 / 2 - 1.5 = 12.5; one of 24 is used as it
    // is and gives 10.5.
    EXPECT_FLOAT_EQ(TodayCircleRadius(40), 12.5f);
    EXPECT_FLOAT_EQ(TodayCircleRadius(24), 10.5f);
}

TEST(CalendarCacheRules, RebuiltOnlyWhenTheDateOrFirstDayChanges) {
    CountingLocale counting;
    const CalendarLocale locale = counting.Make();
    CalendarCache cache;
    EXPECT_TRUE(RefreshCalendarCache(cache, 2026, 3, 18, -1, locale));
    EXPECT_EQ(counting.calls, 10);  // two names, the first day, seven day names
    EXPECT_EQ(cache.monthName, L"Month");
    EXPECT_EQ(cache.weekdayName, L"Weekday");
    // The locale counts from Monday as 0 and the cache from Sunday as 0, so the first day moves up
    // by one and day i takes the locale's name (i + 6) % 7.
    EXPECT_EQ(cache.firstDay, 1);               // the locale's Monday
    EXPECT_EQ(cache.shortNames[0], L"D6");      // Sunday is the locale's index 6
    EXPECT_EQ(cache.shortNames[1], L"D0");
    // The same date and setting must return false without a single call to the locale.
    EXPECT_FALSE(RefreshCalendarCache(cache, 2026, 3, 18, -1, locale));
    EXPECT_EQ(counting.calls, 10);
    EXPECT_TRUE(RefreshCalendarCache(cache, 2026, 3, 19, -1, locale));  // midnight
    EXPECT_TRUE(RefreshCalendarCache(cache, 2026, 3, 19, 0, locale));   // the setting
    EXPECT_EQ(cache.firstDay, 0);
    EXPECT_EQ(counting.calls, 10 + 10 + 9);  // a set first day asks no locale

    counting.fail = true;
    // A failing locale still counts as a rebuild: the week starts on Sunday, the month name is
    // empty and the days fall back to single letters.
    EXPECT_TRUE(RefreshCalendarCache(cache, 2026, 3, 20, -1, locale));
    EXPECT_EQ(cache.firstDay, 0);
    EXPECT_EQ(cache.monthName, L"");
    const wchar_t* letters[7] = {L"S", L"M", L"T", L"W", L"T", L"F", L"S"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cache.shortNames[i], letters[i]) << i;
}

TEST(CalendarCacheRules, SystemLocaleNames) {
    CalendarCache cache;
    ASSERT_TRUE(RefreshCalendarCache(cache, 2026, 3, 18, -1, SystemCalendarLocale()));
    EXPECT_EQ(cache.monthName, L"March");
    EXPECT_EQ(cache.weekdayName, L"Wednesday");
    EXPECT_EQ(cache.firstDay, 0);  // en-US starts on Sunday
    EXPECT_FALSE(cache.shortNames[1].empty());
}

TEST(CalendarAccentColour, SystemColourOrFallbackOrPalette) {
    const IslandColor palette{0.1f, 0.2f, 0.3f, 1};
    // Mode 2 asks for the system colour, and none is passed, so the fixed fallback is used.
    const IslandColor fallback = CalendarAccent(2, palette, 1, std::nullopt);
    EXPECT_NEAR(fallback.r, 0.298f, 1e-3);
    EXPECT_NEAR(fallback.g, 0.788f, 1e-3);
    EXPECT_NEAR(fallback.b, 0.941f, 1e-3);
    EXPECT_NEAR(fallback.a, 0.95f, 1e-3);
    // The value is read as alpha, red, green, blue: FF, 80 and 00 become 1, 128 / 255 and 0. Its
    // own alpha C4 is ignored; the result's is 0.95 times the 0.5 passed in.
    const IslandColor system = CalendarAccent(2, palette, 0.5f, 0xC4FF8000u);
    EXPECT_NEAR(system.r, 1.0f, 1e-3);
    EXPECT_NEAR(system.g, 128 / 255.0f, 1e-3);
    EXPECT_NEAR(system.b, 0.0f, 1e-3);
    EXPECT_NEAR(system.a, 0.475f, 1e-3);
    // Mode 1 takes the palette colour even though a system colour, white, is at hand.
    const IslandColor own = CalendarAccent(1, palette, 1, 0xFFFFFFFFu);
    EXPECT_NEAR(own.g, 0.2f, 1e-3);
}

class CalendarPage : public PageCanvas {
protected:
    void TearDown() override {
        // A test's locale points into a CountingLocale that lived in the test body, so it is
        // dropped here before another page is drawn.
        SetCalendarLocale({});
        PageCanvas::TearDown();
    }
    bool Draw(const SYSTEMTIME& now) {
        // The page rectangle is fixed, so the tests can work out pixel positions by hand from its
        // 360 by 200.
        return Frame({0.1f, 1.0f, 0.1f, 1}, [&] { DrawCalendarPage(r_, D2D1::RectF(0, 0, 360, 200), s_, now); });
    }
};

TEST_F(CalendarPage, TodaysCircleOnSixRowsWeekendsAndTheCache) {
    CountingLocale counting;
    SetCalendarLocale(counting.Make());
    s_.firstDayOfWeek = 1;
    s_.calendarAccent = 1;
    ASSERT_TRUE(Draw(At(2026, 3, 18)));
    // Six rows: h = (186 - 41) / 6, radius min(h, 28) / 2 - 1.5; the 18th is column 2, row 3.
    const float h = (186.0f - 41.0f) / 6, radius = TodayCircleRadius(h);
    const int cx = 134 + 56 + 14, cy = int(41 + 3 * h + h / 2);
    for (int dy : {-1, 1}) {
        // Samples lie 9 pixels above and below the centre, inside the circle but near its rim, and
        // then 13 pixels away, just beyond it. Checking both sides catches a circle that is off
        // centre as well as one of the wrong size.
        const std::uint32_t inside = Px(cx, cy + dy * int(radius - 1.5f));
        EXPECT_GT(G(inside), 180u) << dy;
        EXPECT_LT(R(inside), 80u) << dy;
        const std::uint32_t outside = Px(cx, cy + dy * int(radius + 2.5f));
        EXPECT_LT(G(outside), 60u) << dy;
    }
    // The 21st (Saturday, column 5) and 22nd (Sunday, column 6) are dimmer than the 19th and 20th.
    auto cellPeak = [&](int column, int row) {
        return Peak(134 + 28 * column + 2, int(41 + row * h) + 2, 134 + 28 * (column + 1) - 2, int(41 + (row + 1) * h) - 2);
    };
    const unsigned thursday = cellPeak(3, 3), friday = cellPeak(4, 3), saturday = cellPeak(5, 3), sunday = cellPeak(6, 3);
    EXPECT_GT(thursday, 60u);
    EXPECT_LT(saturday, thursday);
    EXPECT_LT(sunday, friday);
    // The month card sits left of the grid.
    EXPECT_GT(Peak(30, 60, 110, 120), 60u);

    // With the first day set, one build asks for two names and seven day names. Drawing the same
    // date again asks for nothing, while the locale's first day and then a new date cost 10 calls
    // each.
    EXPECT_EQ(counting.calls, 9);
    ASSERT_TRUE(Draw(At(2026, 3, 18)));
    EXPECT_EQ(counting.calls, 9);
    s_.firstDayOfWeek = -1;
    ASSERT_TRUE(Draw(At(2026, 3, 18)));
    EXPECT_EQ(counting.calls, 19);
    ASSERT_TRUE(Draw(At(2026, 3, 19)));
    EXPECT_EQ(counting.calls, 29);
}

TEST_F(CalendarPage, SystemAccentFallsBackWhenTheColourQueryFails) {
    // The expected colour is the fallback, which is drawn only when the system gives no colour.
    if (SystemColorization()) GTEST_SKIP() << "the colour query answers here";
    s_.firstDayOfWeek = 0;
    s_.calendarAccent = 2;
    ASSERT_TRUE(Draw(At(2026, 2, 10)));  // four rows: h = 36.25, radius 12.5; column 2, row 1
    const float h = (186.0f - 41.0f) / 4;
    // Ten pixels above the centre is still inside the radius of 12.5 but clear of the digits, so
    // the plain circle colour is read.
    const std::uint32_t p = Px(134 + 56 + 14, int(41 + h + h / 2) - 10);
    // The circle is drawn at alpha 0.95 over black, so red should be 0.298 * 0.95 * 255, about 72;
    // the margin of 8 allows for rounding and blending.
    EXPECT_NEAR(int(R(p)), int(0.298f * 0.95f * 255), 8);
    EXPECT_NEAR(int(G(p)), int(0.788f * 0.95f * 255), 8);
    EXPECT_NEAR(int(B(p)), int(0.941f * 0.95f * 255), 8);
}
