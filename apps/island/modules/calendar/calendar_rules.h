#pragma once
// The calendar page's month grid and the cache of its locale texts (pure: no windows.h).
#include <functional>
#include <optional>
#include <string>

// 0 Sunday .. 6 Saturday, by Zeller's congruence (Gregorian).
int WeekdayOf(int year, int month, int day);
int DaysInMonth(int year, int month);

struct CalendarGrid {
    int offset = 0;  // empty cells before the 1st
    int days = 0;
    int rows = 0;
};
// firstDay: 0 Sunday .. 6 Saturday.
CalendarGrid PlanCalendarGrid(int year, int month, int firstDay);

// The locale texts, each a system call; nullopt when the call fails.
struct CalendarLocale {
    std::function<std::optional<std::wstring>(int year, int month, int day, const wchar_t* picture)> formatDate;
    // LOCALE_IFIRSTDAYOFWEEK: 0 Monday .. 6 Sunday.
    std::function<std::optional<int>()> firstDayOfWeek;
    // Shortest name of day i, 0 Monday .. 6 Sunday (CAL_SSHORTESTDAYNAME1 + i).
    std::function<std::optional<std::wstring>(int index)> shortestDayName;
};

struct CalendarCache {
    bool valid = false;
    int year = 0, month = 0, day = 0, firstDaySetting = -2;
    std::wstring monthName, weekdayName;
    int firstDay = 0;               // 0 Sunday .. 6 Saturday
    std::wstring shortNames[7];     // indexed 0 Sunday .. 6 Saturday
};

// Rebuilds the cache when the date or the first-day setting (-1: the locale's) differs from
// the one it holds; true when it did.
bool RefreshCalendarCache(CalendarCache& cache, int year, int month, int day, int firstDaySetting,
                          const CalendarLocale& locale);

// Radius of today's circle in a row of height h.
float TodayCircleRadius(float rowHeight);
