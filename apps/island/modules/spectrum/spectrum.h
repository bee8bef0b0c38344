#pragma once
// The audio spectrum for the media visuals: loudness history and 24 log-spaced bands from the
// system's loopback stream, and the capture loop over a stream source (pure: no windows.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "state/live_state.h"
#include "song/song_audio.h"
#include "song/song_signature.h"

inline constexpr int kSpectrumBandCount = 24;

struct SpectrumBandTable {
    std::uint32_t rate = 0;
    int first[kSpectrumBandCount] = {};
    int end[kSpectrumBandCount] = {};  // exclusive
};
SpectrumBandTable ComputeSpectrumBands(std::uint32_t rate);

// Loudness of one packet, 0..1: float or 16-bit samples, rms x 4.
float AudioBufferLevel(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat* format);
// One value into the history: rises fast, falls slowly; a decay value is 0.
void AddLevelValue(AudioLevels& audio, float x);

// The analysis state, kept from one capture to the next.
class SpectrumAnalyzer {
public:
    SpectrumAnalyzer();
    // Mixes one packet into the ring; true when at least one analysis ran.
    bool PushFrames(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat& format);
    void PushSample(float mono);  // analyses after every 512 samples
    void Decay();                 // every band x 0.88
    void Analyse();
    void SetRate(std::uint32_t rate);
    const float* Bands() const { return bands_; }
    float Peak() const { return peak_; }
    const SpectrumBandTable& Table() const { return table_; }
    // The raw band values of the newest 1024 samples (for comparison with a reference).
    void RawBands(float out[kSpectrumBandCount]) const;

private:
    std::vector<float> ring_, window_;
    int write_ = 0, sinceTransform_ = 0, analyses_ = 0;
    FftTables fft_;
    SpectrumBandTable table_;
    float bands_[kSpectrumBandCount] = {};
    float peak_ = 0.04f;
};

// What the capture thread asks of the island.
struct SpectrumEnv {
    std::function<std::unique_ptr<AudioCaptureSource>()> open;  // loopback, started; null on failure
    std::function<bool(int milliseconds)> wait;                  // true when the island is stopping
    std::function<bool()> wanted, bandsWanted, mediaPlaying;
    std::function<double()> now;
    std::function<void(float)> addLevel;                         // under the lock
    std::function<void(const float*)> publishBands;              // under the lock
};
// The thread body: until wait() reports the stop.
void RunSpectrumCapture(SpectrumAnalyzer& analyzer, const SpectrumEnv& env);
