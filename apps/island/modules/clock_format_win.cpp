// The pill clock's text in the user's time format or a fixed picture.
#include <windows.h>

#include <string>

std::wstring FormatClockTime(const SYSTEMTIME& time, bool followSystem, bool use24h, bool showSeconds) {
    wchar_t buf[64] = {};
    int n = 0;
    if (followSystem) {
        n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, showSeconds ? 0 : TIME_NOSECONDS, &time, nullptr, buf, 64);
    } else {
        const wchar_t* picture = use24h ? (showSeconds ? L"HH:mm:ss" : L"HH:mm") : (showSeconds ? L"h:mm:ss tt" : L"h:mm tt");
        n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, picture, buf, 64);
    }
    return n > 0 ? std::wstring(buf) : std::wstring(L"--:--");
}
