// The media thread: one cycle every 1500 ms, or at once when the user picks a source or a
// session. Without COM on the thread it cannot reach the session manager, so it publishes
// nothing and only waits for the island's end.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <exception>

#include "bitmaps/bitmaps.h"
#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "media/media_tracker.h"
#include "media/media_windows.h"
#include "settings/settings_load.h"

namespace {

class IslandHost final : public MediaCycleHost {
public:
    SharedPixels SessionAppIcon(const std::wstring& appId) override { return GetSessionAppIcon(appId); }
    std::wstring BrowserBadge(const std::wstring& appId) override { return BrowserTabBadge(appId); }
    std::wstring VlcTitle() override { return FindVlcTitle(); }
    SharedPixels DecodeImage(const std::vector<std::uint8_t>& bytes) override {
        BitmapPixels pixels;
        // A null result tells the media cycle that there is no picture; it is not an error that
        // ends the cycle.
        if (!DecodeImageBytes(bytes, pixels)) return nullptr;
        return std::make_shared<const BitmapPixels>(std::move(pixels));
    }
    // Publish calls this while it holds the live state lock, so nothing here may take that lock
    // again.
    void ShowFirstPage() override { ExpandedPageIndex = 0; }
    void NewTrackSurfaced() override {
        RepaintFlag = true;
        bool autoExpand = false;
        {
            std::lock_guard guard(SettingsMutex);
            // The setting is copied so that SettingsMutex is free again before SurfaceIsland runs.
            autoExpand = PublishedSettings().mediaAutoExpand;
        }
        if (autoExpand) SurfaceIsland();
    }
};

class SystemClock final : public MediaClock {
public:
    std::uint64_t TickCount() override { return GetTickCount64(); }
    std::int64_t PreciseSystemTime() override {
        FILETIME ft{};
        GetSystemTimePreciseAsFileTime(&ft);
        // Joins the two halves into one count of 100-ns units, the scale of
        // MediaTimelineValue::lastUpdated, so that the two can be subtracted.
        return std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    }
    double Seconds() override { return SecondsSinceStart(); }
};

// A zero timeout only polls the event. Any answer but a timeout ends the loop, a failed wait
// included.
bool Stopped() { return WaitForSingleObject(StopEvent, 0) != WAIT_TIMEOUT; }

}  // namespace

MediaCycleHost& IslandMediaCycleHost() {
    static IslandHost host;
    return host;
}

MediaClock& SystemMediaClock() {
    static SystemClock clock;
    return clock;
}

DWORD WINAPI MediaThreadProc(void*) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        WaitForSingleObject(StopEvent, INFINITE);
        return 0;
    }
    {
        // The source and the tracker live in this inner block so that their destructors, and with
        // them the release of COM objects, run before CoUninitialize.
        std::unique_ptr<MediaSessionSource> source = CreateMediaSessionSource();
        MediaTracker tracker;
        const HANDLE waits[2] = {StopEvent, MediaWakeEvent};
        while (!Stopped()) {
            // An exception costs one cycle and a line on stderr; the thread goes on with the next
            // one.
            try {
                RunMediaCycle(tracker, *source, SystemMediaClock(), IslandMediaCycleHost(),
                              {SharedLiveState(), LiveStateMutex});
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velmoran-island: media cycle: %s\n", e.what());
            }
            // Without a wake event only the first handle is waited on, which is why StopEvent must
            // stay at index 0. The result is not needed, as the loop condition tests for the stop
            // itself.
            WaitForMultipleObjects(MediaWakeEvent ? 2 : 1, waits, FALSE, 1500);
        }
    }
    CoUninitialize();
    return 0;
}
