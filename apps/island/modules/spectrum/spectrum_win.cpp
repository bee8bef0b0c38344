// The spectrum thread: loopback of the default output with a 200 ms buffer while the island
// asks for it. Without an output device, or where loopback is refused, it retries every 2.5 s
// and publishes nothing.
#include <objbase.h>

#include <mutex>

#include "state/island_shared.h"
#include "state/live_state.h"
#include "song/wasapi_capture_win.h"
#include "spectrum/spectrum.h"

DWORD WINAPI AudioCaptureThreadProc(void*) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static SpectrumAnalyzer analyzer;
    SpectrumEnv env;
    env.open = []() -> std::unique_ptr<AudioCaptureSource> { return WasapiCaptureSource::Open(false, 2000000); };
    env.wait = [](int ms) { return WaitForSingleObject(StopEvent, DWORD(ms)) == WAIT_OBJECT_0; };
    env.wanted = [] { return SpectrumCaptureWanted.load(); };
    env.bandsWanted = [] { return SpectrumBandsWanted.load(); };
    env.mediaPlaying = [] {
        std::lock_guard guard(LiveStateMutex);
        return SharedLiveState().media.playing;
    };
    env.now = [] { return SecondsSinceStart(); };
    env.addLevel = [](float x) {
        std::lock_guard guard(LiveStateMutex);
        AddLevelValue(SharedLiveState().audio, x);
    };
    env.publishBands = [](const float* bands) {
        std::lock_guard guard(LiveStateMutex);
        std::copy(bands, bands + kSpectrumBandCount, SharedLiveState().audio.bands);
    };
    RunSpectrumCapture(analyzer, env);
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
