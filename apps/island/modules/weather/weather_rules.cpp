/*
 * Fetches the weather at intervals and turns the answer into the values and texts that are shown.
 * The loop reads the settings anew each round, builds the request path, parses the body and
 * publishes a usable result, then waits for the refresh time or a growing retry time. Parsing
 * looks for key texts in the body instead of building a JSON tree, so it depends on the order of
 * the keys. ApplyWeather copies a parsed result into the weather record, and the functions at the
 * end derive icon, arrow, sizes and rows from plain values.
 */
#include "weather/weather_rules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "state/live_state.h"
#include "base/text_cut.h"
#include "web/text.h"

namespace {

bool IsUnreserved(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'-' ||
           c == L'.' || c == L'_' || c == L'~';
}
bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }

// Already encoded only when nothing in it could change the request line: unreserved
// characters and complete "%XX" escapes. A raw blank, "?", "#", "/" or control character
// otherwise reaches the service as part of the path.
bool IsSafelyEncoded(const std::wstring& city) {
    for (size_t i = 0; i < city.size(); ++i) {
        if (IsUnreserved(city[i])) continue;
        // Both digits must lie inside the text: "New%20York" passes unchanged, while "100%" fails
        // and is encoded whole.
        if (city[i] == L'%' && i + 2 < city.size() && IsHexDigit(city[i + 1]) && IsHexDigit(city[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

const char* SkipQuotesAndBlanks(const char* p) {
    while (*p == ' ' || *p == '"' || *p == '\t') ++p;
    return p;
}

// The quoted value after the first "value": following `from`, or none.
bool ValueAfter(const char* from, std::wstring& out) {
    const char* v = std::strstr(from, "\"value\":");
    if (!v) return false;
    // The 8 is the length of the searched key with its quotes and colon.
    const char* start = SkipQuotesAndBlanks(v + 8);
    const char* end = std::strchr(start, '"');
    if (!end) return false;
    out = Utf8ToWideUntilNul(std::string(start, end));
    return true;
}

}  // namespace

std::wstring WeatherRequestPath(const std::wstring& city) {
    if (city.empty()) return L"/?format=j1";
    // Text that is already encoded must not be encoded again, or its "%20" would turn into
    // "%2520".
    const std::wstring text = IsSafelyEncoded(city) ? city : WidenAscii(UrlEncode(city));
    if (text.empty()) return L"/?format=j1";
    return L"/" + text + L"?format=j1";
}

// The key is passed with its quotes but without the colon, which the skipping loop takes along
// with blanks and the opening quote. On a missing key or closing quote, out keeps its old value.
void ExtractJsonString(const char* cursor, const char* key, std::wstring& out) {
    const char* at = std::strstr(cursor, key);
    if (!at) return;
    const char* p = at + std::strlen(key);
    while (*p == ' ' || *p == '\t' || *p == '"' || *p == ':') ++p;
    const char* end = std::strchr(p, '"');
    if (!end) return;
    out = Utf8ToWideUntilNul(std::string(p, end));
}

ParsedWeather ParseWeatherBody(const std::string& raw, bool fahrenheit) {
    ParsedWeather w;
    // The C string searches stop at the first NUL, so the body is cut there; without one, find
    // returns npos and the whole body is kept. The copy must outlive the pointers below.
    const std::string body = raw.substr(0, raw.find('\0'));
    const char* text = body.c_str();
    if (const char* area = std::strstr(text, "\"areaName\":")) ValueAfter(area, w.placeCandidate);
    // The searches that follow start here and take the first match, so values standing earlier in
    // the body are not picked up.
    const char* current = std::strstr(text, "\"current_condition\":");
    if (!current) return w;
    if (const char* t = std::strstr(current, fahrenheit ? "\"temp_F\":" : "\"temp_C\":")) {
        // The 9 is the length of either temperature key. When no number follows, sscanf leaves the
        // field as it was.
        std::sscanf(SkipQuotesAndBlanks(t + 9), "%f", &w.temperature);
    }
    if (const char* c = std::strstr(current, "\"weatherCode\":")) std::sscanf(SkipQuotesAndBlanks(c + 14), "%d", &w.code);
    if (const char* d = std::strstr(current, "\"weatherDesc\":")) {
        ValueAfter(d, w.description);
        while (!w.description.empty() && w.description.back() == L' ') w.description.pop_back();
    }
    ExtractJsonString(current, fahrenheit ? "\"windspeedMiles\"" : "\"windspeedKmph\"", w.windSpeed);
    ExtractJsonString(current, "\"winddir16Point\"", w.windDirection);
    ExtractJsonString(current, "\"humidity\"", w.humidity);
    ExtractJsonString(current, fahrenheit ? "\"FeelsLikeF\"" : "\"FeelsLikeC\"", w.feelsLike);
    // A temperature alone does not make a result usable; a code or a description must be present.
    w.ok = w.code != 0 || !w.description.empty();
    return w;
}

std::wstring WeatherPlace(const std::wstring& city, const std::wstring& candidate) {
    // Text made only of digits, signs and separators, such as "48.85,2.35", is no name to show, so
    // the service's place is used. "Paris" is kept as typed.
    if (!city.empty() && city.find_first_not_of(L"0123456789.,- +") != std::wstring::npos) return city;
    return candidate;
}

void ApplyWeather(WeatherInfo& info, const ParsedWeather& p, const std::wstring& city, double now) {
    info.valid = true;
    info.temperature = p.temperature;
    info.weatherCode = p.code;
    // What the service wrote is cut once here, as a title is.
    info.areaName = vm::cut_for_line(WeatherPlace(city, p.placeCandidate));
    info.condition = vm::cut_for_line(p.description);
    info.windSpeed = vm::cut_for_line(p.windSpeed);
    info.windDirection = vm::cut_for_line(p.windDirection);
    info.humidity = vm::cut_for_line(p.humidity);
    info.feelsLike = vm::cut_for_line(p.feelsLike);
    info.fetchedAt = now;
}

std::uint32_t WeatherBackoff::Failure() {
    static constexpr std::uint32_t kWaits[] = {60000, 120000, 300000, 900000};
    const std::uint32_t wait = kWaits[index_];
    // Stops at the last entry: repeated failures wait 1, 2, 5 and 15 minutes, then 15 each time.
    if (index_ <= 2) ++index_;
    return wait;
}

int RunWeatherLoop(WeatherLoopPorts& ports) {
    // The first request is delayed too, and a stop during that delay ends the loop before anything
    // is fetched.
    if (ports.Wait(kWeatherFirstDelayMs, false) == WeatherWaitResult::Stop) return 0;
    WeatherBackoff backoff;
    while (!ports.Stopping()) {
        const WeatherConfig config = ports.Settings();
        if (!config.on) {
            // While switched off, nothing is fetched and the setting is polled at this interval.
            if (ports.Wait(kWeatherOffPollMs, false) == WeatherWaitResult::Stop) return 0;
            continue;
        }
        const std::string body = ports.Fetch(WeatherRequestPath(config.city));
        bool success = false;
        // An empty body and one that parses to nothing usable both count as failures, and nothing
        // is published, so the loop does not overwrite earlier values.
        if (!body.empty()) {
            const ParsedWeather parsed = ParseWeatherBody(body, config.fahrenheit);
            if (parsed.ok) {
                ports.Publish(parsed, config.city);
                success = true;
            }
        }
        std::uint32_t wait = kWeatherRefreshMs;
        if (success) backoff.Reset();
        else wait = backoff.Failure();
        switch (ports.Wait(wait, true)) {
            case WeatherWaitResult::Stop: return 0;
            // A wake starts the next round at once with newly read settings, and earlier failures
            // no longer lengthen the wait.
            case WeatherWaitResult::Wake: backoff.Reset(); break;
            case WeatherWaitResult::Timeout: break;
        }
    }
    return 0;
}

// Groups the service's condition codes into the few icons. A code not listed, 0 included, gives
// the thermometer.
WeatherIconKind WeatherIconKindFor(int code) {
    switch (code) {
        case 113: return WeatherIconKind::Sun;
        case 116: return WeatherIconKind::PartlyCloudy;
        case 119: case 122: return WeatherIconKind::Cloudy;
        case 143: case 248: case 260: return WeatherIconKind::Fog;
        case 176: case 263: case 266: case 281: case 284: case 293: case 296: case 299: case 302: case 305:
        case 308: case 311: case 314: case 353: case 356: case 359: return WeatherIconKind::Rain;
        case 179: case 182: case 185: case 227: case 230: case 317: case 320: case 323: case 326: case 329:
        case 332: case 335: case 338: case 350: case 362: case 365: case 368: case 371: return WeatherIconKind::Snow;
        case 200: case 386: case 389: case 392: case 395: return WeatherIconKind::Thunder;
        default: return WeatherIconKind::Thermometer;
    }
}

std::wstring WeatherTemperatureText(bool fresh, float temperature) {
    if (!fresh) return L"--\u00B0";
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.0f\u00B0", double(temperature));
    return buf;
}

std::wstring WeatherUnitText(bool fahrenheit) { return fahrenheit ? L" mph" : L" km/h"; }

// The arrow points where the wind blows to, opposite to the named direction: "N" gives the
// downward arrow. Sixteen directions share eight arrows, so NNE, NE and ENE look alike; other text
// is returned unchanged.
std::wstring WeatherWindArrow(const std::wstring& d) {
    if (d == L"N") return L"\u2193";
    if (d == L"NNE" || d == L"NE" || d == L"ENE") return L"\u2199";
    if (d == L"E") return L"\u2190";
    if (d == L"ESE" || d == L"SE" || d == L"SSE") return L"\u2196";
    if (d == L"S") return L"\u2191";
    if (d == L"SSW" || d == L"SW" || d == L"WSW") return L"\u2197";
    if (d == L"W") return L"\u2192";
    if (d == L"WNW" || d == L"NW" || d == L"NNW") return L"\u2198";
    return d;
}

// Longer descriptions get smaller type to fit their box: 44 characters take 11.5, 45 take 10.5 and
// 59 take 9.8.
float WeatherDescriptionSize(std::size_t n) {
    if (n > 58) return 9.8f;
    if (n >= 45) return 10.5f;
    if (n >= 33) return 11.5f;
    if (n >= 23) return 12.5f;
    return 13.5f;
}

WeatherRows WeatherRowValues(const WeatherInfo& w, bool fresh, bool fahrenheit) {
    if (!fresh) return {L"--", L"--", L"--"};
    // The unit is only a label here and nothing is converted; ParseWeatherBody has already chosen
    // the field by unit. A speed of "15" from "W" reads "15 km/h" and a right arrow.
    return {w.windSpeed + WeatherUnitText(fahrenheit) + L" " + WeatherWindArrow(w.windDirection),
            w.feelsLike + L"\u00B0", w.humidity + L"%"};
}
