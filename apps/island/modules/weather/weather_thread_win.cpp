// The weather thread: fetches the current conditions for the configured place about every
// 15 minutes (sooner after a failure, by the back-off), and at once when woken by a change of
// the place or a resume from sleep. No message is shown on failure: the last good values stay.
#include <windows.h>
#include <winhttp.h>

#include "state/island_shared.h"
#include "state/live_state.h"
#include "settings/settings_load.h"
#include "web/http.h"
#include "weather/weather_rules.h"
#include "weather/weather_thread.h"

std::string FetchWeatherBody(const WebTarget& target) {
    std::string body;
    HINTERNET session = OpenWebSession(kWeatherUserAgent);
    if (!session) return body;
    {
        WebRequestHandles handles;
        if (OpenWebRequest(session, L"GET", target, handles) &&
            WinHttpSendRequest(handles.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
            WinHttpReceiveResponse(handles.request, nullptr)) {
            for (;;) {
                DWORD available = 0;
                if (!WinHttpQueryDataAvailable(handles.request, &available) || available == 0) break;
                const size_t at = body.size();
                body.resize(at + available);
                DWORD read = 0;
                if (!WinHttpReadData(handles.request, body.data() + at, available, &read)) {
                    body.resize(at);
                    break;
                }
                body.resize(at + read);
                if (body.size() > kWeatherBodyLimit) {
                    body.clear();
                    break;
                }
                if (read == 0) break;
            }
        }
    }
    WinHttpCloseHandle(session);
    return body;
}

namespace {

class IslandWeatherPorts : public WeatherLoopPorts {
public:
    WeatherWaitResult Wait(std::uint32_t ms, bool wakeable) override {
        const HANDLE events[2] = {StopEvent, WeatherWakeEvent};
        const DWORD r = WaitForMultipleObjects(wakeable ? 2 : 1, events, FALSE, ms);
        if (r == WAIT_OBJECT_0) return WeatherWaitResult::Stop;
        if (r == WAIT_OBJECT_0 + 1) return WeatherWaitResult::Wake;
        if (r == WAIT_TIMEOUT) return WeatherWaitResult::Timeout;
        // A failed wait must not spin: treat it as the end.
        return WeatherWaitResult::Stop;
    }
    bool Stopping() override { return WaitForSingleObject(StopEvent, 0) != WAIT_TIMEOUT; }
    WeatherConfig Settings() override {
        std::lock_guard guard(SettingsMutex);
        const IslandSettings& s = PublishedSettings();
        return {s.weather, s.weatherCity, s.weatherFahrenheit};
    }
    std::string Fetch(const std::wstring& path) override {
        return FetchWeatherBody(ResolveWebTarget(kWeatherHost, path));
    }
    void Publish(const ParsedWeather& parsed, const std::wstring& city) override {
        std::lock_guard guard(LiveStateMutex);
        ApplyWeather(SharedLiveState().weather, parsed, city, SecondsSinceStart());
    }
};

}  // namespace

DWORD WINAPI WeatherThreadProc(void*) {
    if (!StopEvent || !WeatherWakeEvent) return 0;
    IslandWeatherPorts ports;
    return DWORD(RunWeatherLoop(ports));
}
