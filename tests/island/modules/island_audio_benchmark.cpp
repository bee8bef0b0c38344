// Run by hand: the signature of the longest capture (15 s) against its transforms alone, the
// resampler against a plain loop over every input, one spectrum analysis against a plain DFT.
// Prints milliseconds per run.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "song/song_audio.h"
#include "song/song_signature.h"
#include "spectrum/spectrum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The average includes the first run, as there is no warm-up.
template <class F>
double MsPerRun(int runs, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

// A stepping tone over a steady one at 2500 Hz: the first rises by 200 Hz every 8000 samples, from
// 440 to 1640, and then starts over. The amplitudes add up to 0.5 at most, so scaling by 32767
// stays within 16 bits.
std::vector<float> Tones(std::size_t n, double rate) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = float(0.3 * std::sin(2 * kPi * (440 + 200 * (i / 8000 % 7)) * i / rate) + 0.2 * std::sin(2 * kPi * 2500 * i / rate));
    return v;
}

}  // namespace

int main() {
    // Every measured result flows into this volatile, so the compiler cannot drop the work being
    // timed.
    volatile double sink = 0;
    std::vector<std::int16_t> samples;
    for (float f : Tones(16000 * 15, 16000)) samples.push_back(std::int16_t(f * 32767));

    const double signature = MsPerRun(3, [&] { sink = sink + double(BuildSongSignature(samples).PeakCount()); });
    const FftTables tables(2048);
    std::vector<float> re(2048), im(2048);
    const double transforms = MsPerRun(3, [&] {
        // 240000 samples in steps of 128 give 1875 transforms. The index wraps at the end, so the
        // last blocks stay inside the buffer.
        for (std::size_t b = 0; b < samples.size() / 128; ++b) {
            for (int i = 0; i < 2048; ++i) {
                re[i] = float(samples[(b * 128 + i) % samples.size()]);
                im[i] = 0;
            }
            ForwardFft(tables, re.data(), im.data());
            sink = sink + re[1];
        }
    });
    std::printf("signature of 15 s: %.1f ms (its 1875 transforms alone: %.1f ms)\n", signature, transforms);

    const std::vector<float> capture = Tones(48000 * 15, 48000);
    const double resample = MsPerRun(2, [&] { sink = sink + double(ConvertTo16k(capture, 48000).size()); });
    // One second is enough for the plain loop, which already takes 16000 x 48000 = 768 million
    // steps.
    const std::vector<float> second(capture.begin(), capture.begin() + 48000);
    const double plain = MsPerRun(1, [&] {
        // Every input for every output: the formula without the window's bounds.
        const double r = 3, h = 30, c = 0.92 / 3;
        for (std::size_t i = 0; i < 16000; ++i) {
            double sum = 0, ws = 0;
            for (std::size_t j = 0; j < second.size(); ++j) {
                const double d = double(j) - i * r;
                // Only inputs within 30 of the centre carry weight, about 61 per output; the rest
                // are visited and skipped, which is the cost being compared.
                if (std::fabs(d) > h) continue;
                const double x = kPi * c * d;
                const double w = (std::fabs(x) < 1e-9 ? 1 : std::sin(x) / x) * c * (0.5 + 0.5 * std::cos(kPi * d / h));
                sum += second[j] * w;
                ws += w;
            }
            // Dividing by the sum of the weights keeps the level right where the window is cut off
            // at either end.
            sink = sink + sum / ws;
        }
    });
    std::printf("resampling 15 s at 48 kHz: %.1f ms (a plain loop over 1 s: %.1f ms)\n", resample, plain);

    SpectrumAnalyzer analyzer;
    const std::vector<float> block = Tones(1024, 48000);
    // The analyser is filled once outside the timing, so only the analysis is measured.
    for (float v : block) analyzer.PushSample(v);
    const double analysis = MsPerRun(2000, [&] { analyzer.Analyse(); });
    const double dft = MsPerRun(3, [&] {
        // Computes 512 bins over all 1024 samples directly, without sharing work between bins.
        for (int k = 0; k < 512; ++k) {
            std::complex<double> sum;
            for (int n = 0; n < 1024; ++n) sum += double(block[n]) * std::polar(1.0, -2 * kPi * k * n / 1024);
            sink = sink + std::norm(sum);
        }
    });
    std::printf("one spectrum analysis: %.3f ms (a plain DFT: %.1f ms)\n", analysis, dft);
    return sink == 12345 ? 1 : 0;
}
