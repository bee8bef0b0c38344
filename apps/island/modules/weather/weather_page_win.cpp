// The weather page: place, icon, temperature and condition on the left, a divider, and the
// wind, felt temperature and humidity tiles on the right. Brushes are the page's own for one
// call; the shared text brushes get back their usual opacities at the end.
#include "weather/weather_page.h"

#include <algorithm>
#include <cmath>

#include "settings/translate.h"
#include "render/text_formats.h"

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Returns an empty pointer when there is no target or creation fails; the callers test for that
// and leave out the part.
ComPtr<ID2D1SolidColorBrush> MakeBrush(ID2D1RenderTarget* t, IslandColor c, float alpha) {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (t) t->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, alpha), brush.GetAddressOf());
    return brush;
}

// Laid out once per text and box (the place and description come from the weather service).
void Text(IslandRenderer& r, const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
          ID2D1SolidColorBrush* brush, float opacity, bool clip) {
    if (!format || !brush || text.empty()) return;
    // The opacity stays on the brush after the call, and the page's text brushes are shared, so
    // each call sets its own value.
    brush->SetOpacity(opacity);
    r.DrawTextBox(text, format, rect, brush, clip);
}

// The cloud every cloudy icon is built from: a rounded base and three discs.
void Cloud(ID2D1RenderTarget* t, float ax, float ay, float s, ID2D1Brush* brush) {
    // Offsets and radii are fractions of s around (ax, ay), so one shape serves each size: with s
    // = 40.48 the base is about 35.6 wide.
    t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(ax - 0.44f * s, ay + 0.02f * s, ax + 0.44f * s, ay + 0.21f * s),
                                              0.10f * s, 0.10f * s),
                            brush);
    // Each row is a disc's x offset, y offset and radius.
    const float discs[3][3] = {{-0.24f, 0.02f, 0.18f}, {-0.01f, -0.10f, 0.24f}, {0.25f, 0.03f, 0.17f}};
    for (const auto& d : discs) {
        t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(ax + d[0] * s, ay + d[1] * s), d[2] * s, d[2] * s), brush);
    }
}

// Draws the disc and eight rays 45 degrees apart, each running from radius r0 to r1. An r0 larger
// than disc leaves a gap between them, 3.96 for the large sun.
void Sun(ID2D1RenderTarget* t, float cx, float cy, float disc, float r0, float r1, float width, ID2D1Brush* brush) {
    t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), disc, disc), brush);
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 3.14159265f / 4;
        const float c = std::cos(a), s = std::sin(a);
        t->DrawLine(D2D1::Point2F(cx + c * r0, cy + s * r0), D2D1::Point2F(cx + c * r1, cy + s * r1), brush, width);
    }
}

}  // namespace

void DrawWeatherIcon(IslandRenderer& r, D2D1_POINT_2F centre, int kind, ID2D1Brush* strong, ID2D1Brush* soft) {
    ID2D1RenderTarget* t = r.Target();
    // Both brushes are needed, since most icons use the two together; without either nothing is
    // drawn.
    if (!t || !strong || !soft) return;
    const float cx = centre.x, cy = centre.y;
    switch (WeatherIconKind(kind)) {
        case WeatherIconKind::PartlyCloudy:
            // The sun comes first and sits up and to the left, so the cloud covers its lower right
            // part.
            Sun(t, cx - 8.8f, cy - 8.8f, 8.184f, 10.6392f, 13.9128f, 1.5004f, soft);
            Cloud(t, cx + 2.2f, cy + 2.64f, 40.48f, strong);
            break;
        case WeatherIconKind::Cloudy:
            // The soft cloud is the back one and must be drawn before the strong one.
            Cloud(t, cx, cy - 2.64f, 44, soft);
            Cloud(t, cx + 1.76f, cy + 2.64f, 37.84f, strong);
            break;
        case WeatherIconKind::Fog:
            Cloud(t, cx, cy - 7.04f, 40.48f, strong);
            for (int i = 0; i < 3; ++i) {
                // Each line lies 6.6 lower and is shorter than the one before: the half widths are
                // 14.96, 12.76 and 10.56.
                const float y = cy + 10.56f + 6.6f * float(i), half = 14.96f - 2.2f * float(i);
                t->DrawLine(D2D1::Point2F(cx - half, y), D2D1::Point2F(cx + half, y), soft, 2.64f);
            }
            break;
        case WeatherIconKind::Thunder: {
            Cloud(t, cx, cy - 8.8f, 40.48f, soft);
            ComPtr<ID2D1PathGeometry> bolt;
            ComPtr<ID2D1GeometrySink> sink;
            // The bolt is built anew on each call. If a step fails, only the cloud is shown.
            if (SUCCEEDED(r.Factory()->CreatePathGeometry(bolt.GetAddressOf())) &&
                SUCCEEDED(bolt->Open(sink.GetAddressOf()))) {
                const D2D1_POINT_2F points[] = {{cx + 3.08f, cy + 7.04f}, {cx - 4.84f, cy + 19.36f}, {cx, cy + 19.36f},
                                                {cx - 2.64f, cy + 29.04f}, {cx + 6.6f, cy + 15.84f},
                                                {cx + 1.32f, cy + 15.84f}, {cx + 5.28f, cy + 7.04f}};
                sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_FILLED);
                // The first of the seven points began the figure, so six remain; closing the
                // figure adds the last edge.
                sink->AddLines(points + 1, 6);
                sink->EndFigure(D2D1_FIGURE_END_CLOSED);
                // A path geometry can be filled only after its sink has closed successfully.
                if (SUCCEEDED(sink->Close())) t->FillGeometry(bolt.Get(), strong);
            }
            break;
        }
        case WeatherIconKind::Rain:
            Cloud(t, cx, cy - 7.92f, 40.48f, strong);
            for (int i = 0; i < 3; ++i) {
                // The drops stand at -9.68, 0 and +9.68 from the centre, and each leans from upper
                // right to lower left.
                const float x = cx + 9.68f * float(i - 1);
                t->DrawLine(D2D1::Point2F(x + 2.2f, cy + 10.56f), D2D1::Point2F(x - 1.32f, cy + 22), soft, 2.64f);
            }
            break;
        case WeatherIconKind::Snow:
            Cloud(t, cx, cy - 7.92f, 40.48f, strong);
            for (int i = 0; i < 3; ++i) {
                // The middle flake hangs 2.64 lower than its neighbours.
                const float x = cx + 9.68f * float(i - 1), y = cy + (i == 1 ? 17.6f : 14.96f);
                for (int k = 0; k < 3; ++k) {
                    // Three full diameters at 0, 60 and 120 degrees make a flake with six arms.
                    const float a = float(k) * 3.14159265f / 3;
                    const float dx = 3.3f * std::cos(a), dy = 3.3f * std::sin(a);
                    t->DrawLine(D2D1::Point2F(x - dx, y - dy), D2D1::Point2F(x + dx, y + dy), soft, 1.54f);
                }
            }
            break;
        case WeatherIconKind::Thermometer:
            t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(cx - 4.84f, cy - 17.6f, cx + 4.84f, cy + 7.92f), 4.84f, 4.84f),
                                    soft);
            // The bulb reaches up to cy + 3.08, above the lower end of both the tube and the
            // column drawn next, so the three shapes join without a gap.
            t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy + 11.44f), 8.36f, 8.36f), strong);
            t->FillRoundedRectangle(
                D2D1::RoundedRect(D2D1::RectF(cx - 2.662f, cy - 5.28f, cx + 2.662f, cy + 8.8f), 2.662f, 2.662f), strong);
            break;
        case WeatherIconKind::Sun:
        default: Sun(t, cx, cy, 12.32f, 16.28f, 21.56f, 2.42f, strong); break;
    }
}

// Draws the left half at fixed offsets from the left edge, while the tiles on the right stretch
// with the rectangle and are centred in its height. Without fresh data the same layout carries
// placeholders: a locating text, dashes and the thermometer icon. Formats and brushes may be null,
// and then only the part that needs them is left out.
void DrawWeatherPage(IslandRenderer& r, const IslandLiveState& live, const D2D1_RECT_F& rect,
                     const IslandSettings& settings, bool fresh, const std::wstring& description) {
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    const WeatherInfo& w = live.weather;
    const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    IslandRenderer::PageKit& kit = r.page;
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    IDWriteTextFormat* caption = r.Format(PageCaptionFormat);
    IDWriteTextFormat* value = r.Format(PageValueFormat);
    IDWriteTextFormat* large = r.Format(PageLargeNumberFormat);

    const std::wstring temperature = WeatherTemperatureText(fresh, w.temperature);
    const std::wstring place = fresh ? w.areaName : std::wstring(TranslateText(L"Locating..."));
    // Both brushes have the accent colour and differ in opacity. Multiplying by contentOpacity
    // makes them fade with the page; at 0.5 they get 0.475 and 0.21.
    ComPtr<ID2D1SolidColorBrush> strong = MakeBrush(t, kit.accent, Clamp01(kit.contentOpacity * 0.95f));
    ComPtr<ID2D1SolidColorBrush> soft = MakeBrush(t, kit.accent, Clamp01(kit.contentOpacity * 0.42f));

    // The text formats are shared objects whose alignment persists, so it is set before use here
    // and again in the rows.
    if (caption) caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    Text(r, place, caption, D2D1::RectF(L + 26, T + 26, L + 188, T + 44), primary, 0.55f, true);
    if (strong && soft) {
        const int kind = int(fresh ? WeatherIconKindFor(w.weatherCode) : WeatherIconKind::Thermometer);
        DrawWeatherIcon(r, D2D1::Point2F(L + 48, T + 82), kind, strong.Get(), soft.Get());
    }
    if (large) {
        large->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        Text(r, temperature, large, D2D1::RectF(L + 78, T + 50, L + 188, T + 114), primary, 0.98f, false);
        // Puts the shared format back to centred for its other users.
        large->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }

    // The description's format follows its length; kept until another size is wanted.
    const float size = WeatherDescriptionSize(description.size());
    // Making a format is costly for a call that runs per drawing, so it is rebuilt only when the
    // size class changes: 20 characters take 13.5, 50 take 10.5.
    if (!kit.weatherDescriptionFormat || std::fabs(kit.weatherDescriptionSize - size) > 0.01f) {
        const std::wstring family = settings.fontFamily.empty() ? L"Segoe UI Variable Display" : settings.fontFamily;
        if (SUCCEEDED(r.CreateTextFormatWithFallback(family, L"Segoe UI Variable Display", 600, size,
                                                     kit.weatherDescriptionFormat))) {
            kit.weatherDescriptionFormat->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
            kit.weatherDescriptionFormat->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            kit.weatherDescriptionFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
            kit.weatherDescriptionSize = size;
        } else {
            // Leaving the format empty makes the next call try again; until then the description
            // uses the value format.
            kit.weatherDescriptionFormat.Reset();
            kit.weatherDescriptionSize = 0;
        }
    }
    IDWriteTextFormat* descriptionFormat = kit.weatherDescriptionFormat ? kit.weatherDescriptionFormat.Get() : value;
    Text(r, description, descriptionFormat, D2D1::RectF(L + 26, T + 120, L + 188, T + 162), primary, 0.82f, false);
    if (primary) primary->SetOpacity(0.96f);

    // The brush lives only inside this block, and a failed creation simply leaves out the line.
    if (ComPtr<ID2D1SolidColorBrush> divider = MakeBrush(t, kit.divider, Clamp01(kit.divider.a * kit.contentOpacity))) {
        t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(L + 200, T + 34, L + 201, B - 34), 0.5f, 0.5f), divider.Get());
    }

    // Must stay in scope as long as rows, because each Row refers to these strings instead of
    // copying them.
    const WeatherRows values = WeatherRowValues(w, fresh, settings.weatherFahrenheit);
    struct Row {
        GlyphKind glyph;
        const wchar_t* label;
        const std::wstring& value;
    };
    const Row rows[3] = {{GlyphKind::Wind, L"Wind", values.wind},
                         {GlyphKind::Temperature, L"Feels Like", values.feelsLike},
                         {GlyphKind::Humidity, L"Humidity", values.humidity}};
    const float x0 = L + 214, x1 = R - 22;
    // Three tiles of 40 with two gaps of 7 make 134, so starting 67 above the middle centres the
    // stack.
    float y = (T + B) / 2 - 67;
    for (const Row& row : rows) {
        if (kit.cardBrush) t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y, x1, y + 40), 10, 10), kit.cardBrush);
        if (soft) r.DrawGlyph(D2D1::Point2F(x0 + 17, y + 14), 14, row.glyph, soft.Get());
        if (caption) {
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            Text(r, TranslateText(row.label), caption, D2D1::RectF(x0 + 30, y + 4, x1 - 8, y + 20), secondary, 0.62f, true);
            // The place text at the top relies on near alignment in its box, so the centring used
            // for the row is undone before the next drawing.
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        }
        if (value) {
            value->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            value->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            Text(r, row.value, value, D2D1::RectF(x0 + 30, y + 19, x1 - 8, y + 37), primary, 0.95f, true);
            // Undone for the same reason: the description falls back to this format when its own
            // is missing.
            value->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        }
        // Tile height 40 plus the gap of 7.
        y += 47;
    }
    // Text left other opacities on these shared brushes, and later drawing may use them without
    // setting one.
    if (primary) primary->SetOpacity(0.96f);
    if (secondary) secondary->SetOpacity(0.75f);
}
