// The widget pages of the idle island's carousel: the clock page drawn here, the others by
// the modules' page painters, and the carousel's placement of a page while it moves.
#include <algorithm>
#include <cmath>

#include "render/draw_rules.h"
#include "views/media_motion.h"
#include "views/media_views.h"
#include "views/page_frame.h"
#include "views/pill_frame.h"
#include "views/view_slots.h"

namespace {

// Draws one line centred both ways in the rectangle; text that is too wide runs over both sides,
// as wrapping is off. The brush keeps the opacity set here, so a caller sharing it has to set it
// again afterwards.
void DrawCentred(IslandRenderer& r, const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
                 ID2D1SolidColorBrush* brush, float opacity) {
    if (text.empty() || !format || !brush) return;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(r.WriteFactory()->CreateTextLayout(text.c_str(), UINT32(text.size()), format, rect.right - rect.left,
                                                  rect.bottom - rect.top, layout.GetAddressOf())))
        return;
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    brush->SetOpacity(opacity);
    r.Target()->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), layout.Get(), brush);
}

// Dereferences the context's pointers without a test and relies on DrawWidgetPage having checked
// them. The texts are placed relative to the page's centre, the notice relative to its bottom
// edge.
void DrawClockPage(const WidgetPageContext& c) {
    IslandRenderer& r = *c.renderer;
    const IslandSettings& s = *c.settings;
    ID2D1RenderTarget* t = r.Target();
    const float cx = (c.rect.left + c.rect.right) / 2, cy = (c.rect.top + c.rect.bottom) / 2;
    const auto& roles = r.Roles();
    if (s.clockAccentGlow) {
        // Used when the renderer has no accent brush.
        IslandColor a{0.298f, 0.788f, 0.941f, 1};
        if (roles.accent) {
            const D2D1_COLOR_F k = roles.accent->GetColor();
            a = {k.r, k.g, k.b, 1};
        }
        // 0.24 at the centre as the brush's opacity: the same picture, and stop alphas are not
        // honoured everywhere.
        const D2D1_GRADIENT_STOP list[2] = {{0, D2D1::ColorF(a.r, a.g, a.b, 1)}, {1, D2D1::ColorF(a.r, a.g, a.b, 0)}};
        if (auto* glow = r.RadialGradient(Slots(r).clockGlow, list, D2D1::Point2F(cx, cy - 8), 150, 70)) {
            glow->SetOpacity(0.24f);
            // The ellipse has the gradient's centre and radii, so the colour has faded to nothing
            // at its edge and no outline shows.
            t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy - 8), 150, 70), glow);
        }
    }
    const std::wstring time = FormatClockTime(c.localTime, s.clockFollowsSystem, s.clock24h, s.showSeconds);
    const std::wstring date = WidgetDateText(c.localTime, s.dateFormat);
    IDWriteTextFormat* timeFormat = r.Format(TextFormatId::Hero);
    if (!timeFormat) timeFormat = r.Format(TextFormatId::Large);
    IDWriteTextFormat* dateFormat = r.Format(TextFormatId::Title);
    if (!dateFormat) dateFormat = r.Format(TextFormatId::Caption);
    ID2D1SolidColorBrush* primary = roles.primary.Get();
    ID2D1SolidColorBrush* secondary = roles.secondary.Get();
    // Either order leaves a gap of 2 between a 64 high box for the time and a 24 high one for the
    // date. A date on top takes the primary brush and is nearly as strong as the time.
    if (!s.dateFirst) {
        DrawCentred(r, time, timeFormat, D2D1::RectF(c.rect.left, cy - 44, c.rect.right, cy + 20), primary, 0.98f);
        DrawCentred(r, date, dateFormat, D2D1::RectF(c.rect.left, cy + 22, c.rect.right, cy + 46), secondary, 0.85f);
    } else {
        DrawCentred(r, date, dateFormat, D2D1::RectF(c.rect.left, cy - 46, c.rect.right, cy - 22), primary, 0.92f);
        DrawCentred(r, time, timeFormat, D2D1::RectF(c.rect.left, cy - 20, c.rect.right, cy + 44), primary, 0.98f);
    }
    // The privacy notice: which app uses the camera or the microphone.
    const HardwareStats& sys = c.live->system;
    // A notice needs the sensor in use, the general switch and the sensor's own switch.
    const bool mic = sys.microphoneInUse && s.privacyDots && s.privacyDotsMic;
    const bool cam = sys.cameraInUse && s.privacyDots && s.privacyDotsCam;
    const PrivacyNotice notice = PrivacyNoticeFor(mic, cam, sys.microphoneUser, sys.cameraUser);
    if (!notice.text.empty()) {
        IDWriteTextFormat* format = r.Format(TextFormatId::Small);
        if (!format) format = r.Format(TextFormatId::Label);
        ComPtr<IDWriteTextLayout> layout;
        DWRITE_TEXT_METRICS m{};
        if (format && SUCCEEDED(r.WriteFactory()->CreateTextLayout(notice.text.c_str(), UINT32(notice.text.size()), format,
                                                                   500, 30, layout.GetAddressOf())) &&
            SUCCEEDED(layout->GetMetrics(&m))) {
            layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
            // Measured again because turning wrapping off can change the width, and the pill is
            // sized from it.
            layout->GetMetrics(&m);
            const float W = m.widthIncludingTrailingWhitespace, Ht = m.height;
            // The extra 28 is 18 on the left for the dot and 10 on the right. A text 100 wide
            // gives a pill of 128 that starts at cx - 64, with the text from cx - 46 to cx + 54.
            const float x0 = cx - (W + 28) / 2, y0 = c.rect.bottom - 40;
            const float op = r.palette.pillOpacity;
            IslandColor wash = r.palette.washColor;
            // The wash keeps its own transparency, scaled by the pill's opacity, while the dot
            // below takes that opacity as its whole alpha.
            wash.a = std::clamp(wash.a * op, 0.0f, 1.0f);
            if (ID2D1SolidColorBrush* b = r.SolidBrush(wash))
                t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y0, x0 + W + 28, y0 + 22), 11, 11), b);
            IslandColor dot = notice.cameraColour ? s.camDotColor : s.micDotColor;
            dot.a = op;
            if (ID2D1SolidColorBrush* b = r.SolidBrush(dot))
                t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x0 + 10, y0 + 11), 3.5f, 3.5f), b);
            if (secondary) {
                secondary->SetOpacity(0.9f);
                t->DrawTextLayout(D2D1::Point2F(x0 + 18, y0 + (22 - Ht) / 2), layout.Get(), secondary);
            }
        }
    }
    // The role brushes are shared and were changed by the drawing above, so they are left at fixed
    // opacities whichever branches ran.
    if (primary) primary->SetOpacity(0.96f);
    if (secondary) secondary->SetOpacity(0.75f);
}

}  // namespace

// Formats the date in the user's locale. An empty format, one that Windows rejects or a result
// that doesn't fit the buffer falls back to the built-in pattern; if that fails too, the text is
// empty and DrawCentred skips it.
std::wstring WidgetDateText(const SYSTEMTIME& time, const std::wstring& format) {
    wchar_t buffer[128];
    if (!format.empty()) {
        const int n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, format.c_str(), buffer, 128);
        // The returned length includes the terminating null and is 0 on failure, so only a value
        // above 1 means there is text.
        if (n > 1) return std::wstring(buffer, size_t(n - 1));
    }
    const int n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, L"dddd, MMMM d", buffer, 128);
    return n > 1 ? std::wstring(buffer, size_t(n - 1)) : std::wstring();
}

// Checks the context once for all pages; an unknown kind draws nothing.
void DrawWidgetPage(const WidgetPageContext& c, std::uint32_t kind) {
    if (!c.renderer || !c.live || !c.settings || !c.renderer->Target()) return;
    IslandRenderer& r = *c.renderer;
    switch (kind) {
        case 0: DrawCalendarPage(r, c.rect, *c.settings, c.localTime); break;
        case 1: DrawWeatherPage(r, *c.live, c.rect, *c.settings, c.weatherFresh, c.weatherText); break;
        case 2: DrawHardwarePage(r, *c.live, c.rect); break;
        case 3: DrawClockPage(c); break;
        case 4: DrawFileTrayPage(r, *c.live, c.rect, *c.settings); break;
        default: break;
    }
}

// An index outside the list is ignored, so a caller may ask for the neighbour of the first or last
// page. The lambda holds slide and index by reference and must not be kept beyond this call.
void DrawWidgetPageSlide(const WidgetPageSlide& slide, int index) {
    if (!slide.renderer || !slide.context || index < 0 || size_t(index) >= slide.kinds.size()) return;
    DrawCarouselSlide(*slide.renderer, index, slide.position, slide.centre, slide.callerTransform, slide.layerBounds,
                      slide.layer != nullptr, [&] { DrawWidgetPage(*slide.context, slide.kinds[size_t(index)]); });
}
