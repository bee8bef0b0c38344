#pragma once
// The calendar page painter's system side: the locale texts and the system accent.
#include <windows.h>

#include <optional>

#include "calendar/calendar_rules.h"
#include "settings/colors.h"

// The user's default locale through NLS.
CalendarLocale SystemCalendarLocale();
// Replaces the locale the painter asks (tests count its calls); an empty one restores the system's.
void SetCalendarLocale(const CalendarLocale& locale);

// The colorization colour (0xAARRGGBB) from dwmapi.dll, looked up by name; nullopt when absent or failing.
std::optional<DWORD> SystemColorization();
// The page's accent: the system colour (fallback #4CC9F0) for the "system" setting, else the
// palette's; alpha = content opacity x 0.95.
IslandColor CalendarAccent(int calendarAccentSetting, IslandColor paletteAccent, float contentOpacity,
                           std::optional<DWORD> colorization);
