// The weather service's answer, read by substring search, and the request path made from the
// user's city. The path is plain ASCII whatever the city holds; each field read is a quote-free
// run of the answer, and nothing but the place is read without the current conditions.
#include "weather/weather_rules.h"
#include "base/text_cut.h"
#include "state/live_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::wstring city = ConsumeUnits(p, 64);
    const bool fahrenheit = p.ConsumeBool();
    const std::string body = p.ConsumeRemainingBytesAsString();

    const std::wstring path = WeatherRequestPath(city);
    FUZZ_CHECK(!path.empty() && path[0] == L'/');
    for (wchar_t c : path) FUZZ_CHECK(c > 0x20 && c < 0x7F);

    const ParsedWeather parsed = ParseWeatherBody(body, fahrenheit);
    // Read up to a NUL as from a C string; without the current conditions nothing but the place.
    const std::string text = body.substr(0, body.find('\0'));
    if (text.find("\"current_condition\":") == std::string::npos) {
        FUZZ_CHECK(!parsed.ok && parsed.code == 0 && parsed.temperature == 0 && parsed.description.empty());
        FUZZ_CHECK(parsed.windSpeed.empty() && parsed.windDirection.empty() && parsed.humidity.empty() &&
                   parsed.feelsLike.empty());
    }
    FUZZ_CHECK(parsed.ok == (parsed.code != 0 || !parsed.description.empty()));
    FUZZ_CHECK(parsed.description.empty() || parsed.description.back() != L' ');
    // Each field is a run of the text before a quote: never longer than the text, no quote in it.
    for (const std::wstring* field : {&parsed.description, &parsed.windSpeed, &parsed.windDirection, &parsed.humidity,
                                      &parsed.feelsLike, &parsed.placeCandidate}) {
        FUZZ_CHECK(field->find(L'"') == std::wstring::npos);
        FUZZ_CHECK(field == &parsed.placeCandidate || field->size() <= text.size());
    }
    (void)WeatherPlace(city, parsed.placeCandidate);
    (void)WeatherIconKindFor(parsed.code);
    (void)WeatherWindArrow(parsed.windDirection);
    (void)WeatherDescriptionSize(parsed.description.size());
    WeatherInfo info;
    ApplyWeather(info, parsed, city, 100.0);
    // What the page shows is each text cut once as it enters.
    FUZZ_CHECK(info.valid && info.weatherCode == parsed.code && info.condition == vm::cut_for_line(parsed.description));
    FUZZ_CHECK(info.areaName == vm::cut_for_line(city) || info.areaName == vm::cut_for_line(parsed.placeCandidate));
    FUZZ_CHECK(info.areaName.size() <= vm::kLineTextMostUnits + 1 && info.condition.size() <= vm::kLineTextMostUnits + 1);
    (void)WeatherRowValues(info, true, fahrenheit);
    (void)WeatherTemperatureText(true, parsed.temperature);

    // The field search on its own, on a text that ends as a C string does.
    std::wstring out;
    ExtractJsonString(body.c_str(), "\"weatherDesc\"", out);
    return 0;
}
