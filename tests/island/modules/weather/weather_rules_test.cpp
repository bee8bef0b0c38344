// The weather module's rules by tables, its GET against the web bench, and the thread's loop
// on a fake clock.
#include <gtest/gtest.h>

#include <deque>

#include "state/live_state.h"
#include "support/web_bench.h"
#include "weather/weather_rules.h"
#include "weather/weather_thread.h"

using vm::test::Reply;
using vm::test::WebBench;

namespace {

// Wraps the given fields as the service's reply. An empty area leaves a trailing comma, which is
// not valid JSON but does not disturb a parser that searches for keys.
std::string Body(const std::string& current, const std::string& area = R"("nearest_area":[{"areaName":[{"value":"Paris"}]}])") {
    return "{\"current_condition\":[{" + current + "}]," + area + "}";
}

// Both unit systems carry different numbers, so reading the wrong key shows. The spaces after the
// description are there to be trimmed.
const std::string kCurrent =
    R"("FeelsLikeC": "19", "FeelsLikeF": "66", "humidity": "52", "temp_C": "21", "temp_F": "70",)"
    R"( "weatherCode": "116", "weatherDesc": [{"value": "Partly cloudy  "}], "winddir16Point": "NNE",)"
    R"( "windspeedKmph": "11", "windspeedMiles": "7")";

}  // namespace

TEST(WeatherPath, ThePlaceIsEncodedUnlessItAlreadyIsSafely) {
    struct Case {
        std::wstring city, path;
    };
    // A city is sent unchanged only when its percent signs all begin complete escapes and nothing
    // else in it needs encoding. Otherwise the whole text is encoded, percent signs included:
    // "100%" becomes "100%25", and "%41 b" becomes "%2541%20b" because of its space. An empty city
    // leaves just the slash.
    const Case cases[] = {
        {L"", L"/?format=j1"},
        {L"Paris", L"/Paris?format=j1"},
        {L"New York", L"/New%20York?format=j1"},
        {L"S\u00E3o Paulo", L"/S%C3%A3o%20Paulo?format=j1"},
        {L"New%20York", L"/New%20York?format=j1"},
        {L"S%C3%A3o%20Paulo", L"/S%C3%A3o%20Paulo?format=j1"},
        {L"100%", L"/100%25?format=j1"},
        {L"%", L"/%25?format=j1"},
        {L"50%2", L"/50%252?format=j1"},
        {L"48.85,2.35", L"/48.85%2C2.35?format=j1"},
        // An escape does not make the rest of the text safe to send raw.
        {L"%41 b", L"/%2541%20b?format=j1"},
        {L"x%41?y=1", L"/x%2541%3Fy%3D1?format=j1"},
        {L"%41#top", L"/%2541%23top?format=j1"},
        {L"%41/../admin", L"/%2541%2F..%2Fadmin?format=j1"},
        {L"%41\r\nHost: other", L"/%2541%0D%0AHost%3A%20other?format=j1"},
    };
    // The narrowed text serves only as a label when a case fails, so losing non-ASCII letters
    // there is harmless.
    for (const Case& c : cases) EXPECT_EQ(WeatherRequestPath(c.city), c.path) << std::string(c.city.begin(), c.city.end());
}

TEST(WeatherParse, FieldsAreFoundBySubstringAfterTheCurrentCondition) {
    const ParsedWeather c = ParseWeatherBody(Body(kCurrent), false);
    EXPECT_TRUE(c.ok);
    EXPECT_FLOAT_EQ(c.temperature, 21);
    EXPECT_EQ(c.code, 116);
    EXPECT_EQ(c.description, L"Partly cloudy");
    EXPECT_EQ(c.windSpeed, L"11");
    EXPECT_EQ(c.windDirection, L"NNE");
    EXPECT_EQ(c.humidity, L"52");
    EXPECT_EQ(c.feelsLike, L"19");
    EXPECT_EQ(c.placeCandidate, L"Paris");
    // The flag selects the Fahrenheit and miles keys. The numbers are taken from the reply, not
    // converted.
    const ParsedWeather f = ParseWeatherBody(Body(kCurrent), true);
    EXPECT_FLOAT_EQ(f.temperature, 70);
    EXPECT_EQ(f.windSpeed, L"7");
    EXPECT_EQ(f.feelsLike, L"66");

    struct Case {
        const char* name;
        std::string body;
        bool ok;
        int code;
        std::wstring description, place;
    };
    const Case cases[] = {
        {"only a code", Body(R"("weatherCode":"113")", ""), true, 113, L"", L"Local Weather"},
        {"only a description", Body(R"("weatherDesc":[{"value":"Mist"}])"), true, 0, L"Mist", L"Paris"},
        {"code 0, no description", Body(R"("weatherCode":"0","temp_C":"5")"), false, 0, L"", L"Paris"},
        {"no current condition", R"({"weatherCode":"113"})", false, 113, L"", L"Local Weather"},
        {"UTF-8 texts", Body(R"("weatherCode":"122","weatherDesc":[{"value":"Couvert \u00e9"}])",
                             "\"nearest_area\":[{\"areaName\":[{\"value\":\"S\xC3\xA3o Paulo\"}]}]"),
         true, 122, L"Couvert \\u00e9", L"S\u00E3o Paulo"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ParsedWeather p = ParseWeatherBody(k.body, false);
        EXPECT_EQ(p.ok, k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(p.code, k.code);
        EXPECT_EQ(p.description, k.description);
        EXPECT_EQ(p.placeCandidate, k.place);
        // None of the usable bodies has wind or temperature, so these must stay at their defaults.
        EXPECT_EQ(p.windSpeed, L"");
        EXPECT_FLOAT_EQ(p.temperature, 0);
    }
}

TEST(WeatherParse, ExtractJsonStringLeavesTheTextAloneWhenAKeyOrQuoteIsMissing) {
    std::wstring out = L"kept";
    ExtractJsonString("{\"a\": \"x\"", "\"b\"", out);
    EXPECT_EQ(out, L"kept");
    // The value has no closing quote, so the text set by the caller is kept instead of receiving a
    // partial value.
    ExtractJsonString("{\"a\": \"x", "\"a\"", out);
    EXPECT_EQ(out, L"kept");
    // After the colon, spaces and quotes are skipped together, so the empty value is passed over
    // and reading starts at the comma. It ends at the opening quote of "b".
    ExtractJsonString("{\"a\" : \"\" , \"b\":\"y\"}", "\"a\"", out);
    EXPECT_EQ(out, L", ");  // the quotes after the colon are all skipped, as the service never sends empty values
    // With a repeated key the first value is taken.
    ExtractJsonString("{\"a\":\"1\",\"a\":\"2\"}", "\"a\"", out);
    EXPECT_EQ(out, L"1");
}

TEST(WeatherPlace, TheCityUnlessItLooksLikeCoordinates) {
    struct Case {
        std::wstring city, want;
    };
    // Text made up of digits, signs, dots, commas and spaces counts as coordinates, and then the
    // area is shown. Letters make it a place again, as in "10115 Berlin". An empty city also gives
    // the area.
    const Case cases[] = {{L"Paris", L"Paris"}, {L"48.85,2.35", L"Area"}, {L"", L"Area"},
                          {L"-33.9 +18.4", L"Area"}, {L"10115 Berlin", L"10115 Berlin"}};
    for (const Case& c : cases) EXPECT_EQ(WeatherPlace(c.city, L"Area"), c.want);
    WeatherInfo info;
    ParsedWeather p = ParseWeatherBody(Body(kCurrent), false);
    // The city is a pair of coordinates, so the name comes from the parsed reply.
    ApplyWeather(info, p, L"48.85,2.35", 12.5);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.areaName, L"Paris");
    EXPECT_EQ(info.weatherCode, 116);
    EXPECT_EQ(info.condition, L"Partly cloudy");
    EXPECT_DOUBLE_EQ(info.fetchedAt, 12.5);
}

TEST(WeatherFetch, TheBodyIsReadWhateverTheStatusUpToTheLimit) {
    WebBench bench;
    // A body of exactly the limit is accepted, and one byte more gives an empty result, not a
    // shortened text.
    const std::string at = WebBench::generated_body(kWeatherBodyLimit);
    bench.answer("wttr.in", "/at?format=j1", Reply(200, at));
    bench.answer("wttr.in", "/over?format=j1", Reply(200, at + "x"));
    bench.answer("wttr.in", "/error?format=j1", Reply(500, "oops"));
    // The bench listens on a local port, so the target keeps the real host name but goes to that
    // port.
    auto get = [&](const std::wstring& path) { return FetchWeatherBody(WebTargetFor(kWeatherHost, path, bench.port())); };
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of this size.
    EXPECT_TRUE(get(L"/at?format=j1") == at);
    EXPECT_EQ(get(L"/over?format=j1"), "");
    EXPECT_EQ(get(L"/error?format=j1"), "oops");
    for (const auto& r : bench.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("User-Agent"), "VantaLoop/1.0");
    }
    std::uint16_t closed;
    {
        // The inner bench is destroyed at the closing brace, which leaves a port number with
        // nobody listening. A failed connection reads as an empty body, just like an oversized
        // one.
        WebBench gone;
        closed = gone.port();
    }
    EXPECT_EQ(FetchWeatherBody(WebTargetFor(kWeatherHost, L"/", closed)), "");
}

namespace {

// The thread's world on a fake clock: each wait is recorded and answered from a script.
class FakePorts : public WeatherLoopPorts {
public:
    struct WaitCall {
        std::uint32_t ms;
        bool wakeable;
        // Lets the recorded waits be compared as whole vectors.
        bool operator==(const WaitCall&) const = default;
    };
    WeatherWaitResult Wait(std::uint32_t ms, bool wakeable) override {
        waits.push_back({ms, wakeable});
        // Running out of answers stops the loop, so a script that is too short ends the test
        // instead of hanging it.
        if (results.empty()) return WeatherWaitResult::Stop;
        const WeatherWaitResult r = results.front();
        results.pop_front();
        return r;
    }
    bool Stopping() override { return false; }
    WeatherConfig Settings() override { return config; }
    std::string Fetch(const std::wstring& path) override {
        paths.push_back(path);
        // A missing body is an empty one, which the loop treats as a failed fetch.
        if (bodies.empty()) return {};
        std::string b = bodies.front();
        bodies.pop_front();
        return b;
    }
    void Publish(const ParsedWeather& p, const std::wstring&) override { published.push_back(p.code); }

    WeatherConfig config{true, L"Paris", false};
    std::deque<WeatherWaitResult> results;
    std::deque<std::string> bodies;
    std::vector<WaitCall> waits;
    std::vector<std::wstring> paths;
    std::vector<int> published;
};

}  // namespace

TEST(WeatherLoop, FailuresBackOffAndASuccessOrAWakeStartsOver) {
    using W = WeatherWaitResult;
    FakePorts f;
    const std::string good = Body(kCurrent), bad = Body(R"("weatherCode":"0")");
    // Five failures (an empty body, an unusable one, ...), a success, two failures, a wake, a failure.
    f.bodies = {"", bad, "", "", "", good, "", "", ""};
    // Answers are used up in order. The first belongs to the initial delay, and Wake belongs to
    // the ninth wait, the 120000 after the second failure in a row. The tenth wait finds the
    // script empty and stops.
    f.results = {W::Timeout, W::Timeout, W::Timeout, W::Timeout, W::Timeout, W::Timeout, W::Timeout, W::Timeout, W::Wake};
    EXPECT_EQ(RunWeatherLoop(f), 0);
    // The delays after failures are 60, 120 and 300 s, then 900 s from the fourth on. A success
    // also waits 900 s and resets the series, which is why 60000 follows it. The wake resets it
    // too, so the last failure waits 60000 and not 300000. Only the initial delay cannot be woken.
    const std::vector<FakePorts::WaitCall> want = {
        {3000, false},  {60000, true}, {120000, true}, {300000, true}, {900000, true},
        {900000, true}, {900000, true}, {60000, true}, {120000, true}, {60000, true}};
    EXPECT_EQ(f.waits, want);
    EXPECT_EQ(f.published, std::vector<int>{116});
    EXPECT_EQ(f.paths.size(), 9u);
    EXPECT_EQ(f.paths.front(), L"/Paris?format=j1");
}

TEST(WeatherLoop, WeatherOffSendsNothingAndPollsTheSetting) {
    using W = WeatherWaitResult;
    FakePorts f;
    f.config.on = false;
    f.results = {W::Timeout, W::Timeout, W::Timeout};
    RunWeatherLoop(f);
    // While weather is off the setting is read again every 2 s.
    const std::vector<FakePorts::WaitCall> want = {{3000, false}, {2000, false}, {2000, false}, {2000, false}};
    EXPECT_EQ(f.waits, want);
    EXPECT_TRUE(f.paths.empty());
    EXPECT_TRUE(f.published.empty());
    // A stop during the first delay ends before any fetch.
    FakePorts g;
    g.results = {W::Stop};
    RunWeatherLoop(g);
    EXPECT_TRUE(g.paths.empty());
}

TEST(WeatherPageTexts, TemperatureArrowsUnitsAndDescriptionSizes) {
    EXPECT_EQ(WeatherTemperatureText(true, 21.6f), L"22\u00B0");
    EXPECT_EQ(WeatherTemperatureText(true, -3.2f), L"-3\u00B0");
    EXPECT_EQ(WeatherTemperatureText(false, 21.6f), L"--\u00B0");
    EXPECT_EQ(WeatherUnitText(true), L" mph");
    EXPECT_EQ(WeatherUnitText(false), L" km/h");
    // The arrow points where the wind goes, so a north wind points down. Names of three letters
    // take the nearest diagonal: NNE and ENE both point down left. Matching is case-sensitive, and
    // unknown text is returned unchanged.
    const std::pair<std::wstring, std::wstring> arrows[] = {
        {L"N", L"\u2193"},   {L"NNE", L"\u2199"}, {L"ENE", L"\u2199"}, {L"E", L"\u2190"},  {L"SSE", L"\u2196"},
        {L"S", L"\u2191"},   {L"WSW", L"\u2197"}, {L"W", L"\u2192"},   {L"NNW", L"\u2198"}, {L"nne", L"nne"},
        {L"Calm", L"Calm"}, {L"", L""}};
    for (const auto& a : arrows) EXPECT_EQ(WeatherWindArrow(a.first), a.second);
    // Both sides of each boundary are listed, such as 22 and 23, so a limit moved by one character
    // fails.
    const std::pair<size_t, float> sizes[] = {{0, 13.5f},  {22, 13.5f}, {23, 12.5f}, {32, 12.5f}, {33, 11.5f},
                                              {44, 11.5f}, {45, 10.5f}, {58, 10.5f}, {59, 9.8f}};
    for (const auto& s : sizes) EXPECT_FLOAT_EQ(WeatherDescriptionSize(s.first), s.second) << s.first;
    WeatherInfo w;
    w.windSpeed = L"11";
    w.windDirection = L"Calm";
    w.feelsLike = L"19";
    w.humidity = L"52";
    // Only the label changes with the unit: 11 stays 11, since the fetch already asked for the
    // right field. The unknown direction is printed as it is.
    const WeatherRows fresh = WeatherRowValues(w, true, true);  // the unit follows the setting
    EXPECT_EQ(fresh.wind, L"11 mph Calm");
    EXPECT_EQ(fresh.feelsLike, L"19\u00B0");
    EXPECT_EQ(fresh.humidity, L"52%");
    // Stale rows drop their units as well, so no "--%" appears.
    const WeatherRows stale = WeatherRowValues(w, false, false);
    EXPECT_EQ(stale.wind, L"--");
    EXPECT_EQ(stale.feelsLike, L"--");
    EXPECT_EQ(stale.humidity, L"--");
    // Codes without an icon of their own, such as 0 and 999, fall back to the thermometer.
    const std::pair<int, WeatherIconKind> kinds[] = {
        {113, WeatherIconKind::Sun},     {116, WeatherIconKind::PartlyCloudy}, {122, WeatherIconKind::Cloudy},
        {248, WeatherIconKind::Fog},     {395, WeatherIconKind::Thunder},      {176, WeatherIconKind::Rain},
        {371, WeatherIconKind::Snow},    {0, WeatherIconKind::Thermometer},    {999, WeatherIconKind::Thermometer}};
    for (const auto& k : kinds) EXPECT_EQ(WeatherIconKindFor(k.first), k.second) << k.first;
}
