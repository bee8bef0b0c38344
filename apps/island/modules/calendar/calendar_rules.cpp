/*
 * Works out the month grid and the texts the calendar page draws, without touching the system
 * itself. Weekdays count from Sunday = 0 throughout, and locale values are shifted to that on the
 * way in. The cache is rebuilt as a whole when its date or first-day setting changes.
 */
#include "calendar/calendar_rules.h"

#include <algorithm>

int WeekdayOf(int year, int month, int day) {
    // The formula starts its year in March, so January and February count as months 13 and 14 of
    // the year before.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    const int k = year % 100, j = year / 100;
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 Saturday
    return (h + 6) % 7;
}

int DaysInMonth(int year, int month) {
    switch (month) {
        case 4: case 6: case 9: case 11: return 30;
        case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
        default: return 31;
    }
}

CalendarGrid PlanCalendarGrid(int year, int month, int firstDay) {
    CalendarGrid g;
    // % keeps the sign, hence the added 7: a Sunday 1st in a Monday week gives -1, then 6.
    g.offset = ((WeekdayOf(year, month, 1) - firstDay) % 7 + 7) % 7;
    g.days = DaysInMonth(year, month);
    g.rows = (g.days + g.offset + 6) / 7;
    return g;
}

bool RefreshCalendarCache(CalendarCache& cache, int year, int month, int day, int firstDaySetting,
                          const CalendarLocale& locale) {
    if (cache.valid && cache.year == year && cache.month == month && cache.day == day &&
        cache.firstDaySetting == firstDaySetting) {
        return false;
    }
    CalendarCache c;
    c.valid = true;
    c.year = year;
    c.month = month;
    c.day = day;
    c.firstDaySetting = firstDaySetting;
    c.monthName = locale.formatDate(year, month, day, L"MMMM").value_or(L"");
    c.weekdayName = locale.formatDate(year, month, day, L"dddd").value_or(L"");
    if (firstDaySetting >= 0) {
        c.firstDay = firstDaySetting % 7;
    } else {
        const std::optional<int> v = locale.firstDayOfWeek();
        // Locale value 6, Sunday, becomes 0; a failed lookup also means Sunday.
        c.firstDay = v ? ((*v + 1) % 7 + 7) % 7 : 0;
    }
    static const wchar_t* const letters[7] = {L"S", L"M", L"T", L"W", L"T", L"F", L"S"};
    for (int i = 0; i < 7; ++i) {
        const std::optional<std::wstring> name = locale.shortestDayName((i + 6) % 7);
        c.shortNames[i] = name ? *name : letters[i];
    }
    cache = std::move(c);
    return true;
}

float TodayCircleRadius(float rowHeight) { return std::min(rowHeight, 28.0f) / 2 - 1.5f; }
