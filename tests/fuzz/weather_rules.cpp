// The weather service's answer, read by substring search, and the request path made from the
// user's city. The path is plain ASCII whatever the city holds.
#include "weather/weather_rules.h"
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
    (void)WeatherPlace(city, parsed.placeCandidate);
    (void)WeatherIconKindFor(parsed.code);
    (void)WeatherWindArrow(parsed.windDirection);
    (void)WeatherDescriptionSize(parsed.description.size());
    WeatherInfo info;
    ApplyWeather(info, parsed, city, 100.0);
    (void)WeatherRowValues(info, true, fahrenheit);
    (void)WeatherTemperatureText(true, parsed.temperature);

    // The field search on its own, on a text that ends as a C string does.
    std::wstring out;
    ExtractJsonString(body.c_str(), "\"weatherDesc\"", out);
    return 0;
}
