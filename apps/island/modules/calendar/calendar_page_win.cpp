// The calendar page: a card with the month, year, day and weekday, and the month's grid.
#include "calendar/calendar_page.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "settings/island_settings.h"
#include "render/island_renderer.h"
#include "views/page_frame.h"

namespace {

// Guards the locale that ActiveLocale returns, since SetCalendarLocale may replace it while a page
// is being drawn.
std::mutex LocaleMutex;
// Hands out a reference to the shared locale, so the caller must hold LocaleMutex for as long as
// it uses it. The system locale is built on the first call.
CalendarLocale& ActiveLocale() {
    static CalendarLocale locale = SystemCalendarLocale();
    return locale;
}

void DrawText(IslandRenderer& r, const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
              ID2D1Brush* brush, bool clip) {
    // A missing format or brush means the text is left out, so callers pass on what they got
    // without checking.
    if (!format || !brush || text.empty()) return;
    r.Target()->DrawText(text.c_str(), UINT32(text.size()), format, rect, brush,
                         clip ? D2D1_DRAW_TEXT_OPTIONS_CLIP : D2D1_DRAW_TEXT_OPTIONS_NONE);
}

}  // namespace

// Each function asks NLS when it is called and stores nothing, so a changed user locale shows at
// the next cache refresh.
CalendarLocale SystemCalendarLocale() {
    CalendarLocale l;
    l.formatDate = [](int year, int month, int day, const wchar_t* picture) -> std::optional<std::wstring> {
        SYSTEMTIME t{};
        t.wYear = WORD(year);
        t.wMonth = WORD(month);
        t.wDay = WORD(day);
        t.wDayOfWeek = WORD(WeekdayOf(year, month, day));
        wchar_t buf[32] = {};
        // A name longer than 31 characters makes the call return 0 and so gives nullopt, which the
        // cache turns into an empty text.
        if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, picture, buf, 32, nullptr) <= 0) return std::nullopt;
        return std::wstring(buf);
    };
    l.firstDayOfWeek = []() -> std::optional<int> {
        DWORD value = 0;
        // LOCALE_RETURN_NUMBER writes a DWORD into the text buffer, whose size is still counted in
        // characters: 4 bytes / 2 = 2.
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER,
                            reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(wchar_t)) <= 0) {
            return std::nullopt;
        }
        // NLS counts from Monday = 0 to Sunday = 6, and RefreshCalendarCache shifts this to Sunday
        // = 0.
        return int(value);
    };
    l.shortestDayName = [](int index) -> std::optional<std::wstring> {
        wchar_t buf[16] = {};
        // The first constant is Monday, so the index must be 0..6 with Sunday at 6.
        if (GetCalendarInfoEx(LOCALE_NAME_USER_DEFAULT, CAL_GREGORIAN, nullptr, CALTYPE(CAL_SSHORTESTDAYNAME1 + index),
                              buf, 16, nullptr) <= 0) {
            return std::nullopt;
        }
        return std::wstring(buf);
    };
    return l;
}

void SetCalendarLocale(const CalendarLocale& locale) {
    std::lock_guard guard(LocaleMutex);
    // formatDate alone decides whether the locale counts as empty. A replacement must fill all
    // three functions, as the refresh calls the others without a check.
    ActiveLocale() = locale.formatDate ? locale : SystemCalendarLocale();
}

std::optional<DWORD> SystemColorization() {
    // Finds the DLL only if the process has already loaded it, and adds no reference, so there is
    // nothing to free.
    HMODULE dwm = GetModuleHandleW(L"dwmapi.dll");
    if (!dwm) return std::nullopt;
    using Query = HRESULT(WINAPI*)(DWORD*, BOOL*);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetColorizationColor")));
    if (!query) return std::nullopt;
    DWORD colour = 0;
    BOOL opaque = FALSE;
    if (FAILED(query(&colour, &opaque))) return std::nullopt;
    return colour;
}

// Setting 2 takes the system colour and ignores its alpha byte: 0xC40078D7 becomes red 0, green
// 120/255 = 0.47 and blue 215/255 = 0.84. Any other setting keeps the palette colour, and both get
// their alpha from the content opacity.
IslandColor CalendarAccent(int setting, IslandColor paletteAccent, float contentOpacity, std::optional<DWORD> colorization) {
    IslandColor c = paletteAccent;
    if (setting == 2) {
        if (colorization) {
            c = {float((*colorization >> 16) & 0xFF) / 255.0f, float((*colorization >> 8) & 0xFF) / 255.0f,
                 float(*colorization & 0xFF) / 255.0f, 1};
        } else {
            c = {0.298f, 0.788f, 0.941f, 1};
        }
    }
    c.a = contentOpacity * 0.95f;
    return c;
}

// Draws the card first, then its texts, then the grid from the cached names. Brushes and text
// formats are shared with other drawing, so opacity is set before each use and changed alignment
// is put back.
void DrawCalendarPage(IslandRenderer& r, const D2D1_RECT_F& rect, const IslandSettings& settings, const SYSTEMTIME& now) {
    ID2D1RenderTarget* target = r.Target();
    if (!target) return;
    const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    (void)R;
    IslandRenderer::PageKit& kit = r.page;
    if (kit.cardBrush) {
        target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(L + 22, T + 16, L + 115, B - 20), 12, 12), kit.cardBrush);
    }
    const std::optional<DWORD> colorization = settings.calendarAccent == 2 ? SystemColorization() : std::nullopt;
    ID2D1SolidColorBrush* accent = r.SolidBrush(CalendarAccent(settings.calendarAccent, kit.accent, kit.contentOpacity, colorization));

    // The cache lives in the page kit and outlasts the frame, so the locale is asked again only
    // when the date or the first-day setting changes.
    if (!kit.calendar) kit.calendar = std::make_shared<CalendarCache>();
    {
        // The lock covers just the refresh, the one step that uses the shared locale; drawing then
        // works from the cached copies.
        std::lock_guard guard(LocaleMutex);
        RefreshCalendarCache(*kit.calendar, now.wYear, now.wMonth, now.wDay, settings.firstDayOfWeek, ActiveLocale());
    }
    const CalendarCache& cache = *kit.calendar;
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    IDWriteTextFormat* label = r.Format(PageLabelFormat);
    IDWriteTextFormat* caption = r.Format(PageCaptionFormat);
    IDWriteTextFormat* big = r.Format(PageBigNumberFormat) ? r.Format(PageBigNumberFormat) : r.Format(PageLargeNumberFormat);
    IDWriteTextFormat* cell = r.Format(PageCellFormat) ? r.Format(PageCellFormat) : label;

    DrawText(r, cache.monthName, label, D2D1::RectF(L + 25, T + 22, L + 112, T + 38), accent, true);
    if (secondary && caption) {
        secondary->SetOpacity(0.62f);
        caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        DrawText(r, std::to_wstring(now.wYear), caption, D2D1::RectF(L + 22, T + 37, L + 115, T + 52), secondary, true);
        // Other texts use this same format and would come out centred if it were not set back.
        caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    }
    if (primary) {
        primary->SetOpacity(0.97f);
        DrawText(r, std::to_wstring(now.wDay), big, D2D1::RectF(L + 22, T + 50, L + 115, B - 46), primary, false);
    }
    if (secondary) {
        secondary->SetOpacity(0.7f);
        DrawText(r, cache.weekdayName, label, D2D1::RectF(L + 26, B - 44, L + 111, B - 26), secondary, true);
    }

    const float gx = L + 134, ry = T + 41;
    const CalendarGrid grid = PlanCalendarGrid(now.wYear, now.wMonth, cache.firstDay);
    // The rows share the height left under the divider: with T = 0 and B = 190 that is 135, so 27
    // each for five rows and 22.5 for six.
    const float h = ((B - 14) - ry) / float(grid.rows);
    if (secondary) {
        secondary->SetOpacity(0.55f);
        for (int c = 0; c < 7; ++c) {
            // Names are stored from Sunday = 0. With firstDay 1, column 0 shows Monday and column
            // 6 gives 7 % 7 = 0, Sunday.
            DrawText(r, cache.shortNames[(cache.firstDay + c) % 7], cell,
                     D2D1::RectF(gx + 28.0f * c, T + 16, gx + 28.0f * (c + 1), T + 34), secondary, false);
        }
    }
    IslandColor divider = kit.divider;
    divider.a = std::clamp(divider.a * kit.contentOpacity, 0.0f, 1.0f);
    target->DrawLine(D2D1::Point2F(gx + 2, T + 37), D2D1::Point2F(gx + 194, T + 37), r.SolidBrush(divider), 1);

    for (int d = 1; d <= grid.days; ++d) {
        // With offset 3, day 4 is cell 6, the end of row 0, and day 5 is cell 7, which starts row
        // 1.
        const int c = (grid.offset + d - 1) % 7, row = (grid.offset + d - 1) / 7;
        const D2D1_RECT_F box = D2D1::RectF(gx + 28.0f * c, ry + row * h, gx + 28.0f * (c + 1), ry + (row + 1) * h);
        ID2D1SolidColorBrush* brush = primary;
        float opacity = 0.88f;
        if (d == now.wDay) {
            const float radius = TodayCircleRadius(h);
            target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(gx + 28.0f * c + 14, ry + row * h + h / 2), radius, radius), accent);
            opacity = 1.0f;
        } else {
            const int weekday = (cache.firstDay + c) % 7;
            // Tests the real weekday and not the column, so Saturday and Sunday are dimmed
            // wherever the week starts. Today skips this and stays at full opacity.
            if (weekday == 0 || weekday == 6) {
                brush = secondary;
                opacity = 0.62f;
            }
        }
        if (!brush) continue;
        brush->SetOpacity(opacity);
        DrawText(r, std::to_wstring(d), cell, box, brush, false);
    }
    // Leaves the shared brushes at fixed opacities, not at whatever the last day drawn had set.
    if (primary) primary->SetOpacity(0.96f);
    if (secondary) secondary->SetOpacity(0.75f);
}
