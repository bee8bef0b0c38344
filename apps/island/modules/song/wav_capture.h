#pragma once
// A WAV file as a capture stream (pure: no windows.h): the test source of song recognition,
// paced by the clock it is given so a run listens as long as it would on a device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "song/song_audio.h"

// The sample rates a capture device offers; a file at any other rate is refused.
constexpr std::uint32_t kMinWavRate = 8000, kMaxWavRate = 768000;

// The format and the data of a RIFF WAVE file; false when it is not one, when a frame cannot
// hold its channels' samples or when the rate lies outside kMinWavRate..kMaxWavRate.
bool ParseWav(const std::vector<std::uint8_t>& bytes, CaptureFormat& format, std::size_t& dataOffset,
              std::size_t& dataSize);

class WavCaptureSource final : public AudioCaptureSource {
public:
    static std::unique_ptr<WavCaptureSource> Create(std::vector<std::uint8_t> bytes, std::function<double()> clock);
    const CaptureFormat& Format() const override { return format_; }
    bool NextPacketSize(std::uint32_t& frames) override;
    bool GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) override;
    void ReleaseBuffer(std::uint32_t frames) override;

private:
    std::uint32_t Ready() const;
    std::vector<std::uint8_t> bytes_;
    CaptureFormat format_;
    std::size_t offset_ = 0, frames_ = 0, delivered_ = 0;
    std::function<double()> clock_;
    double started_ = 0;
};
