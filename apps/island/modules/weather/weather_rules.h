#pragma once
// The weather module's rules (pure: no windows.h): the request path for a place, the reading
// of the service's answer by substring search, the place shown, the wait after each fetch,
// and the texts and icon the weather page chooses.
#include <cstdint>
#include <string>

struct WeatherInfo;

inline constexpr wchar_t kWeatherHost[] = L"wttr.in";
inline constexpr wchar_t kWeatherUserAgent[] = L"VantaLoop/1.0";
inline constexpr std::size_t kWeatherBodyLimit = 1048576;
inline constexpr std::uint32_t kWeatherFirstDelayMs = 3000, kWeatherOffPollMs = 2000, kWeatherRefreshMs = 900000;

// "/<place>?format=j1", the place percent-encoded unless it already is, safely.
std::wstring WeatherRequestPath(const std::wstring& city);

// The text up to the next double quote after `key` (a quoted field name) and the blanks,
// quotes and colons that follow it, from UTF-8; `out` is untouched when either is missing.
void ExtractJsonString(const char* cursor, const char* key, std::wstring& out);

struct ParsedWeather {
    bool ok = false;  // a code or a description was found
    float temperature = 0;
    int code = 0;
    std::wstring placeCandidate = L"Local Weather";
    std::wstring description, windSpeed, windDirection, humidity, feelsLike;
};
ParsedWeather ParseWeatherBody(const std::string& body, bool fahrenheit);

// The configured city unless it is empty or looks like coordinates; then the service's name.
std::wstring WeatherPlace(const std::wstring& city, const std::wstring& candidate);
// Stores a successful fetch (the caller holds LiveStateMutex).
void ApplyWeather(WeatherInfo& info, const ParsedWeather& parsed, const std::wstring& city, double now);

// The waits after failures: 60 s, 2 min, 5 min, then 15 min for every further one.
class WeatherBackoff {
public:
    std::uint32_t Failure();
    void Reset() { index_ = 0; }
    unsigned Index() const { return index_; }

private:
    unsigned index_ = 0;
};

// What the weather thread waits with and talks to; the real ones use the island's events,
// settings and HTTPS, tests a fake clock.
enum class WeatherWaitResult { Stop, Wake, Timeout };
struct WeatherConfig {
    bool on = true;
    std::wstring city;
    bool fahrenheit = false;
};
class WeatherLoopPorts {
public:
    virtual ~WeatherLoopPorts() = default;
    // Waits on the stop event, and on the wake event too when `wakeable`.
    virtual WeatherWaitResult Wait(std::uint32_t milliseconds, bool wakeable) = 0;
    virtual bool Stopping() = 0;
    virtual WeatherConfig Settings() = 0;
    // The body, empty on any failure or when it passed the limit.
    virtual std::string Fetch(const std::wstring& path) = 0;
    virtual void Publish(const ParsedWeather& parsed, const std::wstring& city) = 0;
};
// The thread's loop; returns 0 once the stop event is set.
int RunWeatherLoop(WeatherLoopPorts& ports);

// The weather page's choices.
enum class WeatherIconKind : int { Sun, PartlyCloudy, Cloudy, Fog, Thunder, Rain, Snow, Thermometer };
WeatherIconKind WeatherIconKindFor(int code);
std::wstring WeatherTemperatureText(bool fresh, float temperature);
std::wstring WeatherUnitText(bool fahrenheit);
// Where the wind goes, from where it comes; an unknown text is kept as it is.
std::wstring WeatherWindArrow(const std::wstring& direction);
float WeatherDescriptionSize(std::size_t length);
struct WeatherRows {
    std::wstring wind, feelsLike, humidity;
};
WeatherRows WeatherRowValues(const WeatherInfo& info, bool fresh, bool fahrenheit);
