#pragma once
// The idle pill's clock and weather texts and the widths they give the pill (pure; the
// measuring itself is handed in).
#include <functional>
#include <string>

#include "settings/island_settings.h"
#include "state/live_state.h"

struct IdlePillMetrics {
    float clockWidth = 0, weatherWidth = 0;
    bool weatherShown = false, privacyDotShown = false;
    float pillWidth = 72;
};

struct MediaPillClockMetrics {
    float clockTextWidth = 0, clockSlotWidth = 0, mediaPillWidth = 150;
};

// Every digit becomes "0", so the width does not change from minute to minute.
std::wstring ZeroDigits(std::wstring text);
// "<glyph> 21°", or the thermometer and "--°" when the weather is missing or older than an hour.
std::wstring PillWeatherText(const WeatherInfo& weather, double now);
const wchar_t* WeatherCodeGlyph(int code);

using MeasureFn = std::function<float(const std::wstring& text, int memo)>;  // memo 0 clock, 1 weather
IdlePillMetrics IdlePillWidths(const std::wstring& clockText, const FrameSnapshot& snapshot,
                               const IslandSettings& settings, double now, const MeasureFn& measure);
MediaPillClockMetrics MediaPillClockWidths(const std::wstring& clockText, const IslandSettings& settings,
                                           const MeasureFn& measure);
