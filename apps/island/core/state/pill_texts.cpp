/*
 * Chooses the weather text and adds up the widths of the idle pill and of the media pill with its
 * clock. Texts have their digits replaced before they reach the caller's measure function, then
 * fixed paddings are added. Nothing is kept between calls: time, settings and snapshot all come in
 * as arguments.
 */
#include "state/pill_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::wstring ZeroDigits(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'0' && c <= L'9') c = L'0';
    }
    return text;
}

const wchar_t* WeatherCodeGlyph(int code) {
    switch (code) {
        case 113: return L"\u2600\uFE0F";
        case 116: return L"\u26C5";
        case 119: case 122: return L"\u2601\uFE0F";
        case 143: case 248: case 260: return L"\U0001F32B\uFE0F";
        case 176: case 263: case 266: case 281: case 284: case 293: case 296: case 299: case 302: case 305:
        case 308: case 311: case 314: case 353: case 356: case 359: return L"\U0001F327\uFE0F";
        case 179: case 182: case 185: case 227: case 230: case 317: case 320: case 323: case 326: case 329:
        case 332: case 335: case 338: case 350: case 362: case 365: case 368: case 371: return L"\u2744\uFE0F";
        case 200: case 386: case 389: case 392: case 395: return L"\u26C8\uFE0F";
        default: return L"\U0001F321\uFE0F";
    }
}

std::wstring PillWeatherText(const WeatherInfo& w, double now) {
    // The limit is exclusive: a reading exactly 3600 seconds old already gives the placeholder.
    if (!(w.valid && now - w.fetchedAt < 3600)) return L"\U0001F321\uFE0F --\u00B0";
    // Room for any float the service may send; the pill shows at most 31 units of it.
    wchar_t buf[96] = {};
    // The format rounds to whole degrees, so 21.6 is shown as 22.
    const int n = std::swprintf(buf, 96, L"%ls %.0f\u00B0", WeatherCodeGlyph(w.weatherCode), double(w.temperature));
    if (n <= 0) return L"\U0001F321\uFE0F --\u00B0";
    std::wstring text(buf, std::min<size_t>(size_t(n), 95));
    if (text.size() > 31) {
        text.resize(31);
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();  // no half pair
    }
    return text;
}

IdlePillMetrics IdlePillWidths(const std::wstring& clockText, const FrameSnapshot& snap, const IslandSettings& s,
                               double now, const MeasureFn& measure) {
    IdlePillMetrics m;
    m.clockWidth = measure(ZeroDigits(clockText), 0);
    m.weatherShown = s.weather && s.pillWeather;
    if (m.weatherShown) m.weatherWidth = measure(ZeroDigits(PillWeatherText(snap.weather, now)), 1);
    // The sensor in use needs both the common switch and its own. Microphone and camera share one
    // dot, so both together still add 18 once.
    m.privacyDotShown = (snap.system.microphoneInUse && s.privacyDots && s.privacyDotsMic) ||
                        (snap.system.cameraInUse && s.privacyDots && s.privacyDotsCam);
    float content = m.clockWidth + 28;
    if (m.weatherShown) content += m.weatherWidth + 19;
    if (m.privacyDotShown) content += 18;
    // Halving, rounding up and doubling gives an even whole width before the limits apply. A clock
    // of 50.3 alone makes 78.3, half of it rounds up to 40, and the pill is 80 wide.
    m.pillWidth = std::clamp(2 * std::ceil(content / 2), 72.0f, 280.0f);
    return m;
}

MediaPillClockMetrics MediaPillClockWidths(const std::wstring& clockText, const IslandSettings& s,
                                           const MeasureFn& measure) {
    MediaPillClockMetrics m;
    // With the clock off the defaults stand: no slot and a pill of 150.
    if (!s.mediaPillClock) return m;
    m.clockTextWidth = measure(ZeroDigits(clockText), 0);
    // Rounded to an even width as in the idle pill: a text of 41 makes 65, the slot becomes 66 and
    // the pill 216.
    m.clockSlotWidth = 2 * std::ceil((m.clockTextWidth + 14 + 9 + 1) / 2);
    m.mediaPillWidth = m.clockSlotWidth + 150;
    return m;
}
