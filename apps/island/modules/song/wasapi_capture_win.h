#pragma once
// Shared-mode capture through WASAPI: the default output's loopback or the default microphone.
// Under a system without endpoints (or one that refuses loopback) opening fails and the
// callers show or retry that; nothing here waits for a device.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <memory>

#include "song/song_audio.h"

CaptureFormat CaptureFormatOf(const WAVEFORMATEX* format);

class WasapiCaptureSource final : public AudioCaptureSource {
public:
    // Opened and started, or null. bufferDuration in 100-ns units.
    static std::unique_ptr<WasapiCaptureSource> Open(bool microphone, REFERENCE_TIME bufferDuration);
    ~WasapiCaptureSource() override;
    const CaptureFormat& Format() const override { return format_; }
    bool NextPacketSize(std::uint32_t& frames) override;
    bool GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) override;
    void ReleaseBuffer(std::uint32_t frames) override;

private:
    Microsoft::WRL::ComPtr<IAudioClient> client_;
    Microsoft::WRL::ComPtr<IAudioCaptureClient> capture_;
    WAVEFORMATEX* mix_ = nullptr;
    CaptureFormat format_;
    bool started_ = false;
};
