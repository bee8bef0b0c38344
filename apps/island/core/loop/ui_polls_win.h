#pragma once
// The UI thread's polls on their schedule; the render loop runs them once per pass.
#include <windows.h>
#include <pdh.h>

#include "settings/island_settings.h"
#include "loop/audio_endpoint_watch.h"
#include "loop/ui_polls.h"

struct UiPollFrame {
    bool calm = true;
    bool visibleWanted = false;
    bool hardwarePageOnShow = false, gameOverlayOnShow = false;
    PixelRect pillScreen;  // empty: the window's rectangle
    POINT cursor{};        // the pointer as this frame read it
};

class UiPolls {
public:
    explicit UiPolls(AudioDeviceSource& audio = IslandAudioDevices()) : audio_(audio) {}
    UiPolls(const UiPolls&) = delete;
    UiPolls& operator=(const UiPolls&) = delete;
    ~UiPolls();
    void Run(HWND window, const IslandSettings& settings, const UiPollFrame& frame, double now);
    // Binds the volume client again when the default output changed; early in every pass, the
    // hidden ones included.
    void WatchAudio();
    // The UI thread's tear-down lets the audio endpoint watch go before anything else.
    void ReleaseAudioWatch() { audio_.Release(); }

private:
    // `sceneLoad`: the load values a test scene names, left as they are (SceneLoad bits).
    void SampleHardware(const UiPollFrame& f, unsigned sceneLoad);
    void SampleFrameRate();
    void KeepTopmost(HWND window, const IslandSettings& s, const UiPollFrame& f);
    void FollowDpi(POINT cursor);

    double nextBattery_ = 0, nextPrivacy_ = 0, nextBrightness_ = 0, nextHardware_ = 0, lastTopmost_ = -1e9;
    double brightnessRetry_ = 0;
    BatteryBaseline battery_;
    BrightnessBaseline brightness_;
    PDH_HQUERY gpuQuery_ = nullptr, netQuery_ = nullptr;
    PDH_HCOUNTER gpuCounter_ = nullptr, sentCounter_ = nullptr, receivedCounter_ = nullptr;
    bool gpuTried_ = false, netTried_ = false;
    ProcessorTimes times_;
    bool haveTimes_ = false;
    std::uint64_t frames_ = 0, frameTick_ = 0;
    HMONITOR monitor_ = nullptr;
    double dpiFactor_ = 1;
    bool dpiKnown_ = false;
    AudioEndpointWatch audio_;
};
