/*
 * Turns captured audio packets into a short loudness history and a set of smoothed band values.
 * The outer loop opens a stream when one is wanted; the inner loop polls it, measures each
 * packet's level and, while bands are wanted, mixes it to mono for the analyzer. The analyzer
 * collects samples in a ring, transforms the newest window at every hop, then scales and smooths
 * the result. It holds no lock, so one thread must own it; results leave through the callbacks in
 * env.
 */
#include "spectrum/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The ring, the window and the FFT share this length. The literals 1024.0, 1023.0, 511 and 512
// below follow from it and must change with it.
constexpr int kWindow = 1024;
constexpr int kHop = 512;

// SampleAt knows only 4-byte floats and 16-bit integers, so this test must pass before any sample
// is read for the bands.
bool Analysable(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat* f) {
    return frames > 0 && data && f && f->channels > 0 && (IsFloatFormat(*f) || f->bits == 16);
}

// Copies the bytes because a packet pointer need not be aligned for the sample type. A 16-bit
// -32768 becomes -1.0.
float SampleAt(const std::uint8_t* p, bool isFloat) {
    if (isFloat) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v / 32768.0f;
}

}  // namespace

// Spaces the band centres by a constant ratio P from 50 Hz to top, and puts each edge a factor Q
// from its centre, so neighbouring bands meet. At 48000 Hz top is 14000, P about 1.278 and a bin
// 46.875 Hz wide.
SpectrumBandTable ComputeSpectrumBands(std::uint32_t rate) {
    SpectrumBandTable t;
    // Keeps the rate as given even when 48000 replaces it below; SetRate compares against this
    // value and would otherwise rebuild the table at each call.
    t.rate = rate;
    const double R = rate < 8000 ? 48000.0 : double(rate);
    const double top = std::min(0.45 * R, 14000.0);
    const float P = float(std::pow(top / 50.0, 1.0 / 23.0));
    const float Q = std::sqrt(P);
    const double width = R / 1024.0;
    for (int k = 0; k < kSpectrumBandCount; ++k) {
        const double c = 50.0 * std::pow(double(P), k);
        const int nearest = int(std::lround(c / width));
        int first = std::min(int(std::floor(c / Q / width)), nearest);
        // Bin 0 is the constant offset and is left out. At 48000 Hz band 0 computes floor(0.94) =
        // 0, is raised to 1 and covers bin 1 alone.
        first = std::clamp(first, 1, 511);
        const int last = std::max(int(std::ceil(c * Q / width)), nearest + 1);
        t.first[k] = first;
        // Keeps at least one bin per band, because RawBands divides by the bin count. At 192000 Hz
        // band 0 has first = 1 and last = 1, so its end becomes 2.
        t.end[k] = last > first ? std::min(last, 512) : first + 1;
    }
    return t;
}

// The rms runs over the samples of all channels together, and an rms of 0.25 already reaches 1. A
// sample format that is neither float nor 16-bit leaves the sum at 0 and gives 0.
float AudioBufferLevel(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat* f) {
    if (frames == 0 || !data || !f || f->channels == 0) return 0.0f;
    const std::size_t count = std::size_t(frames) * f->channels;
    double sum = 0;
    if (IsFloatFormat(*f)) {
        for (std::size_t i = 0; i < count; ++i) {
            const float v = SampleAt(data + i * 4, true);
            sum += double(v) * v;
        }
    } else if (f->bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            const float v = SampleAt(data + i * 2, false);
            sum += double(v) * v;
        }
    }
    return std::clamp(float(std::sqrt(sum / double(count))) * 4.0f, 0.0f, 1.0f);
}

void AddLevelValue(AudioLevels& a, float x) {
    // The count keeps growing and is reduced only for indexing, so the newest value sits at (count
    // - 1) % 48. From 0, an input of 1 stores 0.7, and a following 0 stores 0.595.
    const float prev = a.count == 0 ? 0.0f : a.levels[(a.count - 1) % 48];
    a.levels[a.count % 48] = x > prev ? prev * 0.3f + x * 0.7f : prev * 0.85f + x * 0.15f;
    ++a.count;
}

SpectrumAnalyzer::SpectrumAnalyzer() : ring_(kWindow, 0.0f), window_(kWindow), fft_(kWindow) {
    for (int i = 0; i < kWindow; ++i)
        window_[i] = 0.5f - 0.5f * std::cos(2.0f * 3.14159265358979f * float(i) / 1023.0f);
    table_ = ComputeSpectrumBands(48000);
}

void SpectrumAnalyzer::SetRate(std::uint32_t rate) {
    if (rate != table_.rate) table_ = ComputeSpectrumBands(rate);
}

void SpectrumAnalyzer::PushSample(float mono) {
    ring_[write_] = mono;
    // After the step, write_ points at the oldest sample, which is where RawBands starts reading.
    write_ = (write_ + 1) % kWindow;
    if (++sinceTransform_ >= kHop) {
        sinceTransform_ = 0;
        Analyse();
    }
}

bool SpectrumAnalyzer::PushFrames(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat& f) {
    if (!Analysable(data, frames, &f)) return false;
    const bool isFloat = IsFloatFormat(f);
    const std::size_t sampleBytes = isFloat ? 4 : 2;
    const std::size_t stride = sampleBytes * f.channels;
    // A packet may complete no hop or several, so the counter is compared instead of a flag. After
    // several analyses the caller sees only the last bands.
    const int before = analyses_;
    for (std::uint32_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < f.channels; ++c) sum += SampleAt(data + i * stride + c * sampleBytes, isFloat);
        PushSample(sum / f.channels);
    }
    return analyses_ != before;
}

// Leaves peak_ and the ring alone, so the scale survives a pause.
void SpectrumAnalyzer::Decay() {
    for (float& b : bands_) b *= 0.88f;
}

void SpectrumAnalyzer::RawBands(float raw[kSpectrumBandCount]) const {
    float re[kWindow], im[kWindow];
    for (int i = 0; i < kWindow; ++i) {
        // Reads the ring oldest first, so that the window fades the two ends in time and not the
        // seam at write_.
        re[i] = ring_[(write_ + i) % kWindow] * window_[i];
        im[i] = 0.0f;
    }
    ForwardFft(fft_, re, im);
    for (int k = 0; k < kSpectrumBandCount; ++k) {
        float sum = 0, most = 0;
        for (int b = table_.first[k]; b < table_.end[k]; ++b) {
            const float p = re[b] * re[b] + im[b] * im[b];
            sum += p;
            most = std::max(most, p);
        }
        const float mean = sum / float(table_.end[k] - table_.first[k]);
        // Mixing mean and strongest power lets a single tone show in a wide band. The last factor
        // lifts high bands, from 1.0 at k = 0 to 3.2 at k = 23.
        raw[k] = std::sqrt(0.5f * mean + 0.5f * most) / 256.0f * (1.0f + 2.2f * float(k) / 23.0f);
    }
}

void SpectrumAnalyzer::Analyse() {
    ++analyses_;
    float raw[kSpectrumBandCount];
    RawBands(raw);
    float loudest = 0;
    for (float r : raw) loudest = std::max(loudest, r);
    // The peak rises at once and falls by 0.15 % per analysis, halving in about 460 of them, so
    // quiet passages slowly gain height.
    peak_ = std::max(peak_ * 0.9985f, loudest);
    // The floor of 0.02 limits the gain to 50 and keeps the division defined in silence.
    const float norm = 1.0f / std::max(0.02f, peak_);
    // Fades the bands out when the loudest is below 0.025; at 0.01 the gate is 0.4.
    const float gate = std::clamp(loudest * 40.0f, 0.0f, 1.0f);
    for (int k = 0; k < kSpectrumBandCount; ++k) {
        const float t = std::sqrt(std::clamp(raw[k] * norm, 0.0f, 1.0f)) * gate;
        // Rises cover 65 % of the gap and falls 14 %: a band at 0 with target 1 goes to 0.65, one
        // at 1 with target 0 to 0.86.
        bands_[k] += (t - bands_[k]) * (t > bands_[k] ? 0.65f : 0.14f);
    }
}

namespace {

// One capture, until it is no longer wanted, the stream fails or stalls; true when stopping.
bool CaptureWhileWanted(SpectrumAnalyzer& analyzer, AudioCaptureSource& source, const SpectrumEnv& env) {
    const CaptureFormat format = source.Format();
    analyzer.SetRate(format.rate);
    double lastPacket = env.now(), lastMediaCheck = env.now();
    auto decayBands = [&] {
        if (!env.bandsWanted()) return;
        analyzer.Decay();
        env.publishBands(analyzer.Bands());
    };
    for (;;) {
        if (env.wait(16)) return true;
        if (!env.wanted()) return false;
        std::uint32_t packet = 0;
        if (!source.NextPacketSize(packet)) return false;
        bool arrived = false;
        float loudest = 0;
        while (packet > 0) {
            const std::uint8_t* data = nullptr;
            std::uint32_t frames = 0;
            bool silent = false;
            // A failed call leaves no buffer to release, so the drain ends here.
            if (!source.GetBuffer(data, frames, silent)) break;
            arrived = true;
            lastPacket = env.now();
            // A silent packet's data is not read, but it has already reset lastPacket, so silence
            // does not count as a stall.
            if (silent) {
                env.addLevel(0.0f);
                decayBands();
            } else {
                loudest = std::max(loudest, AudioBufferLevel(data, frames, &format));
                if (env.bandsWanted()) {
                    if (Analysable(data, frames, &format)) {
                        if (analyzer.PushFrames(data, frames, format)) env.publishBands(analyzer.Bands());
                    } else {
                        analyzer.Decay();
                        env.publishBands(analyzer.Bands());
                    }
                }
                if (Analysable(data, frames, &format)) {
                    const std::size_t frameBytes = std::size_t(format.channels) * (IsFloatFormat(format) ? 4 : 2);
                    // Splits the packet for a finer history: 480 frames give seven values of 64
                    // frames and one of 32.
                    for (std::uint32_t at = 0; at < frames; at += 64) {
                        const std::uint32_t n = std::min<std::uint32_t>(64, frames - at);
                        env.addLevel(AudioBufferLevel(data + at * frameBytes, n, &format));
                    }
                } else if (frames > 0 && data && format.channels > 0) {
                    env.addLevel(AudioBufferLevel(data, frames, &format));
                } else {
                    env.addLevel(0.0f);
                }
            }
            source.ReleaseBuffer(frames);
            if (!source.NextPacketSize(packet)) packet = 0;
        }
        if (!arrived || loudest <= 0.001f) {
            env.addLevel(0.0f);
            decayBands();
        }
        const double now = env.now();
        if (now - lastMediaCheck >= 1.0) {
            lastMediaCheck = now;
            // A missing packet matters only while media plays. Returning false then makes
            // RunSpectrumCapture open a new stream.
            if (env.mediaPlaying() && now - lastPacket > 5.0) return false;
        }
    }
}

}  // namespace

void RunSpectrumCapture(SpectrumAnalyzer& analyzer, const SpectrumEnv& env) {
    for (;;) {
        if (!env.wanted()) {
            if (env.wait(250)) return;
            continue;
        }
        std::unique_ptr<AudioCaptureSource> source = env.open();
        if (!source) {
            if (env.wait(2500)) return;
            continue;
        }
        const bool stopping = CaptureWhileWanted(analyzer, *source, env);
        // Closes the old stream before the next open, and also before the thread leaves.
        source.reset();
        if (stopping) return;
    }
}
